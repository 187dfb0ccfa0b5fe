#!/usr/bin/env python3
"""kill -9 a writing game run at random moments and check the prefs store after each kill.

Each round starts build/busduty on the same data folder with a script that pays a rewarded
video every 3 seconds of game time (each one saves kKEYTOTALCASH, which only grows), watches
the store from outside while it runs (every value seen there was committed), sometimes holds
the store's write lock for a while (so the game keeps its changes in memory), and kills the
game with SIGKILL at a random moment. After each kill the store must pass
PRAGMA integrity_check and hold at least the last value seen committed (each round starts
from no cash).

  python3 scripts/prefs_kill_loop.py [--kills 50] [--binary build/busduty] [--seed N]
Exit status 0 when every round passed.
"""
import argparse
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time


def stored_cash(db_path):
    db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, isolation_level=None, timeout=5)
    try:
        row = db.execute("SELECT value FROM prefs WHERE key = 'kKEYTOTALCASH'").fetchone()
        return row[0] if row else 0
    finally:
        db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "busduty"))
    parser.add_argument("--seed", type=int, default=random.randrange(1 << 30))
    args = parser.parse_args()
    rng = random.Random(args.seed)

    work = tempfile.mkdtemp(prefix="prefs-kill-loop-")
    data = os.path.join(work, "data")
    db_path = os.path.join(data, "prefs.db")
    script = os.path.join(work, "in.txt")
    with open(script, "w") as f:
        f.write("0.5 click text=OK\n1 click text=PAUSE\n")
        f.writelines(f"{t} click text=WATCH VIDEO\n" for t in range(8, 3000, 3))
    subprocess.run([args.binary, "--headless", "--frames", "1", "--data-dir", data],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    failures = 0
    held_rounds = 0
    saved_in_rounds = 0
    for round_no in range(1, args.kills + 1):
        # Each round starts from no cash, so the values stay far from the int32 ceiling.
        db = sqlite3.connect(db_path, isolation_level=None)
        db.execute("DELETE FROM prefs WHERE key = 'kKEYTOTALCASH'")
        db.close()
        game = subprocess.Popen([args.binary, "--headless", "--level", "4", "--seconds", "3000",
                                 "--input", script, "--data-dir", data],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = [0]
        stop = threading.Event()

        def watch():
            while not stop.is_set():
                try:
                    seen[0] = max(seen[0], stored_cash(db_path))
                except sqlite3.Error:
                    pass
                time.sleep(0.002)

        watcher = threading.Thread(target=watch)
        watcher.start()
        time.sleep(rng.uniform(0.05, 0.6))
        lock = None
        if rng.random() < 0.5:
            held_rounds += 1
            lock = sqlite3.connect(db_path, isolation_level=None, timeout=5)
            lock.execute("BEGIN EXCLUSIVE")
            time.sleep(rng.uniform(0.0, 0.3))
            if rng.random() < 0.5:
                lock.execute("ROLLBACK")
                lock.close()
                lock = None
            time.sleep(rng.uniform(0.0, 0.2))
        game.send_signal(signal.SIGKILL)
        game.wait()
        stop.set()
        watcher.join()
        if lock:
            lock.execute("ROLLBACK")
            lock.close()

        db = sqlite3.connect(db_path, isolation_level=None)
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        db.close()
        cash = stored_cash(db_path)
        problems = []
        if integrity != "ok":
            problems.append(f"integrity_check says {integrity!r}")
        if cash < seen[0]:
            problems.append(f"cash {cash} is below the committed {seen[0]}")
        saved_in_rounds += cash > 0
        if problems:
            failures += 1
            print(f"kill {round_no}: " + "; ".join(problems))

    print(f"{args.kills} kills (seed {args.seed}), {held_rounds} with the store held by another process: "
          f"{failures} failed; {saved_in_rounds} rounds had saved cash before the kill")
    subprocess.run(["rm", "-rf", work])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
