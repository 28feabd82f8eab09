#!/usr/bin/env python3
"""The real game on a phone's worst disks: a data folder that fills up, one that is read-only, and
a store that belongs to another user. Each run must play on, tell the player once on the menu,
and lose nothing that was stored; what is reached on a full disk lands once space returns.

Needs root (a small tmpfs to fill, a second user to run as); without it, it says so and skips
(exit 77).
  tests/disk/disk_faults_test.py --binary build/release/quarrypop
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

NOTICE = "Progress can't be saved right now"
NOBODY = 65534


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, ok, what):
        print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
        self.failed += 0 if ok else 1
        return ok


def stored_level(data):
    path = os.path.join(data, "store.db")
    con = sqlite3.connect("file:" + path + "?immutable=1", uri=True)
    try:
        row = con.execute("SELECT value FROM kv WHERE key = 'curr_level'").fetchone()
    finally:
        con.close()
    return row[0] if row else None


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Run:
    """One headless autoplay run whose trace is read as it is written; `on_event` may act on the
    disk while the game plays."""

    def __init__(self, binary, data, seconds, seed, as_nobody=False, on_event=None):
        script = os.path.join(tempfile.mkdtemp(prefix="qp-disk-script-"), "s.jsonl")
        with open(script, "w") as f:
            # The menu as the player first sees it, then the built-in player takes over.
            f.write('{"at":0,"dump_ui":true}\n{"at":0.1,"autoplay":true}\n')
        os.chmod(os.path.dirname(script), 0o755)
        os.chmod(script, 0o644)
        args = [binary, "--headless", "--seconds", str(seconds), "--seed", str(seed),
                "--now", "2027-01-04T10:00:00", "--data-dir", data, "--script", script, "--trace", "-"]
        preexec = None
        if as_nobody:
            def preexec():
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                preexec_fn=preexec)
        self.levels_built, self.levels_stored, self.texts = [], [], []
        for line in proc.stdout:
            ev = json.loads(line)
            if ev["ev"] == "build":
                self.levels_built.append(ev["level"])
            elif ev["ev"] == "store" and ev["key"] == "curr_level":
                self.levels_stored.append(ev["value"])
            elif ev["ev"] == "ui_text":
                self.texts.append(ev["text"])
            if on_event:
                on_event(self, ev)
        self.stderr = proc.stderr.read()
        self.code = proc.wait()
        shutil.rmtree(os.path.dirname(script), ignore_errors=True)

    def store_lines(self):
        return [l for l in self.stderr.splitlines() if l.startswith("[store]")]


def fill(folder):
    """Writes a file until the disk takes no more; returns its path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    args = ap.parse_args()
    if os.geteuid() != 0:
        print("disk_faults: skipped: needs root (it mounts a small tmpfs and runs the game as another user)")
        return 77
    binary = os.path.abspath(args.binary)
    c = Checks()
    top = tempfile.mkdtemp(prefix="qp-disk-")
    os.chmod(top, 0o755)
    mnt = os.path.join(top, "mnt")
    os.mkdir(mnt)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=3m,mode=755", "tmpfs", mnt], check=True)
    try:
        data = os.path.join(mnt, "data")
        first = Run(binary, data, 40, 1)
        start_level = stored_level(data)
        c.check(first.code == 0 and start_level and start_level > 1,
                f"a first run on the small disk plays and stores level {start_level}")

        print("the disk is full from the launch on, and gets room back during play:")
        filler = fill(mnt)

        def free_space_after_a_win(run, ev):
            if ev["ev"] == "store" and ev["key"] == "curr_level" and len(run.levels_stored) == 2 and os.path.exists(filler):
                os.remove(filler)

        full = Run(binary, data, 240, 2, on_event=free_space_after_a_win)
        c.check(full.code == 0, f"it runs to the end (exit {full.code}) {full.stderr[-300:]}")
        c.check(full.levels_built[:1] == [start_level], f"it goes on from level {start_level}: {full.levels_built[:1]}")
        c.check(len(full.levels_stored) >= 3 and full.levels_stored == sorted(full.levels_stored)
                and full.levels_stored[0] == start_level + 1, f"play moves on: {full.levels_stored}")
        c.check(NOTICE in full.texts, "the menu says progress can't be saved")
        c.check(len([l for l in full.store_lines() if "warning" in l or "error" in l]) == 1,
                f"one log line: {full.store_lines()}")
        c.check(stored_level(data) == full.levels_stored[-1],
                f"what was reached is on the disk: {stored_level(data)} (reached {full.levels_stored[-1]})")

        print("a read-only data folder:")
        before = read_bytes(os.path.join(data, "store.db"))
        level = stored_level(data)
        subprocess.run(["mount", "-o", "remount,ro", mnt], check=True)
        ro = Run(binary, data, 150, 3)
        subprocess.run(["mount", "-o", "remount,rw", mnt], check=True)
        c.check(ro.code == 0, f"it runs (exit {ro.code}) {ro.stderr[-300:]}")
        c.check(ro.levels_built[:1] == [level] and len(ro.levels_stored) >= 1,
                f"from level {level} on, and play moves on: {ro.levels_built[:1]} {ro.levels_stored}")
        c.check(NOTICE in ro.texts, "the menu says progress can't be saved")
        c.check(read_bytes(os.path.join(data, "store.db")) == before, "the store is as it was")

        print("a read-only data folder with no store yet:")
        empty = os.path.join(mnt, "empty")
        os.mkdir(empty)
        subprocess.run(["mount", "-o", "remount,ro", mnt], check=True)
        fresh = Run(binary, empty, 30, 4)
        subprocess.run(["mount", "-o", "remount,rw", mnt], check=True)
        c.check(fresh.code == 0 and fresh.levels_built[:1] == [1], f"it starts at level 1 (exit {fresh.code})")
        c.check(NOTICE in fresh.texts, "the menu says progress can't be saved")

        print("another user's store (mode 600), the game run as nobody:")
        os.chmod(os.path.join(data, "store.db"), 0o600)
        before = read_bytes(os.path.join(data, "store.db"))
        other = Run(binary, data, 30, 5, as_nobody=True)
        c.check(other.code == 0, f"it runs (exit {other.code}) {other.stderr[-300:]}")
        c.check(other.levels_built[:1] == [1], "from memory, starting at level 1")
        c.check(NOTICE in other.texts, "the menu says progress can't be saved")
        named = [l for l in other.store_lines() if os.path.join(data, "store.db") in l and "ermission" in l]
        c.check(len(named) == 1, f"one log line names the file and the reason: {other.store_lines()}")
        c.check(read_bytes(os.path.join(data, "store.db")) == before, "the store is untouched")
        c.check(not any(n.startswith("store.db.corrupt") for n in os.listdir(data)), "nothing is set aside")
    finally:
        subprocess.run(["umount", "-l", mnt])
        shutil.rmtree(top, ignore_errors=True)
    print(f"{'all passed' if c.failed == 0 else str(c.failed) + ' failed'}")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
