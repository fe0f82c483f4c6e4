# SPDX-License-Identifier: MIT
"""Windows.Program.*: corvellasyne.exe as Windows reads it before it runs.

    windows-check program_file imports|icon|manifest --program EXE --objdump OBJDUMP
                               --source SOURCE-FOLDER"""

import argparse
import os
import re
import xml.etree.ElementTree as ElementTree

from processes import run
from report import Checks
from wine import skip_unless_installed

# The manifest's namespaces: the assembly's, its versions 1 and 3, the
# compatibility section's, and the two of the DPI settings.
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def main(arguments):
    parser = argparse.ArgumentParser(prog="windows-check program_file")
    parser.add_argument("part", choices=sorted(PARTS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--objdump", required=True, help="mingw-w64's objdump")
    parser.add_argument("--source", required=True, help="the source tree")
    options = parser.parse_args(arguments)
    if options.part == "imports":
        skip_unless_installed({options.objdump: "binutils-mingw-w64-x86-64"})
    else:
        skip_unless_installed({"wrestool": "icoutils", "icotool": "icoutils"})
    checks = Checks("Windows")
    PARTS[options.part](checks, options)
    checks.finish()


def lines_of(command):
    return run(command, check=False, capture_output=True, text=True).stdout.splitlines()


def imports(checks, options):
    """The C and C++ runtimes are linked in: beside system DLLs, SDL2.dll
    is the only library the program needs."""
    dlls = sorted(
        line.split()[2]
        for line in lines_of([options.objdump, "-p", options.program])
        if "DLL Name:" in line
    )
    listed = " ".join(dlls)
    checks.check(
        not re.search("libstdc|libgcc|libwinpthread", listed, re.IGNORECASE) and "SDL2.dll" in dlls,
        f"{os.path.basename(options.program)} imports {listed}",
        f"{os.path.basename(options.program)} imports {listed}",
    )


def icon(checks, options):
    """Its icon, every size of it, as Explorer and the taskbar read it: an
    icon group resource (wrestool is icoutils')."""
    name = os.path.basename(options.program)

    def count(kind):
        listed = lines_of(["wrestool", "--list", f"--type={kind}", options.program])
        return sum(f"type={kind}" in line for line in listed)

    groups, icons = count("group_icon"), count("icon")
    packaging = os.path.join(options.source, "packaging")
    sizes = sum(
        file.endswith(".png")
        for _, _, files in os.walk(os.path.join(packaging, "icons"))
        for file in files
    )
    ico = os.path.join(packaging, "windows", "corvellasyne.ico")
    checks.check(
        groups == 1 and icons == sizes,
        f"{name} carries its icon, {icons} sizes",
        f"{name} carries {groups} icon groups and {icons} icons;"
        f" packaging/windows/corvellasyne.ico has {len(lines_of(['icotool', '--list', ico]))}",
    )


def manifest(checks, options):
    """Its manifest, which Windows reads before the program runs: resource
    1 of type 24 (RT_MANIFEST), well-formed XML (Windows does not start a
    program whose manifest is not), declaring per-monitor DPI awareness
    where Windows looks for it, each element in its namespace, and Windows
    10 and 11 as the systems it was written for."""
    name = os.path.basename(options.program)
    assembly = manifest_of(checks, options.program)
    if assembly is None:
        return

    def value(path, attribute=None):
        # The first element on that path under the root, each step in its
        # namespace, read as XPath's string() reads it.
        if assembly.tag != f"{ASM_V1}assembly":
            return ""
        found = assembly.find(path)
        if found is None:
            return ""
        return found.get(attribute, "") if attribute else "".join(found.itertext())

    settings = f"{ASM_V3}application/{ASM_V3}windowsSettings"
    dpi_aware = value(f"{settings}/{SETTINGS_2005}dpiAware")
    dpi_awareness = value(f"{settings}/{SETTINGS_2016}dpiAwareness")
    supported_os = value(
        f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS",
        "Id",
    )
    checks.check(
        dpi_aware == "true/pm"
        and dpi_awareness == "PerMonitorV2, PerMonitor"
        and supported_os == WINDOWS_10,
        f"{name} carries its manifest: dpiAware {dpi_aware}, dpiAwareness {dpi_awareness},"
        " Windows 10 and 11",
        f"{name}'s manifest says dpiAware '{dpi_aware}', dpiAwareness '{dpi_awareness}',"
        f" supportedOS '{supported_os}' (expected, each in its namespace: true/pm,"
        f" 'PerMonitorV2, PerMonitor' and Windows 10's {WINDOWS_10})",
    )


def manifest_of(checks, program):
    """The program's one manifest, parsed; None, a check failed saying why,
    where it has none, several, or one that is not well-formed XML."""
    name = os.path.basename(program)
    listed = lines_of(["wrestool", "--list", "--type=24", program])
    manifests = sum("--name=1 " in line for line in listed)
    if manifests != 1:
        checks.failed(
            f"{name} carries {manifests} manifests as resource 1 of type 24 (RT_MANIFEST), not 1"
        )
        return None
    text = run(
        ["wrestool", "--extract", "--raw", "--type=24", "--name=1", program],
        check=False,
        capture_output=True,
    ).stdout
    try:
        return ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        checks.failed(f"{name}'s manifest is not well-formed XML: {error}")
        return None


PARTS = {"imports": imports, "icon": icon, "manifest": manifest}
