# SPDX-License-Identifier: MIT
"""The builds' presets as a clone runs them: a build for another platform,
configured without what the harness makes for it first (SDL2 for mingw-w64
or Emscripten), is not disabled but stops with a line that names the
subcommand that makes it.

    python3 tests/presets_test.py SOURCE-FOLDER WORK-FOLDER
"""

import json
import os
import re
import shutil
import subprocess
import sys
import textwrap

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import run_as_program  # noqa: E402
from report import Checks, note  # noqa: E402

# What such a build says, once, where it stops.
WHAT_TO_RUN = re.compile(r"python3 scripts/harness [a-z-]+( [a-z0-9]+)* makes it")


def preset_files(path):
    """The preset file `path` and every file it includes, each once."""
    with open(path, encoding="utf-8") as file:
        presets = json.load(file)
    found = {os.path.realpath(path): presets}
    for included in presets.get("include", []):
        found.update(preset_files(os.path.join(os.path.dirname(path), included)))
    return found


def presets_of(files, kind):
    return {
        preset["name"]: preset for presets in files.values() for preset in presets.get(kind, [])
    }


def resolved(configure, name, field):
    """`field` of the configure preset `name`, or of the first it inherits
    that has it."""
    preset = configure[name]
    if field in preset:
        return preset[field]
    inherits = preset.get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        value = resolved(configure, parent, field)
        if value is not None:
            return value
    return None


def environment_read(configure, name):
    """The environment variables the configure preset `name` reads."""
    names = set()
    preset = configure[name]
    text = json.dumps(preset)
    names.update(re.findall(r"\$env\{(\w+)\}", text))
    inherits = preset.get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        names.update(environment_read(configure, parent))
    return names


def main(arguments):
    source, work = (os.path.abspath(argument) for argument in arguments)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = Checks("preset")
    files = preset_files(os.path.join(source, "CMakePresets.json"))

    configure = presets_of(files, "configurePresets")
    for name in sorted(configure):
        if configure[name].get("hidden"):
            continue
        if not resolved(configure, name, "toolchainFile"):
            continue
        made_first = sorted(environment_read(configure, name))
        environment = {key: value for key, value in os.environ.items() if key not in made_first}
        ran = subprocess.run(
            ["cmake", "--preset", name, "-B", os.path.join(work, name)],
            cwd=source,
            env=environment,
            check=False,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
        )
        said = [found.group(0) for found in WHAT_TO_RUN.finditer(" ".join(ran.stdout.split()))]
        if ran.returncode != 0 and len(said) == 1 and "disabled" not in ran.stdout:
            checks.passed(f"{name}, without {' '.join(made_first)}: stops, saying {said[0]}")
        else:
            checks.failed(
                f"{name}, without {' '.join(made_first)}: status {ran.returncode}, and not one"
                " line of what to run first; its output:"
            )
            note(textwrap.indent(ran.stdout.rstrip("\n"), "    "))
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
