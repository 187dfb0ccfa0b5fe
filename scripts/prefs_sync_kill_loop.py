#!/usr/bin/env python3
"""Kill the game at every sync point of a purchase, a win and a video reward, and check that
each one is stored whole or not at all.

For each scenario the game runs once to the end under strace, which counts the fdatasync calls
(the moments SQLite makes a commit durable) and gives the values the scenario leaves. Then, for
every N from 1 to that count, the game runs again from the same starting store and strace kills
it with SIGKILL at its Nth fdatasync (`-e inject=fdatasync:signal=KILL:when=N`). After each
kill the store must pass PRAGMA integrity_check and hold the scenario's keys either all as they
were before or all as the clean run left them: no free bus, no lost reward.

  purchase  5000 cash; the garage buys the red bus (500): cash, its owned flag, the selection.
  win       level index 2 won by the autopilot: the unlocked count, 300 cash, the stars.
  video     the third video of the 1000-cash offer: its counter, the cash, the wallet.

  python3 scripts/prefs_sync_kill_loop.py [--binary build/busduty] [--scenario NAME ...]
                                          [--win-scene FILE]
--win-scene plays the win on another Gameplay scene (the tests use the small fixture city).
Exit status 0 when every kill left a whole state, 1 when one did not, 77 when strace is missing
or may not trace here (the test is then skipped).
"""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SKIP = 77

# name: (stored before, input script lines, extra arguments, keys that must move together)
SCENARIOS = {
    "purchase": (
        {"kKEYTOTALCASH": 5000},
        ["2.5 click text=PLAY", "3.0 click text=>", "3.5 click text=BUY", "4.0 click text=YES"],
        ["--seconds", "6"],
        ["kKEYTOTALCASH", "kKEYUNLOCKEDVEHICAL1", "kKEYSELECTEDVEHICAL"],
    ),
    "win": (
        {"kKEYTOTALCASH": 1000, "kKEYMaxUnlockedLvl": 3},
        [],
        ["--level", "2", "--autopilot", "--seconds", "120"],
        ["kKEYTOTALCASH", "kKEYMaxUnlockedLvl", "2_Star_"],
    ),
    "video": (
        {"kKEYTOTALCASH": 5000, "first_time_198452": 10, "ppVids1": 1, "PlayerCash": 20},
        ["3.0 click text=MORE CASH", "3.5 click text=WATCH 1 VIDEOS"],
        ["--seconds", "7"],
        ["kKEYTOTALCASH", "ppVids1", "PlayerCash"],
    ),
}


def stored(db_path, keys):
    db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, isolation_level=None)
    try:
        rows = dict(db.execute("SELECT key, value FROM prefs").fetchall())
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()
    return {k: rows.get(k) for k in keys}, integrity


def fixture_assets(work, scene):
    """The game's assets with `scene` as the Gameplay scene: a folder of links."""
    assets = os.path.join(work, "assets")
    os.makedirs(os.path.join(assets, "scenes"))
    source = os.path.join(ROOT, "assets")
    for entry in os.listdir(source):
        if entry != "scenes":
            os.symlink(os.path.join(source, entry), os.path.join(assets, entry))
    for name in ("Splash.scene.json", "Menus.scene.json"):
        os.symlink(os.path.join(source, "scenes", name), os.path.join(assets, "scenes", name))
    os.symlink(os.path.abspath(scene), os.path.join(assets, "scenes", "Gameplay.scene.json"))
    return assets


class Scenario:
    def __init__(self, name, binary, work, env):
        self.name = name
        self.before, lines, self.args, self.keys = SCENARIOS[name]
        self.binary, self.env = binary, env
        self.dir = os.path.join(work, name)
        self.pristine = os.path.join(self.dir, "pristine")
        self.script = os.path.join(self.dir, "in.txt")
        os.makedirs(self.dir)
        with open(self.script, "w") as f:
            f.writelines(line + "\n" for line in lines)
        # A store the game made, holding the starting values (the first start's consent question
        # answered, so the menus open at once).
        subprocess.run([binary, "--headless", "--frames", "1", "--consent", "granted", "--data-dir", self.pristine], env=env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        db = sqlite3.connect(os.path.join(self.pristine, "prefs.db"), isolation_level=None)
        db.executemany("INSERT OR REPLACE INTO prefs (key, value) VALUES (?, ?)", self.before.items())
        db.close()

    def run(self, strace_args):
        """One run from the starting store; (strace's exit status, the keys, integrity)."""
        data = os.path.join(self.dir, "data")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(self.pristine, data)
        command = ["strace", "-f", "-qq", "-e", "trace=fdatasync", *strace_args, self.binary,
                   "--headless", "--ads-base-url", "http://127.0.0.1:1/", "--data-dir", data, *self.args]
        if os.path.getsize(self.script):
            command += ["--input", self.script]
        status = subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=120).returncode
        values, integrity = stored(os.path.join(data, "prefs.db"), self.keys)
        return status, values, integrity

    def check(self):
        trace = os.path.join(self.dir, "syncs.txt")
        status, after, integrity = self.run(["-o", trace])
        with open(trace) as f:
            syncs = sum(1 for line in f if "fdatasync(" in line)
        before = {k: self.before.get(k) for k in self.keys}
        if status != 0 or integrity != "ok" or after == before:
            print(f"{self.name}: the clean run ended with status {status}, integrity {integrity!r}, "
                  f"and left {after} (before: {before})")
            return False
        counts = {"before": 0, "after": 0}
        failures = 0
        for n in range(1, syncs + 1):
            status, values, integrity = self.run(["-o", "/dev/null", "-e", f"inject=fdatasync:signal=KILL:when={n}"])
            whole = "before" if values == before else "after" if values == after else None
            killed = status in (-9, 128 + 9)  # strace ends the way its tracee did
            if killed and whole and integrity == "ok":
                counts[whole] += 1
                continue
            failures += 1
            what = "killed" if killed else "not killed (the run differs from the clean one)"
            print(f"{self.name}: {what} at sync {n} of {syncs} (status {status}): {values}, integrity "
                  f"{integrity!r}; expected all of {before} or all of {after}")
        print(f"{self.name}: {syncs} sync points, each killed once: {counts['before']} left it undone, "
              f"{counts['after']} left it whole, {failures} left a part")
        return failures == 0


def strace_usable():
    if not shutil.which("strace"):
        print("strace is not installed (scripts/install-deps.sh installs it); skipped")
        return False
    probe = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        print(f"strace cannot trace here ({probe.stderr.strip()}); skipped")
        return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "busduty"))
    parser.add_argument("--scenario", action="append", choices=sorted(SCENARIOS))
    parser.add_argument("--win-scene", help="the Gameplay scene the win is played on")
    args = parser.parse_args()
    if not strace_usable():
        return SKIP
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print(f"{binary} is not an executable game; build it first")
        return 1
    work = tempfile.mkdtemp(prefix="prefs-sync-kill-loop-")
    try:
        ok = True
        for name in args.scenario or list(SCENARIOS):
            env = dict(os.environ)
            # A sanitizer build's leak check stops the process with ptrace, which strace holds.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            if name == "win" and args.win_scene:
                env["BUSDUTY_ASSETS_DIR"] = fixture_assets(os.path.join(work, "win-assets"), args.win_scene)
            ok = Scenario(name, binary, work, env).check() and ok
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
