# SPDX-License-Identifier: MIT
"""The harness's subcommands, each registered once by the module that holds
it, with argparse:

    def add_subcommands(subcommands):
        command = subcommands.add("cross-test", cross_test, "the unit tests on ...")
        command.add_argument("architectures", nargs="*", metavar="ARCH", help="...")

The function is called with the parsed options (an argparse.Namespace).
A subcommand that hands words on to another program (CMake's options, say)
names them with `passes_on`; they reach it as options.passed_on, and any
other subcommand given words it does not know is refused, as argparse
refuses them.

A subcommand that builds takes its folder as `--build-dir FOLDER`
(add_build_dir), the same for all of them."""

import argparse
import inspect
import os

from top import TOP


class Subcommands:
    """The harness's parser and the subcommands added to it."""

    def __init__(self, prog, description):
        self.parser = argparse.ArgumentParser(
            prog=prog,
            description=description,
            formatter_class=argparse.RawDescriptionHelpFormatter,
            allow_abbrev=False,
        )
        self._actions = self.parser.add_subparsers(
            dest="subcommand", metavar="SUBCOMMAND", required=True
        )
        self._owners = {}
        self._passes_on = {}

    def add(self, name, function, summary, *, passes_on=None):
        """A subcommand `name` that runs `function(options)`; its parser, for
        its options. Each name is added once: a second module naming it is a
        mistake, and the harness refuses to start."""
        owner = f"{function.__module__}.{function.__name__}"
        if name in self._owners:
            raise ValueError(
                f"the subcommand {name} is added twice: by {self._owners[name]} and {owner}"
            )
        self._owners[name] = owner
        parser = self._actions.add_parser(
            name,
            help=summary,
            description=inspect.cleandoc(function.__doc__ or summary),
            epilog=f"Every other word is passed on: {passes_on}." if passes_on else None,
            formatter_class=argparse.RawDescriptionHelpFormatter,
            allow_abbrev=False,
        )
        if passes_on:
            self._passes_on[name] = passes_on
        parser.set_defaults(function=function)
        return parser

    def parse(self, arguments):
        """The options of the subcommand the arguments name."""
        options, rest = self.parser.parse_known_args(arguments)
        if options.subcommand in self._passes_on:
            options.passed_on = rest
        elif rest:
            self.parser.error(f"unrecognized arguments: {' '.join(rest)}")
        return options


def add_build_dir(command, default, *, shown=None):
    """The option `--build-dir FOLDER`, where the subcommand builds, as
    options.build_dir, an absolute path: a folder named on the command line
    is taken from where the harness is called, as any path given to a
    command is; without it, `default` at the top of the tree, or None where
    the subcommand works its folder out itself (`shown` then says which)."""
    command.add_argument(
        "--build-dir",
        metavar="FOLDER",
        type=os.path.abspath,
        default=None if default is None else os.path.join(TOP, default),
        help=f"where it builds ({shown or default + '/'} at the top of the tree)",
    )
