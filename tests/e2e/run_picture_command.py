#!/usr/bin/env python3
"""dragon --render, --help and --version, run as a script runs them: the real program, no display.

Every command runs in two settings: with no display at all (DISPLAY, WAYLAND_DISPLAY,
QT_QPA_PLATFORM and XDG_RUNTIME_DIR unset), and with DISPLAY naming an X display that does not
exist while QT_QPA_PLATFORM asks for X. Neither may matter.

- Pictures: a table of cases (every preset, both turn modes, the single colours and the gradient,
  edges longer than 1, a few fold counts, BMP, PNG and SVG, surfaces of other sizes, first
  corners given, dragons fitted). Each must exit 0 and print nothing, and its file must be, pixel
  for pixel, the picture that dragon_picture_check works out on its own from the closed turn
  rule, with the defaults that the interactive program would use for every option left out. An
  SVG is rendered first by an independent renderer, rsvg-convert at scale 1. Where the dragon is
  fitted, the checker works out the polyline's box (--bounds), and this script from it the edge
  length and the first corner that the fit rule gives; the checker then draws the dragon there.
  The two settings must give the same file.
- Mistakes: every bad option once, an unknown option, a stray argument, a picture option without
  --render, an unknown extension. Each must exit 2 with one line on the standard error that names
  the option, the value and what is allowed, and touch no file.
- Files that cannot be written: a missing folder, a folder the user may not write to, and a write
  that the system cuts short (a file size limit). Each must exit 1 with the reason, leave an
  existing file as it was and leave nothing else behind.
- Careful files, with the faults made for real: a link that the user nobody planted in a sticky
  folder that anyone may write, as the last name or before it, and a link that leads nowhere,
  are refused, while the user's own links are written through; files that nobody may not write
  are refused when nobody runs the program (through runuser); the old file's owner, group and
  mode are kept, and so are its access control list and user attributes (setfacl, setfattr,
  where the file system has them), and a file with other names is refused; a file size limit
  with SIGXFSZ at its default is a reason, not the end of the program; every signal that ends
  the process, sent while the new file is complete beside the old one (a lease on the old file
  holds the program there), removes it, and the program ends by the signal, while one that it
  was started with ignored stays ignored; a limit of processor time ends it by SIGXCPU with
  nothing left. The cases with another user need root, and say so when skipped.
- The command line's words: a name that is no UTF-8 reaches the file of exactly that name, and
  not the one that reading it as UTF-8 would give; names in a line are quoted as coreutils quote
  them (ls names the same name alike) and paste back into a shell as their bytes; --help and
  --version to a full standard output exit 1 with a line; a FIFO, a device and a socket are
  refused in English alone.
- Too little memory (a real limit of the address space, RLIMIT_AS): a surface that the memory
  cannot hold (a preset's, and the largest size), a drawing thread whose stack cannot be had, and
  every limit just below what a PNG of the largest dragon needs. Each must exit 1 with one line
  that says so, and write nothing. The sanitizers reserve more address space than any such limit
  allows, so their builds (--sanitized) leave these out.
- --help lists every option with its range and default, in lines of at most 80 columns;
  --version prints the program's name and version, its copyright and its licence, in English as
  the help is, whatever the locale; started with no options and no display, the program says so
  as it always has, and Qt's own options still go to the window; Qt's options for a display
  (-platform, -display) that does not answer or a platform that Qt lacks give one line and
  status 1, never Qt's abort.

    run_picture_command.py --dragon BUILD/dragon --checker BUILD/tests/e2e/dragon_picture_check
                           --work-dir FOLDER [--sanitized]

--sanitized also leaves out the largest surface, whose gigabyte the sanitizers multiply.

The cases are in command_cases.py (pictures, mistakes, the command line's words and answers) and
command_fault_cases.py (the faults made for real); how the program is run for them, in
command_runner.py; the checker and the fit rule, in picture_checks.py.

Only the Python standard library is used.
"""
import argparse
import os
import shutil
import sys

from command_cases import (MISTAKES, PICTURES, check_answers, check_command_line_words,
                           check_mistake, check_picture)
from command_fault_cases import check_careful_files, check_memory_limits, check_unwritable
from command_runner import Runner, settings
from picture_checks import Checker


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dragon", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--sanitized", action="store_true",
                        help="a sanitizer build: leave out the cases under memory limits")
    options = parser.parse_args()

    shutil.rmtree(options.work_dir, ignore_errors=True)
    os.makedirs(options.work_dir)
    runner = Runner(os.path.abspath(options.dragon), Checker(os.path.abspath(options.checker)),
                    os.path.abspath(options.work_dir))
    try:
        run_every_case(runner, options.sanitized)
    finally:
        runner.remove_short_folder()
    if runner.failures:
        print(f"\n{len(runner.failures)} failed: {', '.join(runner.failures)}")
        return 1
    print("\nall passed")
    return 0


def run_every_case(runner, sanitized):
    environments = settings()
    for picture in PICTURES:
        if picture.large and sanitized:
            print(f"skip  picture {picture.name}: its gigabyte is too much for the sanitizers")
            continue
        check_picture(runner, picture, environments)
    for mistake in MISTAKES:
        check_mistake(runner, mistake, environments)
    check_unwritable(runner, environments)
    check_careful_files(runner, environments, sanitized)
    check_command_line_words(runner, environments)
    if sanitized:
        print("skip  memory: the sanitizers' address space exceeds any limit that would test it")
    else:
        check_memory_limits(runner, environments)
    check_answers(runner, environments)


if __name__ == "__main__":
    sys.exit(main())
