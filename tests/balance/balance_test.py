#!/usr/bin/python3
"""tools/balance end to end on small fixtures: fixed seeds repeat the figures, a tower walled in
every part but one gap per walled ring is never passed, a tower without walls always is, failed
attempts end on the one ring that has walls, bad designer files stop the run with one line, and
a level the game cannot start is reported in its row; the intervals and the curve marks on
known counts; tuning two small levels to their targets, and bad target files.

  python3 tests/balance/balance_test.py --binary build/release/quarrypop"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOL = os.path.join(ROOT, "tools", "balance")
BINARY = os.path.join(ROOT, "build", "release", "quarrypop")


sys.path.insert(0, os.path.join(ROOT, "tools"))
from balancing import figures as balance_figures  # noqa: E402
from balancing import tune as balance_tune  # noqa: E402


def run_tool(*args, binary=None):
    out = tempfile.mkdtemp(prefix="qp-balance-test-")
    proc = subprocess.run([TOOL, "--out", out, "-j", "3", "--binary", binary or BINARY, *args],
                          capture_output=True, text=True, timeout=600)
    figures = None
    if proc.returncode == 0 and os.path.exists(os.path.join(out, "figures.json")):
        with open(os.path.join(out, "figures.json")) as f:
            figures = json.load(f)
    return proc, figures, out


def assert_stopped_with_one_line(test, proc, out, name, fault):
    """The run stopped before playing, with one line that names the file and its fault."""
    test.assertEqual(proc.returncode, 2)
    lines = proc.stderr.strip().splitlines()
    test.assertEqual(len(lines), 1, proc.stderr)
    test.assertIn(name, lines[0])
    test.assertIn(fault, lines[0])
    for written in ("index.html", "levels.json"):
        test.assertFalse(os.path.exists(os.path.join(out, written)))


def pass_rates(figures):
    return {(lv["level"], name): f["pass_rate"] for lv in figures["levels"] for name, f in lv["skills"].items()}


class Figures(unittest.TestCase):
    def test_same_content_and_seeds_give_the_same_figures(self):
        # Levels that are lost now and then: a run goes on to new towers of its level.
        first, a, _ = run_tool("--levels", "8-9", "--attempts", "6")
        second, b, out = run_tool("--levels", "8-9", "--attempts", "6")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(a["levels"], b["levels"])
        # Another seed plays other towers: the figures are the games', not constants.
        third, c, _ = run_tool("--levels", "8-9", "--attempts", "6", "--seed", "7")
        self.assertEqual(third.returncode, 0, third.stderr)
        self.assertNotEqual(a["levels"], c["levels"])
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("<svg", page)
        self.assertIn("Pass rate per level", page)
        for outside in ("<link", "src=", "url(http", "@import"):  # opens offline: nothing to fetch
            self.assertNotIn(outside, page)

    def test_failed_attempts_end_on_the_one_ring_with_walls(self):
        # one-ring: 8 rings, the top 7 without walls and the last walled all round but for one
        # gap, so an attempt can only fail there, after breaking the 7 rings above it.
        proc, figures, out = run_tool("--levels", "1-3", "--attempts", "8", "--content", os.path.join(HERE, "one-ring"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        failed = 0
        for lv in figures["levels"]:
            self.assertEqual(lv["rings"], 8)
            for name, f in lv["skills"].items():
                with self.subTest(level=lv["level"], skill=name):
                    ends = f["ends_by_ring"]
                    self.assertEqual(len(ends), 8)
                    self.assertEqual(sum(ends), f["attempts"] - f["passes"], ends)
                    self.assertEqual(ends[:7], [0] * 7)
                    failed += ends[7]
                    self.assertEqual(f["pass_ci"], balance_figures.wilson(f["passes"], f["attempts"]))
                    self.assertTrue(f["pass_ci"][0] <= f["pass_rate"] <= f["pass_ci"][1], f)
        self.assertGreater(failed, 0)  # the fixture does lose now and then
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("Where failed attempts end", page)
        self.assertIn("most on ring 7", page)

    def test_walled_and_open_towers_give_the_pass_rates_they_must(self):
        # walls: 200 rings of 10 parts at a wall percentage of 100 from the top: every ring that
        # takes its sector's pattern is walled but for the one gap the builder always leaves (and
        # most of them take it), so ring after ring wants a press and a release in time; open:
        # 40 rings, no wall.
        cases = [("walls", "1-2", [1, 2], 0.0, lambda share: share > 0.5),
                 ("open", "1-3", [1, 2, 3], 1.0, lambda share: share == 0)]
        for fixture, levels, numbers, rate, wall_share_ok in cases:
            with self.subTest(fixture=fixture):
                proc, figures, _ = run_tool("--levels", levels, "--attempts", "3", "--content", os.path.join(HERE, fixture))
                self.assertEqual(proc.returncode, 0, proc.stderr)
                # One row for each level asked for, each with the three skills' figures.
                self.assertEqual([lv["level"] for lv in figures["levels"]], numbers)
                rates = pass_rates(figures)
                self.assertEqual(sorted(rates), sorted((n, s["name"]) for n in numbers for s in figures["skills"]))
                self.assertEqual(len(figures["skills"]), 3)
                self.assertTrue(all(r == rate for r in rates.values()), rates)
                for lv in figures["levels"]:
                    self.assertTrue(wall_share_ok(lv["wall_share"]), lv["wall_share"])
                    if rate == 1.0:
                        # One press from top to finish: the ball catches fire on the way and
                        # scores two a ring from then on.
                        self.assertEqual(lv["rings"], 40)
                        self.assertGreater(lv["fire_share"], 0)
                        for f in lv["skills"].values():
                            self.assertEqual(f["mean_attempts"], 1)
                            self.assertGreater(f["score"], 40)


    def test_a_remote_override_reaches_the_first_attempt_too(self):
        # Level 3 of the built-in levels has walls; the override makes the whole tower wall-free.
        folder = tempfile.mkdtemp()
        remote = os.path.join(folder, "remote.json")
        with open(remote, "w") as f:
            json.dump({"z_3_lvl_start_empty": 200, "z_4_lvl_fill_main": 0}, f)
        proc, figures, _ = run_tool("--levels", "3-3", "--attempts", "2", "--remote", remote)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        (row,) = figures["levels"]
        self.assertEqual(row["wall_share"], 0)
        self.assertEqual(row["remote"], "lvl_start_empty=200")
        self.assertTrue(all(f["pass_rate"] == 1 for f in row["skills"].values()), row["skills"])


class Intervals(unittest.TestCase):
    def test_wilson_interval_of_known_counts(self):
        # 90 %: z = 1.645. Each bound is where the rate measured is z standard errors of that
        # bound away; 0 and all passes touch their end of 0..1.
        cases = [((5, 10), (0.2693, 0.7307)), ((0, 10), (0.0, 0.2129)), ((10, 10), (0.7871, 1.0)),
                 ((37, 40), (0.8265, 0.9696)), ((1, 1), (0.2699, 1.0))]
        for (passes, n), (lo, hi) in cases:
            with self.subTest(passes=passes, n=n):
                got = balance_figures.wilson(passes, n)
                self.assertAlmostEqual(got[0], lo, places=4)
                self.assertAlmostEqual(got[1], hi, places=4)
        self.assertIsNone(balance_figures.wilson(0, 0))


class CurveBreaks(unittest.TestCase):
    @staticmethod
    def levels(rates, relax=(), attempts=20):
        return [{"level": i + 1, "kind": "relax" if i + 1 in relax else "loop", "breaks": {}, "unsettled": {},
                 "skills": {"middle": {"pass_rate": r, "passes": r * attempts, "attempts": attempts}}}
                for i, r in enumerate(rates)]

    @staticmethod
    def marks(levels, key):
        return {lv["level"]: lv[key]["middle"]["direction"] for lv in levels if lv[key]}

    def test_a_spike_is_marked_and_a_smooth_curve_or_a_relax_level_is_not(self):
        cases = [
            ("smooth fall", [0.9, 0.85, 0.8, 0.75, 0.7, 0.65, 0.6, 0.55], (), {}),
            ("a hard spike", [0.9, 0.85, 0.8, 0.2, 0.75, 0.7, 0.65, 0.6], (), {4: "harder"}),
            ("an easy spike", [0.5, 0.45, 0.4, 0.95, 0.35, 0.3, 0.25, 0.2], (), {4: "easier"}),
            ("relax levels are meant to be easy", [0.5, 0.45, 0.4, 0.95, 0.35, 0.3, 0.25, 0.2], (4,), {}),
            ("noise within what 20 attempts explain", [0.6, 0.5, 0.65, 0.55, 0.6, 0.5, 0.6, 0.55], (), {}),
        ]
        for name, rates, relax, expected in cases:
            with self.subTest(name):
                marked = balance_figures.mark_breaks(self.levels(rates, relax), ["middle"])
                self.assertEqual(self.marks(marked, "breaks"), expected)

    def test_a_level_that_only_looks_off_names_the_attempts_that_settle_it(self):
        # 30 points under its neighbours in 10 attempts each: the bands still overlap.
        rates = [0.8, 0.8, 0.8, 0.5, 0.8, 0.8, 0.8]
        marked = balance_figures.mark_breaks(self.levels(rates, attempts=10), ["middle"])
        self.assertEqual(self.marks(marked, "breaks"), {})
        self.assertEqual(self.marks(marked, "unsettled"), {4: "harder"})
        settle = marked[3]["unsettled"]["middle"]["settle_attempts"]
        self.assertGreater(settle, 10)
        # The same rates at that many attempts break the curve, one attempt fewer do not.
        at = balance_figures.mark_breaks(self.levels(rates, attempts=settle), ["middle"])
        self.assertEqual(self.marks(at, "breaks"), {4: "harder"})
        self.assertLessEqual(at[3]["breaks"]["middle"]["settle_attempts"], settle)
        short = balance_figures.mark_breaks(self.levels(rates, attempts=settle - 1), ["middle"])
        self.assertEqual(self.marks(short, "breaks"), {})
        # A level on the trend has nothing to settle.
        self.assertIsNone(balance_figures.attempts_to_settle(0.8, 0.8, 6))


class BadInput(unittest.TestCase):
    def test_unreadable_files_stop_with_one_line_naming_them(self):
        folder = tempfile.mkdtemp()
        def write(name, text):
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(text)
            return path
        not_json = write("broken.json", '{"z_3_lvl_fill_main": 10,\n')
        a_list = write("list.json", "[1, 2]")
        levels_dir = os.path.join(folder, "levels")
        os.mkdir(levels_dir)
        with open(os.path.join(levels_dir, "levels.json"), "w") as f:
            f.write('{"levels": []}')
        cases = [
            (["--remote", os.path.join(folder, "missing.json")], "missing.json", "cannot read"),
            (["--remote", not_json], "broken.json", "not JSON"),
            (["--remote", a_list], "list.json", "not a JSON object"),
            (["--content", levels_dir], "levels.json", "no \"road\" object"),
            (["--content", os.path.join(folder, "nowhere")], "nowhere", "does not exist"),
        ]
        for args, name, fault in cases:
            with self.subTest(args=args):
                proc, _, out = run_tool("--levels", "1-1", "--attempts", "1", *args)
                assert_stopped_with_one_line(self, proc, out, name, fault)

    def test_a_level_that_cannot_be_built_is_reported_and_the_rest_goes_on(self):
        # A stand-in for quarrypop that fails on level 2 the way a broken level would.
        folder = tempfile.mkdtemp()
        fake = os.path.join(folder, "quarrypop")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\n"
                    "for a; do case \"$prev\" in --preset) preset=$a;; esac; prev=$a; done\n"
                    "if grep -q '\"curr_level\": 2}' \"$preset\"; then echo 'quarrypop: level 2 broke' >&2; exit 3; fi\n"
                    f"exec {BINARY} \"$@\"\n")
        os.chmod(fake, 0o755)
        proc, figures, out = run_tool("--levels", "1-3", "--attempts", "2", "--content", os.path.join(HERE, "open"), binary=fake)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        rows = {lv["level"]: lv for lv in figures["levels"]}
        self.assertIn("level 2 broke", rows[2]["error"])
        self.assertEqual(rows[2]["skills"], {})
        for level in (1, 3):
            self.assertIsNone(rows[level]["error"])
            self.assertEqual(len(rows[level]["skills"]), 3)
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            self.assertIn("cannot be built", f.read())


def write_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class Tuning(unittest.TestCase):
    FIXTURE = os.path.join(HERE, "tune")

    def test_two_small_levels_reach_their_targets(self):
        # tune: level 1's record walls its main sectors at 90 % (far too hard for 90 %), levels
        # 2-3's at 10 % (far too easy for 50 %): one search has to go down, the other up.
        with open(os.path.join(self.FIXTURE, "levels.json"), encoding="utf-8") as f:
            shipped = f.read()
        targets = write_file(tempfile.mkdtemp(), "targets.json", '{"1": 0.9, "2": 0.5}')
        proc, _, out = run_tool("--tune", f"middle:{targets}", "--content", self.FIXTURE, "--tune-attempts", "2",
                                "--attempts", "20", "--tolerance", "20")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(out, "tune.json")) as f:
            result = json.load(f)
        rows = {r["level"]: r for r in result["levels"]}
        self.assertEqual(sorted(rows), [1, 2])
        for level, target in ((1, 0.9), (2, 0.5)):
            with self.subTest(level=level):
                before = rows[level]["original"]["skills"]["middle"]["pass_rate"]
                rate = rows[level]["proposal"]["skills"]["middle"]["pass_rate"]
                self.assertGreater(abs(before - target), 0.2, rows[level])
                self.assertLessEqual(abs(rate - target), 0.2, rows[level])
                self.assertTrue(rows[level]["reached"])
        fills = {r["level"]: {c["field"]: (c["from"], c["to"]) for c in r["changes"]}["sectorFill"] for r in rows.values()}
        self.assertLess(fills[1][1], fills[1][0])
        self.assertGreater(fills[2][1], fills[2][0])
        # The proposal is a levels file the game reads as it stands: the records tuned changed,
        # the others and the rest of the document as they were; the fixture itself untouched.
        with open(os.path.join(out, "levels.json"), encoding="utf-8") as f:
            proposal = json.load(f)
        original = json.loads(shipped)
        self.assertEqual(proposal["road"]["settingsLoop"], original["road"]["settingsLoop"])
        self.assertEqual(proposal["road"]["relaxLevel"], original["road"]["relaxLevel"])
        for k in (0, 1):
            self.assertEqual(balance_tune.buildable(proposal["road"]["settings"][k]), proposal["road"]["settings"][k])
            self.assertNotEqual(proposal["road"]["settings"][k], original["road"]["settings"][k])
        with open(os.path.join(self.FIXTURE, "levels.json"), encoding="utf-8") as f:
            self.assertEqual(f.read(), shipped)
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("Tuned proposal", page)
        self.assertIn("also builds", page)  # levels 2 and 3 share a record: the page says so

    def test_bad_target_files_stop_with_one_line_naming_the_fault(self):
        folder = tempfile.mkdtemp()
        cases = [
            ("missing.json", None, "cannot read"),
            ("broken.json", '{"1": 0.9,', "not JSON"),
            ("list.json", "[0.9, 0.8]", "not a JSON object"),
            ("empty.json", "{}", "names no level"),
            ("name.json", '{"first": 0.9}', '"first" is not a level number'),
            ("zero.json", '{"0": 0.9}', '"0" is not a level number'),
            ("percent.json", '{"3": 95}', "level 3: 95 is not a pass rate from 0 to 1"),
            ("text.json", '{"3": "0.9"}', 'level 3: "0.9" is not a pass rate'),
            ("flag.json", '{"3": true}', "level 3: true is not a pass rate"),
            ("twice.json", '{"3": 0.9, "03": 0.8}', "level 3 is named twice"),
            ("outside.json", '{"2": 0.9, "50": 0.5}', "level 50 is outside --levels 1-3"),
        ]
        for name, text, fault in cases:
            with self.subTest(name):
                path = os.path.join(folder, name) if text is None else write_file(folder, name, text)
                proc, _, out = run_tool("--tune", f"middle:{path}", "--levels", "1-3", "--content", self.FIXTURE)
                assert_stopped_with_one_line(self, proc, out, name, fault)
        # A skill the player does not have is the option's fault, named as such.
        proc, _, _ = run_tool("--tune", f"nimble:{os.path.join(folder, 'empty.json')}")
        self.assertEqual(proc.returncode, 2)
        self.assertIn("'nimble' is not a skill: one of novice, middle, expert", proc.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=BINARY)
    known, rest = parser.parse_known_args()
    BINARY = os.path.abspath(known.binary)
    unittest.main(argv=[sys.argv[0], *rest])
