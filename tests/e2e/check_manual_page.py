#!/usr/bin/env python3
"""The manual page as the build makes it: man reads it without a warning (as lintian asks), and
so does mandoc's lint (a date that it can read, no source line over 80 bytes), it has a synopsis,
options and exit statuses, and it gives every line of the program's --help, word for word, so
that the two cannot say different things. Its compressed copy, which the package installs, is the
same page.

    check_manual_page.py --dragon BUILD/dragon --page BUILD/packaging/dragon.1

Only the Python standard library is used, with man (man-db) and mandoc.
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys


def words(text):
    """The text as a line of words: blanks and line breaks alike, no case, and no comma, stop,
    colon or semicolon after a word, where the page's layout may differ from the help's."""
    return " ".join(word.rstrip(",.:;") for word in text.lower().split())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dragon", required=True)
    parser.add_argument("--page", required=True)
    options = parser.parse_args()
    for command, package in (("man", "man-db"), ("mandoc", "mandoc")):
        if shutil.which(command) is None:
            sys.exit(f"MANUAL PAGE CHECK FAILED: {command} is not installed (Debian: {package})")
    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            failures.append(what)

    environment = dict(os.environ, MANWIDTH="2000", LC_ALL="C.UTF-8")
    # As lintian reads a page.
    warned = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                             options.page], capture_output=True, text=True, env=environment)
    check(warned.returncode == 0 and warned.stderr == "",
          f"man reads the page without a warning: {warned.stderr.strip()!r}")
    # mandoc's every message, down to matters of style.
    linted = subprocess.run(["mandoc", "-T", "lint", "-W", "style", options.page],
                            capture_output=True, text=True, env=environment)
    said = (linted.stdout + linted.stderr).strip()
    check(linted.returncode == 0 and said == "", f"mandoc -T lint finds nothing: {said!r}")

    shown = subprocess.run(["man", "-E", "UTF-8", "--no-hyphenation", "--no-justification", "-l",
                            options.page], capture_output=True, text=True, env=environment)
    check(shown.returncode == 0, f"man shows the page: {shown.stderr.strip()!r}")
    page = " " + words(shown.stdout) + " "
    for section in ("SYNOPSIS", "OPTIONS", "EXIT STATUS"):
        check(f"\n{section}\n" in shown.stdout, f"the page has the section {section}")

    help_text = subprocess.run([options.dragon, "--help"], capture_output=True, text=True)
    check(help_text.returncode == 0 and help_text.stdout != "", "dragon --help answers")
    lines = [line for line in help_text.stdout.splitlines()
             if line.strip() not in ("", "Usage:")]
    missing = [line.strip() for line in lines if " " + words(line) + " " not in page]
    check(not missing, f"the page gives all {len(lines)} lines of --help; missing: {missing}")

    with open(options.page, "rb") as plain, gzip.open(options.page + ".gz", "rb") as packed:
        check(plain.read() == packed.read(), "the compressed page is the same page")

    if failures:
        print(f"\n{len(failures)} failed")
        return 1
    print("\nall passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
