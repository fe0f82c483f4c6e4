# SPDX-License-Identifier: MIT
"""Corvellasyne for web browsers, built with Debian's Emscripten and its
page checked in Debian's Chromium and Firefox ESR, both headless, driven by
puppeteer-core: the finished canvas against the picture this machine's
build computes, pixel for pixel, and the frames on the way, each the first
passes of the refinement, for both ways of mapping pixels, with WebGL and
without; the status line from the page's first byte to its end, and its
words when the .wasm is missing or the page is opened from a file; the
wheel and the keys left to the page; a phone's narrow screen and a screen of
two device pixels to a CSS pixel; the canvas's accessible name and a clean
console; and the zip for web servers, checked, unpacked and served.

The page checks are CTest tests of the web build (tests/web, their table
tests/web/checks.js), the workflow presets "web" and "web-portable"
(cmake/presets/web.json), in build web/ and build web-portable/; this
subcommand makes what those presets need first (SDL2 for Emscripten,
puppeteer-core and this machine's test tools, the tools workflow), runs
them and prints every check's line from CTest's results file.

SDL2 for Emscripten is built once from Debian's own libsdl2 source package,
the same version as this machine's libsdl2-dev, into
${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-emscripten-VERSION-display-only,
and puppeteer-core is installed from npm beside it; both are reused.

    python3 scripts/harness web-test
"""

import gzip
import os
import shutil
import xml.etree.ElementTree as ElementTree

from apt import BUILD_PACKAGES, need_packages
from cache import cache_folder, fill_cache
from build import native_tools, preset_folder, workflow
from processes import logged, work_folder
from report import Checks, Steps, note
from packages_made import check_zip
from toolchain import sdl_for_web, use_debian_runtimes_for_emcc, zip_of

PUPPETEER_VERSION = "24.10.0"
# Beside what the test tools need (build.native_tools installs that).
WEB_PACKAGES = BUILD_PACKAGES + [
    "dpkg-dev",
    "emscripten",
    "chromium",
    "firefox-esr",
    "nodejs",
]


def need_web_packages():
    # Installed before anything installed is read, on a fresh machine too.
    need_packages(
        "to build Corvellasyne for the web and check it in Chromium and Firefox", WEB_PACKAGES
    )
    # NodeSource's nodejs brings an npm of its own, and Debian's npm package
    # conflicts with it: Debian's only where there is no npm at all.
    if shutil.which("npm") is None:
        need_packages("to install puppeteer-core", ["npm"])


def puppeteer_core(log):
    """The folder puppeteer-core is installed in (its node_modules), never
    with a browser of its own."""
    os.environ["PUPPETEER_SKIP_DOWNLOAD"] = "1"

    def install(folder):
        logged(
            f"npm: puppeteer-core {PUPPETEER_VERSION}",
            log,
            [
                "npm",
                "install",
                "--prefix",
                folder,
                "--no-audit",
                "--no-fund",
                "--loglevel=error",
                f"puppeteer-core@{PUPPETEER_VERSION}",
            ],
        )

    return fill_cache(
        f"puppeteer-core {PUPPETEER_VERSION} from npm",
        cache_folder(f"puppeteer-core-{PUPPETEER_VERSION}"),
        install,
    )


# The web workflows (cmake/presets/web.json), each in its preset's folder.
WORKFLOWS = ["web", "web-portable"]


def page_checks(preset):
    """The workflow `preset`: the web build and its page checks. The path
    of CTest's results file, which its test preset names, written afresh."""
    results = os.path.join(preset_folder(preset), "page-checks.xml")
    if os.path.exists(results):
        os.remove(results)
    # Whether the checks pass is read from the results, check by check.
    workflow(preset, check=False)
    return results


def report_page_checks(checks, results):
    """Every check's lines from CTest's results file, in the table's
    order, each under its heading; a test that failed or did not run
    without a FAIL line of its own is failed by its name."""
    if not os.path.exists(results):
        checks.failed(f"CTest wrote no results ({results})")
        return
    heading = None
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        failed = False
        for line in (case.findtext("system-out") or "").splitlines():
            if line.startswith("== ") and line != heading:
                heading = line
                note(line)
            elif line.startswith("PASS: "):
                checks.passed(line.removeprefix("PASS: "))
            elif line.startswith("FAIL: "):
                checks.failed(line.removeprefix("FAIL: "))
                failed = True
        if case.get("status") != "run" and not failed:
            why = [element.get("message") for element in case if element.get("message")]
            checks.failed(f"{case.get('name')} {case.get('status')}: {'; '.join(why)}")


def web_test(_options):
    """Builds for the web and checks its page in Chromium and Firefox."""
    need_web_packages()
    work = work_folder("web")
    steps = Steps()
    checks = Checks("web")

    # Emscripten's tools on Debian's python3 and node modules, whatever
    # python3 and node come first on PATH.
    use_debian_runtimes_for_emcc()
    # What the presets take from the environment.
    os.environ["CORVELLASYNE_PUPPETEER"] = puppeteer_core(os.path.join(work, "npm.log"))
    os.environ["CORVELLASYNE_WEB_SDL2"] = sdl_for_web()

    steps.begin("native: the test tools (cmake --workflow --preset tools)")
    native_tools()

    results = []
    for preset in WORKFLOWS:
        steps.begin(
            f"cmake --workflow --preset {preset}: the program, warnings as errors, and its"
            " page checks in Chromium and Firefox"
        )
        results.append(page_checks(preset))
    steps.end()
    build = preset_folder("web")
    for file in ("corvellasyne.wasm", "corvellasyne.js"):
        path = os.path.join(build, file)
        if os.path.exists(path):
            with open(path, "rb") as built:
                data = built.read()
            gzipped = len(gzip.compress(data, 9)) // 1024
            note(f"{file}: {len(data) // 1024} KB, {gzipped} KB gzipped")

    for result in results:
        report_page_checks(checks, result)
    # The zip that the page checks unpacked and served.
    note("== the zip for web servers")
    zip_file = zip_of(build, "web")
    top = os.path.basename(zip_file).removesuffix(".zip")
    files = ["LICENSE", "corvellasyne.js", "corvellasyne.wasm", "corvellasyne.png", "index.html"]
    check_zip(checks, zip_file, [f"{top}/{file}" for file in files])
    checks.finish()


def add_subcommands(subcommands):
    subcommands.add(
        "web-test", web_test, "build for the web and check its page in Chromium and Firefox"
    )
