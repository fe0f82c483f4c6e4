# SPDX-License-Identifier: MIT
"""Builds the Debian package from a configured build folder and reads it as a
distribution would: its fields and files, lintian, the desktop entry, the
AppStream metadata, the manual page and the program's hardening.

    python3 tests/package_test.py BUILD-FOLDER OUTPUT-FOLDER [hardening-check options]
    python3 tests/package_test.py BUILD-FOLDER OUTPUT-FOLDER --no-hardening

CXX names the compiler the program was built with (c++ by default). A check
whose tool is not installed is left out, saying so; the test then ends as
skipped (status 77) unless another check failed.
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import time

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import logged, output, run, run_as_program, succeeds  # noqa: E402
from release import source_date_epoch  # noqa: E402
from report import Checks, Failure, Skipped, note  # noqa: E402

SOURCE = os.path.dirname(TESTS)
METAINFO = "usr/share/metainfo/org.corvellasyne.corvellasyne.metainfo.xml"
# lintian: no error and no warning. Its informational and pedantic notes are
# shown for whoever reads the log, but do not fail the package. It exits 2
# on an error or warning and 1 when it could not read the package at all.
LINTIAN = [
    "lintian",
    "--fail-on",
    "error,warning",
    "--pedantic",
    "--info",
    "--display-experimental",
]


def deb_entries(package):
    """The entries of a .deb as dpkg-deb lists them, times in UTC: each
    (mode, owner, "YYYY-MM-DD HH:MM", name, the whole line)."""
    listing = output(["dpkg-deb", "-c", package], env={**os.environ, "TZ": "UTC"})
    entries = []
    for line in listing.splitlines():
        mode, owner, _, day, minute, name = line.split(None, 5)
        entries.append((mode, owner, f"{day} {minute}", name, line))
    return entries


def utc_minute(epoch):
    return time.strftime("%Y-%m-%d %H:%M", time.gmtime(epoch))


def said_by(command):
    """The status and everything `command` printed."""
    ran = run(command, check=False, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return ran.returncode, ran.stdout.decode(errors="replace")


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


class PackageChecks(Checks):
    """The package's checks, and the tools that some of them need: a check
    whose tool is not installed is left out, and the test skipped at the end."""

    def __init__(self):
        super().__init__("package")
        self.missing = []

    def installed(self, tool, package):
        """Whether `tool` can be run; if not, says so."""
        if shutil.which(tool):
            return True
        note(f"skipped: {tool} is not installed (Debian package {package})")
        self.missing.append(tool)
        return False

    def look_for(self, what, pattern, text):
        """A check that `text` has a line matching the regular expression `pattern`."""
        self.check(re.search(pattern, text, re.M), what, f"{what} (looked for '{pattern}')")

    def silent(self, what, command):
        """Runs a checker; it passes when it succeeds and prints nothing."""
        status, said = said_by(command)
        if status == 0 and not said:
            self.passed(what)
        else:
            self.failed(what)
            note(said.rstrip("\n"))


def build_package(build, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    config = os.path.join(build, "CPackConfig.cmake")
    logged(
        "cpack -G DEB",
        os.path.join(out, "cpack.log"),
        ["cpack", "--config", config, "-G", "DEB", "-B", out],
    )
    packages = glob.glob(os.path.join(out, "corvellasyne_*.deb"))
    if len(packages) != 1:
        raise Failure(f"cpack made {packages or 'no package'} in {out}, not one corvellasyne_*.deb")
    return packages[0]


def check_fields_and_files(checks, package):
    fields = output(
        ["dpkg-deb", "-f", package, "Package", "Version", "Section", "Maintainer", "Depends"]
    )
    contents = output(["dpkg-deb", "-c", package])
    note(fields)
    note(contents)
    checks.look_for("the package is named corvellasyne", r"^Package: corvellasyne$", fields)
    checks.look_for("Depends names SDL2's runtime library", r"^Depends: .*libsdl2-2\.0-0", fields)
    checks.look_for("the section is graphics", r"^Section: graphics$", fields)
    checks.look_for(
        "the maintainer is Name <address>", r"^Maintainer: [^<]*[^ <] <[^@> ]*@[^> ]*>$", fields
    )
    for what, path in [
        ("the program is in /usr/bin", "usr/bin/corvellasyne"),
        ("the desktop entry", "usr/share/applications/corvellasyne.desktop"),
        ("the manual page, compressed", "usr/share/man/man6/corvellasyne.6.gz"),
        ("the machine-readable copyright", "usr/share/doc/corvellasyne/copyright"),
        ("the changelog, compressed", "usr/share/doc/corvellasyne/changelog.gz"),
        ("the AppStream metadata", METAINFO),
    ]:
        checks.look_for(what, rf" \./{re.escape(path)}$", contents)
    return contents


def check_modes_and_times(checks, package):
    """Whatever the umask of whoever built it: folders 0755, files 0644, the
    program 0755; the package's own members 0644. Every entry takes the time
    the packages are given (packaging/source_date.cmake: SOURCE_DATE_EPOCH
    when it is set, else the last commit's or the changelog's)."""
    entries = deb_entries(package)
    odd_modes = [
        line
        for mode, _, _, name, line in entries
        if not (
            (mode == "drwxr-xr-x" and name.endswith("/"))
            or mode == "-rw-r--r--"
            or (mode == "-rwxr-xr-x" and name.startswith("./usr/bin/"))
        )
    ]
    checks.check(
        not odd_modes,
        "folders 0755, files 0644, the program 0755",
        f"entries with other modes: {odd_modes[:3]}",
    )
    members = output(["ar", "tv", package])
    checks.check(
        all(line.startswith("rw-r--r-- 0/0 ") for line in members.splitlines()),
        "the package's members are 0644, owned by 0/0",
        f"the package's members: {members}",
    )
    stamp = utc_minute(source_date_epoch(SOURCE))
    odd_times = [line for _, _, minute, _, line in entries if minute != stamp]
    by = ", SOURCE_DATE_EPOCH" if os.environ.get("SOURCE_DATE_EPOCH") else ""
    checks.check(
        not odd_times,
        f"every entry is dated {stamp} UTC{by}",
        f"entries not dated {stamp} UTC: {odd_times[:3]}",
    )


def icon_sizes(checks):
    """The sizes of the icon theme's folders that the package fills: one for
    each folder of packaging/icons, which the harness's icon makes."""
    icons = sorted(glob.glob(os.path.join(SOURCE, "packaging", "icons", "*x*", "corvellasyne.png")))
    sizes = [os.path.basename(os.path.dirname(icon)).split("x")[0] for icon in icons]
    if len(sizes) < 2:
        checks.failed("the source tree's packaging/icons has no icons to look for")
    return sizes


def check_lintian(checks, package):
    status, said = said_by([*LINTIAN, package])
    lines = [line for line in said.splitlines() if "running with root privileges" not in line]
    note("\n".join(lines))
    checks.check(
        status == 0 and not any(line.startswith(("E: ", "W: ")) for line in lines),
        "lintian: no error, no warning",
        f"lintian reports errors or warnings (exit status {status})",
    )


def check_appstream(checks, metainfo):
    checks.look_for(
        "the AppStream metadata launches the desktop entry",
        '<launchable type="desktop-id">corvellasyne.desktop</launchable>',
        metainfo,
    )
    checks.look_for(
        "the AppStream metadata provides the program", "<binary>corvellasyne</binary>", metainfo
    )
    # AppStream 1.0 asks for a <developer> with an id and a name in place of
    # the old <developer_name>, which it calls deprecated; AppStream before
    # 1.0 (0.16 on Debian 12) does not know the element yet and says so in
    # one remark, which is the only one let through there. The element is
    # checked here for both.
    checks.look_for(
        "the AppStream metadata names its developer, with an id",
        '<developer id="[^"]*[^" ]">',
        metainfo,
    )
    developer = re.search(r"^.*<developer .*?</developer>", metainfo, re.M | re.S)
    checks.look_for(
        "the AppStream metadata's developer has a name",
        "^ *<name>[^<]*[^< ]</name>",
        developer.group(0) if developer else "",
    )


def check_appstreamcli(checks, metainfo_path):
    status, said = said_by(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo_path])
    note(said.rstrip("\n"))
    remarks = [line for line in said.splitlines() if re.match("[EWIP]: ", line)]
    version = re.search(r"^AppStream version: *(\S+)", output(["appstreamcli", "--version"]), re.M)
    if version and succeeds(["dpkg", "--compare-versions", version.group(1), "lt", "1.0"]):
        remarks = [
            line
            for line in remarks
            if not re.fullmatch(r"I: [^ ]*:[0-9]*: unknown-tag developer", line)
        ]
    if status != 0:
        checks.failed(f"appstreamcli validate (exit status {status})")
    else:
        checks.check(not remarks, "appstreamcli validate", "appstreamcli validate has remarks")


def check_history(checks, root, manual, version):
    """The version and the date come from CMake's project(); the history
    files are written by hand and must have an entry for the version being
    packaged."""
    page = read(manual)
    checks.look_for(
        "the manual page names the version",
        rf'^\.TH CORVELLASYNE 6 "[0-9-]*" "corvellasyne {re.escape(version)}"',
        page,
    )
    release_date = re.search(r'^\.TH [^"]*"([0-9-]*)"', page, re.M)
    release_date = release_date.group(1) if release_date else ""
    with gzip.open(os.path.join(root, "usr/share/doc/corvellasyne/changelog.gz"), "rt") as log:
        newest = log.readline()
    checks.look_for(
        "the changelog's newest entry is this version",
        rf"^corvellasyne \({re.escape(version)}\) ",
        newest,
    )
    releases = [
        line for line in read(os.path.join(root, METAINFO)).splitlines() if "<release " in line
    ]
    checks.look_for(
        "the AppStream metadata's newest release is this version, on the manual page's date",
        re.escape(f'<release version="{version}" date="{release_date}">'),
        releases[0] if releases else "",
    )


def hardening_options(checks, build, out, program, options):
    """hardening-check's options: those CMake asks for, and what this
    system's start-up files, hardening-check and compiler cannot show."""
    options = list(options)
    compiler = os.environ.get("CXX") or "c++"
    # The linker marks a program as built for control-flow protection only
    # when every object in it is, start-up files included; where the C
    # library's are not (Debian 12), no program on the system can be.
    startup = output([compiler, "-print-file-name=Scrt1.o"], check=False, stderr=subprocess.DEVNULL)
    if os.path.isfile(startup) and "x86 feature: IBT, SHSTK" not in output(
        ["readelf", "-n", startup]
    ):
        note(f"note: {startup} has no control-flow protection marking: not required of the program")
        options.append("--nocfprotection")
        # Our own code is still built for it: on x86-64 every function an
        # indirect branch may reach, main among them, starts with endbr64.
        built = os.path.join(build, "corvellasyne")
        if re.search(r"Machine: *Advanced Micro Devices X86-64", output(["readelf", "-h", built])):
            checks.check(
                "endbr64" in output(["objdump", "-d", "--disassemble=main", built]),
                "the program's own code is built with control-flow protection",
                "the program's main does not start with endbr64 (no -fcf-protection)",
            )
    # Branch protection (-mbranch-protection) is AArch64's: hardening-check
    # asks for it on every machine where it knows of it (Debian 13's), and
    # on AArch64 the program must have it. (Its --help ends with a status of
    # its own.)
    _, hardening_help = said_by(["hardening-check", "--help"])
    if "--nobranchprotection" in hardening_help and not re.search(
        r"Machine: *AArch64", output(["readelf", "-h", program])
    ):
        note(
            "note: branch protection is AArch64's, and this program is not for AArch64: not"
            " required of it"
        )
        options.append("--nobranchprotection")
    # printf is the one call of the program's that glibc checks, and its
    # headers fortify it in C++ only through GCC's __va_arg_pack: with a
    # compiler that lacks it (clang) there is nothing fortified to find.
    probe = os.path.join(out, "fortify_probe")
    with open(f"{probe}.cpp", "w", encoding="utf-8") as source:
        source.write(
            '#include <cstdio>\nint main(int argc, char **) { std::printf("%d\\n", argc); }\n'
        )
    if succeeds(
        [compiler, "-O2", "-D_FORTIFY_SOURCE=2", "-c", f"{probe}.cpp", "-o", f"{probe}.o"]
    ) and "__printf_chk" not in output(["nm", f"{probe}.o"]):
        note(f"note: {compiler} does not fortify printf in C++ here: not required of the program")
        options.append("--nofortify")
    return options


def check_icons(checks, contents, root):
    """Each icon size in the package, each a PNG of the size its folder
    names: a theme scales none."""
    sizes = icon_sizes(checks)
    for size in sizes:
        checks.look_for(
            f"the icon at {size}x{size}",
            rf" \./usr/share/icons/hicolor/{size}x{size}/apps/corvellasyne\.png$",
            contents,
        )
    for size in sizes:
        icon = os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/corvellasyne.png")
        checks.look_for(
            f"the icon at {size}x{size} is a PNG of that size",
            f"PNG image data, {size} x {size},",
            output(["file", "-b", icon]),
        )


def check_desktop_entry_and_metadata(checks, root):
    entry = os.path.join(root, "usr/share/applications/corvellasyne.desktop")
    if checks.installed("desktop-file-validate", "desktop-file-utils"):
        checks.silent("desktop-file-validate", ["desktop-file-validate", entry])
    # Menus find the icon by this name; docks match the window's WM_CLASS to
    # StartupWMClass; software centres find the entry through the metadata.
    checks.look_for("the desktop entry names the icon", "^Icon=corvellasyne$", read(entry))
    checks.look_for(
        "the desktop entry names the window's class", "^StartupWMClass=corvellasyne$", read(entry)
    )
    check_appstream(checks, read(os.path.join(root, METAINFO)))
    if checks.installed("appstreamcli", "appstream"):
        check_appstreamcli(checks, os.path.join(root, METAINFO))


def check_manual(checks, root, out, version):
    manual = os.path.join(out, "corvellasyne.6")
    with gzip.open(os.path.join(root, "usr/share/man/man6/corvellasyne.6.gz")) as packed:
        with open(manual, "wb") as unpacked:
            shutil.copyfileobj(packed, unpacked)
    if checks.installed("groff", "groff-base"):
        checks.silent("groff -man -ww -z", ["groff", "-man", "-ww", "-z", manual])
    if checks.installed("mandoc", "mandoc"):
        checks.silent("mandoc -Tlint", ["mandoc", "-Tlint", manual])
    check_history(checks, root, manual, version)


def check_program(checks, build, out, root, hardening):
    """The packaged program: no .comment, and hardened as its build type is."""
    program = os.path.join(root, "usr/bin/corvellasyne")
    checks.check(
        " .comment " not in output(["readelf", "-S", program]),
        "the program has no .comment section",
        "the program still has a .comment section",
    )
    if hardening[:1] == ["--no-hardening"]:
        note("skipped: hardening-check (this build type is not hardened)")
    elif checks.installed("hardening-check", "devscripts"):
        options = hardening_options(checks, build, out, program, hardening)
        checks.check(
            run(["hardening-check", *options, program], check=False).returncode == 0,
            f"hardening-check {' '.join(options)}",
            f"hardening-check {' '.join(options)}",
        )


def main(arguments):
    build, out, *hardening = arguments
    checks = PackageChecks()
    # CPack needs these to work out the package's dependencies: without them
    # there is no package.
    for tool, package in [("dpkg-shlibdeps", "dpkg-dev"), ("file", "file")]:
        checks.installed(tool, package)
    if checks.missing:
        raise Skipped(f"CPack cannot make the package without {' '.join(checks.missing)}")
    package = build_package(build, out)
    note(f"package: {package}")
    version = output(["dpkg-deb", "-f", package, "Version"])
    contents = check_fields_and_files(checks, package)
    check_modes_and_times(checks, package)
    if checks.installed("lintian", "lintian"):
        check_lintian(checks, package)
    root = os.path.join(out, "root")
    run(["dpkg-deb", "-x", package, root])
    check_icons(checks, contents, root)
    check_desktop_entry_and_metadata(checks, root)
    check_manual(checks, root, out, version)
    check_program(checks, build, out, root, hardening)
    checks.finish(skipped=checks.missing and f"not installed: {' '.join(checks.missing)}")


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
