# SPDX-License-Identifier: MIT
"""What is kept between runs (SDL2 for another platform, puppeteer-core,
other architectures' packages and GoogleTest): where it is kept, and how a
folder gets there whole or not at all."""

import os
import time

from processes import run
from report import warn


def cache_folder(name):
    """${XDG_CACHE_HOME:-~/.cache}/corvellasyne/NAME"""
    home = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return os.path.join(home, "corvellasyne", name)


def fill_cache(what, folder, fill):
    """Unless `folder` is there, `fill(partial)` fills a new folder, which
    takes `folder`'s name only once it has succeeded. Says on standard
    error which, `what` naming the contents."""
    if os.path.isdir(folder):
        warn(f"== {what}: reusing {folder}")
        return folder
    warn(f"== {what}, into {folder}")
    began = time.monotonic()
    partial = f"{folder}.partial"
    run(["rm", "-rf", partial])
    os.makedirs(partial)
    fill(partial)
    os.rename(partial, folder)
    warn(f"{what}: made in {int(time.monotonic() - began)} s")
    return folder
