# SPDX-License-Identifier: MIT
"""The top of the source tree, which every path of the tooling starts from:
this folder is scripts/harness/ in it."""

import pathlib

TOP = str(pathlib.Path(__file__).resolve().parents[2])
