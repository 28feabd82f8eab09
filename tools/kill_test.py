#!/usr/bin/env python3
"""Kill test: the persisted store survives SIGKILL at any moment.

Starts `quarrypop --headless --autoplay` again and again on one data folder, kills it with
SIGKILL at a random moment of each run, and after every kill reads the store (read-only, with
python's sqlite3) and checks that
  - it opens and passes SQLite's integrity check,
  - curr_level never went backwards and best_scores never went down,
  - every unlocked skin (shop_item_unlocked_*) stayed unlocked,
  - cupp_balls is within 0 .. --cup-max (the cup's capacity is 10, but a split arriving at a cup
    of 9 adds its balls before the cup is poured: 9 + the x5 plate = 14 is the most it holds),
  - each restarted run was still running when killed (it did not die of what the last kill left),
  - a store is missing, or has no table yet, only when the killed run's trace shows no write,
  - the levels rose by --min-levels at least (so the store kept curr_level through kills).
It prints every check and ends with a line "N passed, N failed" (exit status 1 on a failure).

  tools/kill_test.py --binary build/quarrypop --min-levels 5   # short: 10 kills, 5 levels
  tools/kill_test.py --binary build/quarrypop --long      # long: >= 50 kills over >= 30 levels
"""
import argparse
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
        return ok


def read_store(path):
    """The integrity check's answer and all keys and values of the store (None when its table was
    never committed), or raises sqlite3.Error."""
    con = sqlite3.connect("file:" + path + "?mode=ro", uri=True, timeout=5)
    try:
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        if con.execute("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'").fetchone() is None:
            return integrity, None
        rows = dict(con.execute("SELECT key, value FROM kv").fetchall())
    finally:
        con.close()
    return integrity, rows


def as_int(v, default=0):
    try:
        return int(v)
    except (TypeError, ValueError):
        return default


def traced_writes(trace_path):
    """How many store writes the run's trace shows (its lines are flushed one by one, each after
    the write it tells of, so every one of them was committed before the kill)."""
    count = 0
    try:
        with open(trace_path, errors="replace") as f:
            for line in f:
                count += '"ev":"store"' in line
    except OSError:
        pass
    return count


def run_once(binary, data_dir, seed, kill_after, log, preset=None):
    """One run killed after kill_after wall seconds; returns (still running when killed, exit code,
    store writes its trace shows)."""
    trace = os.path.join(data_dir, "trace.jsonl")
    args = [binary, "--headless", "--autoplay", "--data-dir", data_dir, "--seed", str(seed), "--seconds", "1000000",
            "--trace", trace]
    if preset:
        args += ["--preset", preset]
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    try:
        proc.wait(timeout=kill_after)
        killed = False
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        killed = True
    return killed, proc.returncode, traced_writes(trace)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=os.environ.get("QP_BINARY", "build/quarrypop"))
    ap.add_argument("--kills", type=int, default=10)
    ap.add_argument("--min-levels", type=int, default=0, help="keep killing until curr_level rose this much")
    ap.add_argument("--long", action="store_true", help="at least 50 kills over at least 30 levels")
    ap.add_argument("--seed", type=int, default=1, help="of the kill moments and the runs' seeds")
    ap.add_argument("--min-wait", type=float, default=0.05, help="earliest kill, wall seconds after start")
    ap.add_argument("--max-wait", type=float, default=3.0, help="latest kill, wall seconds after start")
    ap.add_argument("--cup-max", type=int, default=14)
    ap.add_argument("--max-runs", type=int, default=400, help="give up after this many runs")
    ap.add_argument("--data-dir", help="the data folder (default: a new temporary one)")
    opts = ap.parse_args()
    if opts.long:
        opts.kills = max(opts.kills, 50)
        opts.min_levels = max(opts.min_levels, 30)
    if not os.access(opts.binary, os.X_OK):
        print("kill_test: no program at " + opts.binary, file=sys.stderr)
        return 2

    rng = random.Random(opts.seed)
    checks = Checks()
    tmp = None
    data_dir = opts.data_dir
    if not data_dir:
        tmp = tempfile.TemporaryDirectory(prefix="qp-kill-")
        data_dir = tmp.name
    store = os.path.join(data_dir, "store.db")
    log_path = os.path.join(data_dir, "runs.log")
    # The first run starts with two skins unlocked, so there are unlocks to keep from the start
    # (the game's own unlocks come only with a gift box).
    preset = os.path.join(data_dir, "preset.json")
    with open(preset, "w") as f:
        f.write('{"shop_item_unlocked_2": 1, "shop_item_unlocked_5": 1}')
    print("kill test: %s on %s, %d kills, %d levels at least" % (opts.binary, data_dir, opts.kills, opts.min_levels))

    best_level, best_scores, unlocked = 0, 0, set()
    # A kill between the database file's creation and its first commit leaves a store without a
    # table; only allowed until a run has committed one. The preset goes with every run until then.
    seen_table = False
    first_level = None
    kills = runs = 0
    started = time.monotonic()
    with open(log_path, "ab") as log:
        while runs < opts.max_runs:
            climbed = best_level - (first_level or best_level)
            if kills >= opts.kills and climbed >= opts.min_levels:
                break
            runs += 1
            wait = rng.uniform(opts.min_wait, opts.max_wait)
            killed, code, writes = run_once(opts.binary, data_dir, rng.randrange(1, 1 << 30), wait, log,
                                            None if seen_table else preset)
            if killed:
                kills += 1
                print("kill %d after %.2f s:" % (kills, wait), flush=True)
            else:
                print("run %d ended by itself (exit %d) before %.2f s:" % (runs, code, wait), flush=True)
                checks.check(code == 0, "the run exited cleanly (exit status %d)" % code)
            if not os.path.exists(store):
                checks.check(writes == 0, "no store yet, and the trace shows %d writes before the kill" % writes)
                continue
            try:
                integrity, kv = read_store(store)
            except sqlite3.Error as e:
                checks.check(False, "the store opens read-only: %s" % e)
                continue
            checks.check(integrity == "ok", "the store opens and its integrity check says %s" % integrity)
            if kv is None:
                checks.check(not seen_table and writes == 0,
                             "no table yet after %.2f s: killed before the first commit (%d writes traced)" % (wait, writes))
                continue
            seen_table = True
            level = as_int(kv.get("curr_level"), 1)
            scores = as_int(kv.get("best_scores"), 0)
            cup = as_int(kv.get("cupp_balls"), 0)
            now_unlocked = {k for k, v in kv.items() if k.startswith("shop_item_unlocked_") and as_int(v) == 1}
            if first_level is None:
                first_level = level
            checks.check(level >= best_level, "curr_level %d (highest before %d)" % (level, best_level))
            checks.check(scores >= best_scores, "best_scores %d (highest before %d)" % (scores, best_scores))
            lost = sorted(unlocked - now_unlocked)
            checks.check(not lost, "%d unlocked skins kept%s" % (len(unlocked), (", lost " + ", ".join(lost)) if lost else ""))
            checks.check(0 <= cup <= opts.cup_max, "cupp_balls %d within 0..%d" % (cup, opts.cup_max))
            best_level = max(best_level, level)
            best_scores = max(best_scores, scores)
            unlocked |= now_unlocked

    climbed = best_level - (first_level or best_level)
    print("%d runs, %d kills, levels %s..%d (%d climbed), %.0f s" % (
        runs, kills, first_level, best_level, climbed, time.monotonic() - started))
    checks.check(kills >= opts.kills, "at least %d kills (%d)" % (opts.kills, kills))
    checks.check(climbed >= opts.min_levels, "at least %d levels climbed (%d)" % (opts.min_levels, climbed))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    if tmp:
        tmp.cleanup()
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
