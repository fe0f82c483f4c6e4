# SPDX-License-Identifier: MIT
"""Running commands, and what is undone when a subcommand ends however it
ends: every clean-up goes on the subcommand's ExitStack (`exit_stack()`),
the latest first, also when a check fails or a signal ends the run. Every
command starts here: one that cannot be started at all (not installed, not
runnable by this user) is a Failure naming it, CannotStart, not a
traceback.

    run(["cmake", "--build", build])           # Failure naming it if it fails
    text = output(["dpkg-query", "-W", ...])
    server = start(["Xvfb", ":5"], log=path)   # ended at exit
    folder = work_folder("windows")            # removed at exit
    with exclusive_lock(path): ...             # one holder at a time
    logged("SDL2: building", log, [...])       # quiet, a line every 30 s
"""

import concurrent.futures
import contextlib
import fcntl
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

from report import SKIP_STATUS, Failure, Skipped, note

_stack = contextlib.ExitStack()


def exit_stack():
    """The clean-ups of this run; __main__ unwinds it at exit."""
    return _stack


def _exit_on_signal(number, _frame):
    # Interrupted, or stopped by a time limit: the clean-ups run on the way
    # out, and a second signal (CTest ending the tests it runs once it is
    # stopped itself, a second Ctrl-C) does not cut them short. A signal
    # ignored when the run began stays ignored.
    for each in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(each, signal.SIG_IGN)
    raise SystemExit(128 + number)


def run_as_program(function, arguments):
    """Runs `function(arguments)` as the whole of a program, a check script
    that CTest runs: every clean-up on exit_stack() when it ends, however it
    ends, a signal (INT, TERM, HUP) included; a Failure as one line "FAIL:
    <what>" and status 1, a Skipped as "SKIPPED: <why>" and status 77 (a
    skip, as CTest is told). `function` returns nothing."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, _exit_on_signal)
    status = 0
    with _stack:
        try:
            function(arguments)
        except Failure as failure:
            print(f"FAIL: {failure}", flush=True)
            status = 1
        except Skipped as skipped:
            print(f"SKIPPED: {skipped}", flush=True)
            status = SKIP_STATUS
    sys.exit(status)


def jobs():
    """As many jobs as the processors this run may use, as nproc counts
    them: fewer than the machine's where it is pinned to some (taskset, a
    container's limit)."""
    return len(os.sched_getaffinity(0))


def describe(command):
    return shlex.join(str(word) for word in command)


class CannotStart(Failure):
    """A command that could not be started at all: not installed, or not
    one this user may run (a folder on PATH it cannot search, a file it
    cannot execute)."""


@contextlib.contextmanager
def _starting(command):
    # Every command of the harness starts here: where it cannot, one line
    # names it and why, instead of a traceback from deep in subprocess.
    try:
        yield
    except OSError as error:
        raise CannotStart(
            f"cannot start {describe(command)}: {error.strerror} ({error.filename})"
        ) from error


def run(command, *, check=True, quiet=False, **options):
    """Runs `command` to its end; Failure if it fails and `check`, and
    CannotStart (a Failure) if it cannot be started, whatever `check`. With
    `quiet`, its standard output is dropped (errors still show)."""
    if quiet:
        options.setdefault("stdout", subprocess.DEVNULL)
    with _starting(command):
        completed = subprocess.run([str(word) for word in command], check=False, **options)
    if check and completed.returncode != 0:
        raise Failure(f"{describe(command)} ended with status {completed.returncode}")
    return completed


def output(command, *, check=True, **options):
    """What `command` prints on standard output, its last newline removed."""
    options.setdefault("text", True)
    completed = run(command, check=check, stdout=subprocess.PIPE, **options)
    out = completed.stdout
    return out[:-1] if out.endswith("\n") else out


def succeeds(command, **options):
    """Whether `command` succeeds; its output dropped. One that cannot be
    started (git where none is installed) does not."""
    options.setdefault("stdout", subprocess.DEVNULL)
    options.setdefault("stderr", subprocess.DEVNULL)
    try:
        return run(command, check=False, **options).returncode == 0
    except CannotStart:
        return False


def end_process(process, grace=10):
    """Ends `process` and, if it leads one, its process group: TERM, then
    KILL once `grace` seconds have passed."""
    if process.poll() is not None:
        return
    _signal(process, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        _signal(process, signal.SIGKILL)
        process.wait()


def _signal(process, number):
    with contextlib.suppress(ProcessLookupError):
        if os.getpgid(process.pid) == process.pid:
            os.killpg(process.pid, number)
        else:
            process.send_signal(number)


def start(command, *, log=None, group=False, **options):
    """Starts `command` in the background, its output into `log` (a path)
    or inherited; it is ended at exit. With `group`, in a session of its
    own, so that ending it ends everything it started."""
    if log is not None:
        log_file = open(log, "wb")  # pylint: disable=consider-using-with
        _stack.callback(log_file.close)
        options.setdefault("stdout", log_file)
        options.setdefault("stderr", subprocess.STDOUT)
    options.setdefault("stdin", subprocess.DEVNULL)
    with _starting(command):
        process = subprocess.Popen(  # pylint: disable=consider-using-with
            [str(word) for word in command], start_new_session=group, **options
        )
    _stack.callback(end_process, process)
    return process


def run_in_session(command, *, check=True, **options):
    """Runs `command` to its end in a session of its own: its status;
    Failure if it fails and `check`. A run that is stopped ends it with TERM
    (as `start` does), so that it ends what it started in turn as it cleans
    up, where `run` would kill it outright."""
    status = start(command, group=True, **options).wait()
    if check and status != 0:
        raise Failure(f"{describe(command)} ended with status {status}")
    return status


@contextlib.contextmanager
def exclusive_lock(path, busy=None):
    """Holds the lock file `path` (made with its folder if need be) while
    the block runs, waiting for another holder to let go; with `busy`, a
    message, a Failure saying it instead of waiting. What the block starts
    does not inherit it, and it goes when the holder ends however it ends."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as holder:
        try:
            fcntl.flock(holder, fcntl.LOCK_EX | (fcntl.LOCK_NB if busy else 0))
        except BlockingIOError as error:
            raise Failure(busy) from error
        yield


def work_folder(name, parent=None):
    """A new temporary folder, removed at exit; in `parent` if given (a
    folder every user can reach, where another user must), else in $TMPDIR
    or /tmp."""
    folder = tempfile.mkdtemp(prefix=f"corvellasyne-{name}.", dir=parent)
    _stack.callback(_remove_tree, folder)
    return folder


def _remove_tree(folder):
    subprocess.run(["rm", "-rf", "--one-file-system", folder], check=False)


def wait_for_line(path, process, seconds):
    """Waits until the file `path` holds a line or `process` has ended,
    `seconds` at most; whether it holds one. The process opens the file
    itself: it may not be there yet."""
    deadline = time.monotonic() + seconds
    while True:
        if _has_line(path):
            return True
        if process.poll() is not None or time.monotonic() > deadline:
            return _has_line(path)
        time.sleep(0.1)


def _has_line(path):
    try:
        with open(path, "rb") as file:
            return b"\n" in file.read()
    except FileNotFoundError:
        return False


def logged(what, log, command, **options):
    """Runs a long `command` quietly, its output in `log`; every 30 s says
    "WHAT: N s, <the log's last line>". Where it fails: the log's last 40
    lines, and Failure naming WHAT and the log."""
    began = time.monotonic()
    # The command writes to a copy of the log's descriptor: this one is
    # closed once it has started.
    with open(log, "wb") as log_file, _starting(command):
        process = subprocess.Popen(  # pylint: disable=consider-using-with
            [str(word) for word in command],
            stdout=log_file,
            stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL,
            **options,
        )
    try:
        while True:
            try:
                status = process.wait(30)
                break
            except subprocess.TimeoutExpired:
                _progress(what, began, log)
    finally:
        end_process(process)
    if status != 0:
        note(tail(log, 40))
        raise Failure(
            f"{what} (status {status} after {int(time.monotonic() - began)} s;"
            f" all of its output: {log})"
        )


def logged_in_parallel(what, log, commands, **options):
    """Runs `commands` ({name: command}) quietly, one per core at a time,
    in any order, each one's output going into `log` as it ends, followed
    by "N of TOTAL done: NAME"; every 30 s says "WHAT: N s, <the log's last
    line>", as logged does. What each printed, by name, and the names of
    those that failed."""
    began = time.monotonic()
    options.setdefault("stderr", subprocess.STDOUT)
    # Not waited for when the run is ended early: those not begun are
    # dropped, those running end on their own.
    pool = concurrent.futures.ThreadPoolExecutor(jobs())
    _stack.callback(pool.shutdown, cancel_futures=True)
    running = {
        pool.submit(
            run,
            command,
            check=False,
            stdout=subprocess.PIPE,
            stdin=subprocess.DEVNULL,
            **options,
        ): name
        for name, command in commands.items()
    }
    printed, failed = {}, []
    next_note = began + 30
    with open(log, "wb") as log_file:
        while running:
            ended, _ = concurrent.futures.wait(
                running,
                timeout=max(0, next_note - time.monotonic()),
                return_when=concurrent.futures.FIRST_COMPLETED,
            )
            for future in ended:
                name = running.pop(future)
                completed = future.result()
                printed[name] = completed.stdout.decode(errors="replace")
                if completed.returncode != 0:
                    failed.append(name)
                log_file.write(completed.stdout)
                log_file.write(f"{len(printed)} of {len(commands)} done: {name}\n".encode())
                log_file.flush()
            if running and time.monotonic() >= next_note:
                _progress(what, began, log)
                next_note += 30
    return printed, failed


def _progress(what, began, log):
    note(f"{what}: {int(time.monotonic() - began)} s, {_last_line(log)[:100]}")


def _last_line(path):
    lines = [line for line in tail(path, 20).splitlines() if line.strip()]
    return lines[-1] if lines else ""


def tail(path, count):
    """The last `count` lines of the file `path`."""
    with open(path, "rb") as file:
        lines = file.read().decode(errors="replace").splitlines()
    return "\n".join(lines[-count:])


@contextlib.contextmanager
def output_into(log):
    """Everything written to standard output and error meanwhile, by this
    program and by the commands it runs, goes to the file `log` (an open
    file) instead, as a shell's `>log 2>&1` around a few commands."""
    sys.stdout.flush()
    sys.stderr.flush()
    saved = [os.dup(1), os.dup(2)]
    try:
        os.dup2(log.fileno(), 1)
        os.dup2(log.fileno(), 2)
        yield
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
        os.dup2(saved[0], 1)
        os.dup2(saved[1], 2)
        for descriptor in saved:
            os.close(descriptor)
