#!/usr/bin/env python3
"""Memory growth benchmark: does the game hold more the longer it plays?

Runs `quarrypop --headless --autoplay` from one level and seed for a short and a long length of
game time (each in its own fresh data folder, the lengths side by side so both see the same
machine), reads each run's peak resident memory from the kernel (wait4's ru_maxrss) and prints
both peaks and their difference. With --runs N each length runs N times and the medians are
compared. The last line is one JSON object of the figures.

  tools/memory_growth.py --binary build/release/quarrypop                   # 600 s against 7200 s
  tools/memory_growth.py --binary build/release/quarrypop --long 3600 --runs 3
  tools/memory_growth.py --binary ... --massif DIR   # also one valgrind massif profile per length

The page's own figure (WebAssembly memory after 10 and 30 minutes of play) is
web/e2e/memory_bench.js.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def start(binary, level, seed, seconds, data_dir, wrapper=()):
    preset = os.path.join(data_dir, "preset.json")
    with open(preset, "w") as f:
        json.dump({"cons": 1, "curr_level": level}, f)
    cmd = list(wrapper) + [binary, "--headless", "--autoplay", "--preset", preset, "--seed", str(seed),
                           "--seconds", str(seconds), "--stats", "--data-dir", os.path.join(data_dir, "data")]
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)


def finish(proc):
    """(peak resident KiB, the run's --stats object) once the process has ended."""
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    out = proc.stdout.read()
    proc.stdout.close()
    if proc.returncode != 0:
        sys.exit(f"memory_growth: a run failed with status {proc.returncode}")
    stats = json.loads(out.strip().splitlines()[-1])
    return usage.ru_maxrss, stats


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default="build/release/quarrypop")
    ap.add_argument("--level", type=int, default=100, help="level the runs start from (default 100)")
    ap.add_argument("--seed", type=int, default=3)
    ap.add_argument("--short", type=float, default=600, help="game seconds of the short run")
    ap.add_argument("--long", type=float, default=7200, help="game seconds of the long run")
    ap.add_argument("--runs", type=int, default=1, help="runs of each length (medians compared)")
    ap.add_argument("--target-mb", type=float, default=1.0, help="the most the long peak may exceed the short one")
    ap.add_argument("--massif", metavar="DIR", help="also profile one run of each length with valgrind massif")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)

    peaks = {args.short: [], args.long: []}
    objects = {args.short: [], args.long: []}
    began = time.time()
    with tempfile.TemporaryDirectory(prefix="qp-memory-") as tmp:
        for run in range(args.runs):
            procs = {}
            for seconds in (args.short, args.long):
                folder = os.path.join(tmp, f"{run}-{seconds:g}")
                os.makedirs(folder)
                procs[seconds] = start(binary, args.level, args.seed, seconds, folder)
            for seconds, proc in procs.items():
                kib, stats = finish(proc)
                peaks[seconds].append(kib)
                objects[seconds].append(stats.get("peak_objects", 0))
                print(f"run {run + 1}: {seconds:g} s of play from level {args.level}: peak {kib / 1024:.1f} MiB "
                      f"({kib} KiB), peak objects {stats.get('peak_objects')}, {stats.get('wall_seconds', 0):.0f} s wall",
                      flush=True)
        if args.massif:
            os.makedirs(args.massif, exist_ok=True)
            for seconds in (args.short, args.long):
                folder = os.path.join(tmp, f"massif-{seconds:g}")
                os.makedirs(folder)
                out = os.path.join(os.path.abspath(args.massif), f"massif.{seconds:g}.out")
                finish(start(binary, args.level, args.seed, seconds, folder,
                             ("valgrind", "--tool=massif", "--pages-as-heap=no", f"--massif-out-file={out}")))
                print(f"massif profile of {seconds:g} s: {out} (ms_print {out})", flush=True)

    short_kib = statistics.median(peaks[args.short])
    long_kib = statistics.median(peaks[args.long])
    diff_mib = (long_kib - short_kib) / 1024
    print(f"peak after {args.short:g} s: {short_kib / 1024:.2f} MiB; after {args.long:g} s: {long_kib / 1024:.2f} MiB; "
          f"difference {diff_mib:+.2f} MiB (target within {args.target_mb:g}) "
          f"{'met' if diff_mib <= args.target_mb else 'NOT met'}; {time.time() - began:.0f} s")
    print(json.dumps({
        "level": args.level, "seed": args.seed, "runs": args.runs,
        "short_seconds": args.short, "long_seconds": args.long,
        "short_peak_kib": short_kib, "long_peak_kib": long_kib, "difference_kib": long_kib - short_kib,
        "short_peak_objects": statistics.median(objects[args.short]),
        "long_peak_objects": statistics.median(objects[args.long]),
        "target_met": diff_mib <= args.target_mb,
    }))


if __name__ == "__main__":
    main()
