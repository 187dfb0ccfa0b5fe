"""The generators' --check fails, naming the file, when a committed file is not what a fresh run
writes: one byte changed, a file missing, several files off (the first is named)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generated_files  # noqa: E402

FILES = {"a.bin": b"\x00\x01\x02", os.path.join("sub", "b.txt"): b"text\n", os.path.join("sub", "c.txt"): b"more\n"}


def write(out):
    for rel, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(out, rel)), exist_ok=True)
        with open(os.path.join(out, rel), "wb") as f:
            f.write(data)


class Check(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("as written", {}, None),
            ("one byte changed", {"a.bin": b"\x00\x01\x03"}, "a.bin differs"),
            ("a file missing", {os.path.join("sub", "c.txt"): None}, os.path.join("sub", "c.txt") + " differs"),
            ("two files off", {os.path.join("sub", "b.txt"): b"Text\n", os.path.join("sub", "c.txt"): b""},
             os.path.join("sub", "b.txt") + " (and 1 more) differs"),
            ("a file of its own beside them", {"notes.txt": b"hand-made\n"}, None),
        ]
        for name, edits, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as committed:
                write(committed)
                for rel, data in edits.items():
                    path = os.path.join(committed, rel)
                    if data is None:
                        os.remove(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(data)
                error = generated_files.check(write, committed, "make_x.py")
                if expected is None:
                    self.assertIsNone(error)
                else:
                    self.assertIsNotNone(error)
                    self.assertIn(expected, error)
                    self.assertIn("make_x.py", error)


if __name__ == "__main__":
    unittest.main()
