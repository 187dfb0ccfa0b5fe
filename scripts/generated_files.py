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


def main(write, committed, argv=None, errors=()):
    """The command line of a generator whose `write(folder)` writes all its files below
    `folder`; `committed` is where they belong. `errors` are faults the generator found in
    what it made, reported either way. Returns the exit status."""
    argv = sys.argv[1:] if argv is None else argv
    script = os.path.relpath(os.path.abspath(sys.argv[0]), ROOT)
    program = os.path.splitext(os.path.basename(script))[0]
    errors = list(errors)
    if argv == ["--check"]:
        error = check(write, committed, script)
        if error:
            errors.insert(0, error)
    elif len(argv) > 1 or (argv and argv[0].startswith("-")):
        print("usage: %s [--check | OUTPUT_DIR]" % script, file=sys.stderr)
        return 2
    else:
        write(argv[0] if argv else committed)
    for e in errors:
        print("%s: %s" % (program, e), file=sys.stderr)
    return 1 if errors else 0
