# SPDX-License-Identifier: MIT
"""The README's test command on another Debian release than this
machine's, from any Debian machine: Debian 13 (trixie) or forky (testing).

In a minimal system of that release (debootstrap's minbase, made once and
kept in the cache), upgraded to what the archive has today, a fresh clone of
this checkout's commit installs what it needs with the project's own
scripts and runs every test, warnings as errors, the tests without network.
Each run starts from the bare system again, so the installing is tested
too; the packages apt fetched are kept for the next run.

testing moves under the program: a passing run keeps the list of the
system's packages and their versions, and a failing one says which packages
were added, removed or changed since, so that a failure that came with a
package names it.

It takes root (for debootstrap, chroot, mount and unshare). Only what is
committed is tested: the system gets a clone, as CI does."""

import contextlib
import dataclasses
import os
import shlex
import subprocess
import sys
import tempfile
import time

from apt import DESKTOP_PACKAGES, TEST_PACKAGES, as_root, need_packages
from cache import cache_folder, fill_cache
from processes import exclusive_lock, exit_stack, output, run, tail
from report import Failure, note
from subcommands import add_build_dir
from top import TOP

SOURCE_TREE = "/root/corvellasyne"
# Nothing of this machine's environment but what a login would set.
LOGIN = [
    "HOME=/root",
    f"TERM={os.environ.get('TERM', 'dumb')}",
    "LANG=C.UTF-8",
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
]


@dataclasses.dataclass
class Release:
    name: str
    # The release's updates too, as a machine of it installs them.
    suites: list
    # debootstrap's own script for the release, if it has none of that name.
    script: str = None


RELEASES = {
    "trixie": Release("Debian 13", ["trixie", "trixie-updates"]),
    # testing has no updates suite: it is updated in place. Debian 12's
    # debootstrap has no script named forky; testing is made as unstable is
    # (in the debootstraps that know forky, its script is sid's).
    "forky": Release("Debian forky", ["forky"], "/usr/share/debootstrap/scripts/sid"),
}


def mounted_below(folder):
    """Whether anything is mounted on `folder` or below it, in this
    namespace. /proc/self/mounts writes a space, tab, newline and backslash
    in a path as an octal escape: the folder is written the same way."""
    folder = os.path.realpath(folder)
    for old, new in (("\\", "\\134"), (" ", "\\040"), ("\t", "\\011"), ("\n", "\\012")):
        folder = folder.replace(old, new)
    with open("/proc/self/mounts", encoding="utf-8") as mounts:
        targets = [line.split()[1] for line in mounts]
    return any(target == folder or target.startswith(folder + "/") for target in targets)


def remove_tree(folder):
    """Removes a system's folder, never through a mount: --one-file-system
    alone does not keep rm out of a bind mount of the same file system (the
    packages' cache is one), so nothing may be mounted there at all. In this
    namespace only what this run mounted could be, and that is unmounted
    first; anything else is this machine's, and left alone."""
    if not os.path.lexists(folder):
        return
    if mounted_below(folder):
        raise Failure(f"something is mounted in {folder} (see /proc/self/mounts): not removing it")
    run(["rm", "-rf", "--one-file-system", folder])


class System:
    """A fresh copy of the release's minimal system, and what is mounted
    into it: unmounted on every way out, innermost first, before anything
    of it is removed. All of it is in a mount namespace of the run's own,
    so that a run that is killed leaves nothing mounted either."""

    def __init__(self, root):
        self.root = root
        self.mounted = []
        exit_stack().callback(self.unmount_all)

    def inside(self, command, environment=()):
        return ["chroot", self.root, "/usr/bin/env", "-i", *LOGIN, *environment, *command]

    def mount(self, target, arguments):
        path = self.root + target
        os.makedirs(path, exist_ok=True)
        run(["mount", *arguments, path])
        self.mounted.append(path)

    def unmount_all(self):
        for path in reversed(self.mounted):
            run(["umount", "--recursive", "--lazy", path], check=False, stderr=subprocess.DEVNULL)
        self.mounted = []

    def make_dev(self):
        """A /dev of the system's own, not this machine's: what runs inside
        can remove or replace no device node of the machine's. The nodes a
        program and its tests open, pseudo-terminals of its own, and shared
        memory."""
        self.mount("/dev", ["-t", "tmpfs", "-o", "mode=0755,nosuid", "dev"])
        dev = f"{self.root}/dev"
        for name, major, minor in (
            ("null", 1, 3),
            ("zero", 1, 5),
            ("full", 1, 7),
            ("random", 1, 8),
            ("urandom", 1, 9),
            ("tty", 5, 0),
        ):
            os.mknod(f"{dev}/{name}", 0o666 | 0o020000, os.makedev(major, minor))
            os.chmod(f"{dev}/{name}", 0o666)
        os.symlink("/proc/self/fd", f"{dev}/fd")
        for number, name in enumerate(("stdin", "stdout", "stderr")):
            os.symlink(f"/proc/self/fd/{number}", f"{dev}/{name}")
        self.mount(
            "/dev/pts", ["-t", "devpts", "-o", "newinstance,ptmxmode=0666,mode=0620", "devpts"]
        )
        os.symlink("pts/ptmx", f"{dev}/ptmx")
        self.mount("/dev/shm", ["-t", "tmpfs", "-o", "mode=1777,nosuid,nodev", "shm"])

    def packages(self):
        """The installed packages, "name\\tversion" a line, sorted."""
        listed = output(
            self.inside(
                ["dpkg-query", "-W", "-f=${db:Status-Abbrev}\t${binary:Package}\t${Version}\n"]
            )
        )
        lines = [line.split("\t") for line in listed.splitlines()]
        return sorted(
            f"{name}\t{version}" for status, name, version in lines if status.startswith("ii")
        )

    def missing(self, packages):
        """Those of `packages` (globs, as apt.py names them) not installed."""
        return [
            package
            for package in packages
            if "install ok installed"
            not in run(
                self.inside(["dpkg-query", "-W", "-f=${Status}\n", package]),
                check=False,
                capture_output=True,
                text=True,
            ).stdout
        ]


def changed_packages(old, new):
    """What changed from the list `old` to the list `new`, a package a line."""
    before = dict(line.split("\t") for line in old)
    after = dict(line.split("\t") for line in new)
    changes = []
    for name in sorted(before.keys() | after.keys(), key=os.fsencode):
        if name not in before:
            changes.append(f"  added    {name} {after[name]}")
        elif name not in after:
            changes.append(f"  removed  {name} {before[name]}")
        elif before[name] != after[name]:
            changes.append(f"  changed  {name} {before[name]} -> {after[name]}")
    return changes


def this_machines_archive():
    """The archive this machine's own packages come from: the new system
    asks the same one."""
    for line in output(["apt-cache", "policy", "dpkg"]).splitlines():
        words = line.split()
        if len(words) >= 2 and words[1].startswith(("http:", "https:")) and words[-1] == "Packages":
            return words[1]
    raise Failure(
        "cannot tell which Debian archive this machine installs from" " (apt-cache policy dpkg)"
    )


def lock_release(codename, release):
    """One run of a release at a time on this machine: two would fill the
    same cache and, with the same --build-dir, copy over each other's
    system. Held until the run ends."""
    lock = cache_folder(f"debian-{codename}.lock")
    exit_stack().enter_context(
        exclusive_lock(
            lock,
            busy=f"another run of the {release.name} system is under way on this machine"
            f" (it holds {lock}): wait for it to end",
        )
    )


def make_system(codename, release, archive, debs):
    """Fills a cache folder with the release's minimal system, in root/."""

    def fill(folder):
        # debootstrap breaks on a folder whose path has a space (it ends
        # with a system without its C library), as the cache's may: it works
        # in a folder of its own under /tmp, moved to the cache when done.
        work = tempfile.mkdtemp(prefix="corvellasyne-debootstrap.", dir="/tmp")
        debootstrap(codename, release, archive, f"{work}/root", f"{folder}.log")
        # debootstrap unmounts what it mounted there; were anything left,
        # the move (a copy and a removal, across file systems) would go
        # through it.
        if mounted_below(work):
            raise Failure(f"debootstrap left something mounted in {work}")
        run(["mv", f"{work}/root", f"{folder}/root"])
        os.rmdir(work)
        keep_fetched_debs(f"{folder}/root", debs)

    return fill


def debootstrap(codename, release, archive, root, log):
    """The release's minimal system made in `root`; debootstrap's output in
    `log`, kept where it fails, as the folder is not."""
    script = [release.script] if release.script else []
    command = ["debootstrap", "--variant=minbase", codename, root, archive, *script]
    with open(log, "wb") as log_file:
        made = run(as_root(command), check=False, stdout=log_file, stderr=subprocess.STDOUT)
    if made.returncode != 0:
        note(tail(log, 20))
        remove_tree(os.path.dirname(root))
        raise Failure(f"debootstrap of {release.name} from {archive} (all of its output: {log})")
    os.unlink(log)


def keep_fetched_debs(root, debs):
    """What debootstrap fetched goes with what apt fetches later."""
    os.makedirs(debs, exist_ok=True)
    archives = f"{root}/var/cache/apt/archives"
    for name in os.listdir(archives):
        if name.endswith(".deb"):
            os.replace(f"{archives}/{name}", f"{debs}/{name}")


def report_packages(system, release, packages_file, passed_packages):
    """After a failure: which packages moved since the last passing run."""
    if system is None:
        note(
            f"== the run ended before its {release.name} system was there: no packages to"
            " compare"
        )
        return
    packages = system.packages()
    write_lines(packages_file, packages)
    if not os.path.isfile(passed_packages):
        note(
            f"== no earlier passing run of the {release.name} system on this machine to"
            f" compare its packages with: this run's are in {packages_file}"
        )
        return
    missing = system.missing(TEST_PACKAGES + DESKTOP_PACKAGES)
    if missing:
        note(
            "== the run ended before the test command had installed all it needs (not"
            f" installed: {' '.join(missing)}): packages it would have installed show as"
            " removed below"
        )
    with open(passed_packages, encoding="utf-8") as passed:
        changes = changed_packages(passed.read().splitlines(), packages)
    when = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(os.path.getmtime(passed_packages)))
    if not changes:
        note(
            f"== no package of the {release.name} system changed since the last passing run"
            f" ({when})"
        )
        return
    note(
        f"== packages of the {release.name} system changed since the last passing run"
        f" ({when}), {len(changes)} of them (the lists: {passed_packages}, {packages_file}):"
    )
    note("\n".join(changes))


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(f"{line}\n" for line in lines)


# Set in the copy of the run that is in its own mount namespace.
OWN_MOUNTS = "CORVELLASYNE_OWN_MOUNTS"

# What the system's apt and dpkg are told, /etc/NAME: LINE.
SETTINGS = {
    # apt keeps what it fetched: the next run's installs come from the cache.
    "apt/apt.conf.d/01keep-debs": 'Binary::apt::APT::Keep-Downloaded-Packages "true";',
    # The archive's Release files are signed and checked, but not held to
    # their date: testing's expires a week after it is made, and a mirror
    # or snapshot that lags behind (this machine's own archive may be one)
    # would otherwise stop the run before it tests anything.
    "apt/apt.conf.d/01release-date": 'Acquire::Check-Valid-Until "false";',
    # The system is thrown away after the run: dpkg need not wait for each
    # file it unpacks to reach the disk, which halves the installing.
    "dpkg/dpkg.cfg.d/01unsafe-io": "force-unsafe-io",
}


def in_own_mount_namespace():
    """Runs this subcommand again, as it was called, in a mount namespace
    of its own, whose mounts end with it; returns only in that one."""
    if os.environ.get(OWN_MOUNTS):
        return
    os.environ[OWN_MOUNTS] = "1"
    sys.stdout.flush()
    harness = os.path.dirname(os.path.abspath(__file__))
    command = ["unshare", "--mount", "--propagation", "private", sys.executable, harness]
    try:
        os.execvp("unshare", [*command, *sys.argv[1:]])
    except OSError as error:
        raise Failure(f"cannot start unshare: {error.strerror}") from error


class ReleaseRun:
    """One run of the test command in a fresh system of a release: where its
    parts are, which part it is in, and how long each took."""

    def __init__(self, codename, folder, cmake_options):
        self.codename = codename
        self.release = RELEASES[codename]
        self.options = cmake_options
        self.folder = folder
        self.root = f"{folder}/root"
        self.base = cache_folder(f"debian-{codename}-minbase")
        self.debs = cache_folder(f"debian-{codename}-debs")
        # The packages and versions of the last passing run's system.
        self.passed_packages = cache_folder(f"debian-{codename}-passed-packages")
        # This run's packages, kept in the run's folder beside its system.
        self.packages_file = f"{folder}/packages"
        self.upgrade_log = f"{folder}/upgrade.log"
        self.system = None
        self.failing = None
        self.seconds = {}
        self.began = time.monotonic()

    @contextlib.contextmanager
    def part(self, name, failing):
        """A part of the run, timed as `name`; a failure in it is `failing`."""
        self.failing = failing
        began = time.monotonic()
        yield
        self.seconds[name] = int(time.monotonic() - began)

    def test(self, archive):
        """Every part in turn; a failure names the part and the packages that
        changed since the last passing run."""
        try:
            with self.part("the minimal system", "making the minimal system failed"):
                fill_cache(
                    f"a minimal {self.release.name} system",
                    self.base,
                    make_system(self.codename, self.release, archive, self.debs),
                )
            with self.part("its copy", "making a fresh copy of the system failed"):
                commit = self.make_fresh_copy(archive)
            with self.part(
                "its upgrade",
                f"upgrading the system's packages failed (all of apt's output: {self.upgrade_log})",
            ):
                self.upgrade()
            self.say_what_is_tested(commit)
            with self.part("the test command", "the test command failed"):
                self.run_test_command()
            self.failing = "keeping the list of packages failed"
            packages = self.keep_packages()
        except Failure as failure:
            with contextlib.suppress(Failure, OSError):
                report_packages(self.system, self.release, self.packages_file, self.passed_packages)
            raise Failure(
                f"{self.release.name}: {self.failing} after {self.elapsed()} s"
                f" ({failure}); its output above says why"
            ) from failure
        times = "; ".join(f"{name}: {seconds} s" for name, seconds in self.seconds.items())
        note(
            f"== {self.release.name}: passed in {self.elapsed()} s ({times});"
            f" {len(packages)} packages, kept for the next run's comparison in"
            f" {self.passed_packages}"
        )

    def elapsed(self):
        return int(time.monotonic() - self.began)

    def make_fresh_copy(self, archive):
        """The cached system copied afresh, told of the archive, with a clone
        of the checkout and what it mounts; the clone's commit."""
        remove_tree(self.root)
        note(f"== a fresh copy of the {self.release.name} system, in {self.root}")
        run(["cp", "-a", f"{self.base}/root", self.root])
        run(["cp", "/etc/resolv.conf", f"{self.root}/etc/resolv.conf"])
        write_lines(
            f"{self.root}/etc/apt/sources.list",
            [f"deb {archive} {suite} main" for suite in self.release.suites],
        )
        clone = self.root + SOURCE_TREE
        run(["git", "clone", "--quiet", "--no-hardlinks", TOP, clone])
        commit = output(["git", "-C", clone, "rev-parse", "--short", "HEAD"])
        candidate = System(self.root)
        candidate.mount("/proc", ["-t", "proc", "proc"])
        candidate.mount("/sys", ["-t", "sysfs", "-o", "ro", "sysfs"])
        candidate.make_dev()
        os.makedirs(self.debs, exist_ok=True)
        candidate.mount("/var/cache/apt/archives", ["--bind", self.debs])
        for name, line in SETTINGS.items():
            write_lines(f"{self.root}/etc/{name}", [line])
        self.system = candidate
        return commit

    def upgrade(self):
        """The cached system is as old as the cache: brought up to the
        archive's packages of today, as a machine of the release is, before
        the test command installs the rest from the same lists."""
        command = "apt-get update -qq && apt-get full-upgrade -y -qq --no-install-recommends"
        with open(self.upgrade_log, "wb") as log:
            upgraded = run(
                self.system.inside(["bash", "-c", command], ["DEBIAN_FRONTEND=noninteractive"]),
                check=False,
                stdout=log,
                stderr=subprocess.STDOUT,
            )
        if upgraded.returncode != 0:
            note(tail(self.upgrade_log, 20))
            raise Failure(f"apt-get ended with status {upgraded.returncode}")

    def say_what_is_tested(self, commit):
        """The release's version, the day its archive's release was made
        (testing's packages are those of that day), the commit and the
        command."""
        version = read(f"{self.root}/etc/debian_version").strip()
        note(
            f"== {self.release.name} {version} (the archive's release of"
            f" {archive_date(self.root, self.codename)}), commit {commit}:"
            f" bash scripts/test.sh {' '.join(self.options)}"
        )

    def run_test_command(self):
        run(
            self.system.inside(
                [
                    "bash",
                    "-c",
                    f"cd {SOURCE_TREE} && bash scripts/test.sh --no-network"
                    f" {shlex.join(self.options)}",
                ]
            )
        )

    def keep_packages(self):
        """Passed: this system's packages are the ones the next failure is
        compared with. Of the packages kept, those the archive no longer has
        go: testing replaces them every week. The packages."""
        packages = self.system.packages()
        write_lines(self.packages_file, packages)
        write_lines(f"{self.passed_packages}.new", packages)
        os.replace(f"{self.passed_packages}.new", self.passed_packages)
        run(self.system.inside(["apt-get", "autoclean", "-qq"]), check=False, quiet=True)
        return packages


def debian_release_test(options):
    """The README's test command (bash scripts/test.sh, by default with
    -DCORVELLASYNE_WERROR=ON, the tests without network) in a fresh system of
    Debian 13 (trixie) or forky (testing), made from a minimal system kept in
    the cache; it takes root. The CMake and CTest options given replace the
    default."""
    # From where it is called, as a folder named on a command line is.
    folder = os.path.abspath(
        options.build_dir or os.path.join(TOP, f"build-debian-{options.release}")
    )
    in_own_mount_namespace()
    os.chdir(TOP)
    release = RELEASES[options.release]
    # debootstrap makes the system; git clones the checkout into it.
    need_packages(f"to make a {release.name} system for the tests", ["debootstrap", "git"])
    archive = this_machines_archive()
    lock_release(options.release, release)
    os.makedirs(folder, exist_ok=True)
    cmake_options = options.passed_on or ["-DCORVELLASYNE_WERROR=ON"]
    ReleaseRun(options.release, folder, cmake_options).test(archive)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def archive_date(root, codename):
    lists = f"{root}/var/lib/apt/lists"
    for name in sorted(os.listdir(lists)):
        if name.endswith(f"_dists_{codename}_InRelease"):
            for line in read(f"{lists}/{name}").splitlines():
                if line.startswith("Date: "):
                    return line.removeprefix("Date: ")
    return "an unknown date"


def add_subcommands(subcommands):
    command = subcommands.add(
        "debian-release-test",
        debian_release_test,
        "the README's test command in a fresh Debian 13 or forky system",
        passes_on="CMake options [-- CTest options]",
    )
    command.add_argument(
        "release", choices=list(RELEASES), help="trixie (Debian 13) or forky (testing)"
    )
    add_build_dir(command, None, shown="build-debian-RELEASE/")
