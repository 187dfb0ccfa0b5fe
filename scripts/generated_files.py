"""What the generators of committed files share (scripts/models/*.py, make_clips.py,
make_ui_art.py, make_promo_art.py, content/make_gameplay.py): each writes its files below one
folder, and `--check` writes them into a temporary folder instead and compares them byte for
byte with the committed ones, so a ctest fails when a generator was changed and not run, or
its output was edited by hand.

    python3 scripts/<generator>.py               rewrite the committed files
    python3 scripts/<generator>.py OUTPUT_DIR    write them below OUTPUT_DIR instead
    python3 scripts/<generator>.py --check       exit 1 naming the first file that differs

Standard library only."""

import filecmp
import os
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def differing(fresh, committed):
    """The files written below `fresh` (relative paths, sorted) that are missing below
    `committed` or differ from the file there."""
    out = []
    for folder, _, names in os.walk(fresh):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), fresh)
            mine = os.path.join(committed, rel)
            if not os.path.isfile(mine) or not filecmp.cmp(os.path.join(fresh, rel), mine, shallow=False):
                out.append(rel)
    return sorted(out)


def check(write, committed, program):
    """Runs `write(folder)` into a temporary folder; an error naming the first file that is not
    as committed, or None."""
    with tempfile.TemporaryDirectory(prefix="busduty-generated-") as tmp:
        write(tmp)
        bad = differing(tmp, committed)
    if not bad:
        return None
    first = os.path.relpath(os.path.join(committed, bad[0]), ROOT)
    more = " (and %d more)" % (len(bad) - 1) if len(bad) > 1 else ""
    return "%s%s differs from what %s writes: run it and commit the result" % (first, more, program)


def main(write, committed, argv=None):
    """The command line of a generator whose `write(folder)` writes all its files below
    `folder`; `committed` is where they belong. Returns the exit status."""
    argv = sys.argv[1:] if argv is None else argv
    program = os.path.basename(sys.argv[0])
    if argv == ["--check"]:
        error = check(write, committed, program)
        if error:
            print("%s: %s" % (program, error), file=sys.stderr)
            return 1
        return 0
    if len(argv) > 1 or (argv and argv[0].startswith("-")):
        print("usage: %s [--check | OUTPUT_DIR]" % program, file=sys.stderr)
        return 2
    write(argv[0] if argv else committed)
    return 0
