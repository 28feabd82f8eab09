"""Tuning: the level records of a levels file searched for the pass rates a designer asks of one
skill, level by level, and written out as a proposal beside the original.

Each record the named levels use is moved along one path of towers from the easiest to the
hardest that the builder accepts, one field step at a time and starting from the designer's
own record: harder means more walls in the main sectors, then fewer wall-free rings at the top,
then more walls in the filler sectors; easier the other way round. So a record changes no more
fields than the target needs, and mostly only its main sectors' wall percentage. The pass rate
falls along the path (give or take chance), so the search is a noisy root-finding: a coarse
look over the path, then rounds closing in on the crossing with more attempts each, every
round and every candidate on fixed seeds of its own; the crossing is read off an S-curve
fitted to everything played near it.

Records are shared: levels 2 and 3 use one hand-made record, the relax record serves every
relax level and a loop record many looped levels. A record is tuned to the mean target of the
named levels that use it, and the page names the other levels it changes."""

import copy
import datetime
import json
import math
import os
import shutil
import sys
import tempfile
import time

from balancing import content, figures, play
from balancing.progress import Progress

# A record's fields when its JSON leaves them out (the game's own defaults).
DEFAULTS = {"length": 40, "startEmpty": 5, "fillMain": 10, "sectorFill": 50, "sectorLenMin": 6,
            "sectorLenMax": 20, "sectorLenRandom": 5}

# The search rounds after the first look: candidates this many path steps either side of the
# current crossing, each played this many times the first round's attempts; the crossing is
# read off an S-curve fitted to what was played, mostly within the last number of steps of it.
ROUNDS = ((8, 2, 40), (3, 4, 20), (1, 8, 12))
FINAL_WIDTH = 12
# The first look: the designer's record and these wall percentages of the main sectors.
FIRST_LOOK = (0, 33, 67, 100)
# Attempts of one game-process unit, so that one candidate spreads over several cores.
CHUNK = 6


def parse_tune(text):
    """SKILL:FILE -> (skill record, path); ValueError with the reason."""
    name, sep, path = text.partition(":")
    names = [s["name"] for s in figures.SKILLS]
    if not sep or not path:
        raise ValueError(f"'{text}' is not SKILL:FILE (a skill, one of {', '.join(names)}, and a target file)")
    for index, skill in enumerate(figures.SKILLS):
        if skill["name"] == name:
            return dict(skill, index=index), path
    raise ValueError(f"'{name}' is not a skill: one of {', '.join(names)}")


def read_targets(path):
    """The target file: a JSON object of level number -> wanted pass rate (0..1)."""
    doc = content.read_json_object(path, "target file")
    if not doc:
        raise content.InputError(f"{path}: the target file names no level")
    targets = {}
    for key, value in doc.items():
        if not key.isdigit() or int(key) < 1:
            raise content.InputError(f"{path}: \"{key}\" is not a level number (a whole number from 1)")
        if isinstance(value, bool) or not isinstance(value, (int, float)) or not 0 <= value <= 1:
            raise content.InputError(f"{path}: level {key}: {json.dumps(value)} is not a pass rate from 0 to 1")
        if int(key) in targets:
            raise content.InputError(f"{path}: level {int(key)} is named twice")
        targets[int(key)] = float(value)
    return targets


def buildable(record):
    """The record as the builder takes it: missing or non-integer fields at their defaults, then
    pulled into the ranges it accepts (the game logs the same repair)."""
    r = {}
    for f in content.FIELDS:
        v = record.get(f, DEFAULTS[f]) if isinstance(record, dict) else DEFAULTS[f]
        r[f] = v if isinstance(v, int) and not isinstance(v, bool) else DEFAULTS[f]
    longest = content.MAX_LENGTH + 1
    r["length"] = min(max(r["length"], 1), content.MAX_LENGTH)
    r["startEmpty"] = min(max(r["startEmpty"], 0), r["length"])
    for f in ("fillMain", "sectorFill"):
        r[f] = min(max(r[f], 0), 100)
    r["sectorLenMin"] = min(max(r["sectorLenMin"], 0), content.MAX_LENGTH)
    r["sectorLenMax"] = min(max(r["sectorLenMax"], 0), longest)
    r["sectorLenRandom"] = min(max(r["sectorLenRandom"], 0), longest)
    if r["sectorLenMax"] <= r["sectorLenMin"]:
        r["sectorLenMax"] = r["sectorLenMin"] + 1
    if not (r["sectorLenRandom"] >= 2 or (r["sectorLenMin"] >= 1 and r["sectorLenMax"] > r["sectorLenMin"])):
        r["sectorLenMin"], r["sectorLenMax"] = 1, max(r["sectorLenMax"], 2)
    return r


def difficulty_path(record):
    """Records from the easiest to the hardest, one field step apart, and the index of `record`.
    The length is left as the designer set it (looped levels have theirs rewritten anyway)."""
    easier, harder = [], []
    r = dict(record)
    for field, stop, step in (("sectorFill", 0, -1), ("fillMain", 0, -1), ("startEmpty", r["length"], 1)):
        while r[field] != stop:
            r[field] += step
            easier.append(dict(r))
    r = dict(record)
    for field, stop, step in (("sectorFill", 100, 1), ("startEmpty", 0, -1), ("fillMain", 100, 1)):
        while r[field] != stop:
            r[field] += step
            harder.append(dict(r))
    return easier[::-1] + [dict(record)] + harder, len(easier)


def falling_fit(observations):
    """Pool-adjacent-violators over {path index: [passes, attempts]}: blocks of (centre index,
    pass rate, attempts) whose rates do not rise along the path."""
    blocks = []
    for idx in sorted(observations):
        passes, n = observations[idx]
        if n == 0:
            continue
        blocks.append([passes, n, idx * n])
        while len(blocks) > 1 and blocks[-2][0] / blocks[-2][1] < blocks[-1][0] / blocks[-1][1]:
            p, n2, w = blocks.pop()
            blocks[-1][0] += p
            blocks[-1][1] += n2
            blocks[-1][2] += w
    return [(w / n, p / n, n) for p, n, w in blocks]


def logistic_fit(observations, centre, width):
    """A falling S-curve through {path index: [passes, attempts]}: logit(rate) = a + b (x - centre),
    fitted by weighted likelihood (observations `width` steps from `centre` count half) with a
    weak pull of b towards a gentle fall, so that a few attempts at one place still give a
    slope. Returns (a, b)."""
    prior_b, prior_sd, prior_a_sd = -0.05, 0.1, 4.0
    points = []
    for x, (passes, n) in observations.items():
        if n:
            w = 1.0 / (1.0 + ((x - centre) / width) ** 2)
            points.append((x - centre, passes * w, n * w))

    def log_posterior(a, b):
        total = -((b - prior_b) / prior_sd) ** 2 / 2 - (a / prior_a_sd) ** 2 / 2
        for dx, k, n in points:
            z = a + b * dx
            # log p = -log(1 + e^-z), log (1 - p) = -log(1 + e^z), kept finite for large |z|
            total -= k * (math.log1p(math.exp(-z)) if z > -30 else -z) + (n - k) * (math.log1p(math.exp(z)) if z < 30 else z)
        return total

    a, b = 0.0, prior_b
    best = log_posterior(a, b)
    for _ in range(100):
        ga, gb = -a / prior_a_sd ** 2, -(b - prior_b) / prior_sd ** 2
        haa, hab, hbb = -1 / prior_a_sd ** 2, 0.0, -1 / prior_sd ** 2
        for dx, k, n in points:
            p = 1 / (1 + math.exp(-min(max(a + b * dx, -30), 30)))
            ga += k - n * p
            gb += (k - n * p) * dx
            v = n * p * (1 - p)
            haa -= v
            hab -= v * dx
            hbb -= v * dx * dx
        det = haa * hbb - hab * hab
        da = (hbb * ga - hab * gb) / det
        db = (haa * gb - hab * ga) / det
        # Newton's step, halved until the fit improves (the priors keep the problem concave).
        step = 1.0
        while step > 1e-6:
            na, nb = a - step * da, b - step * db
            value = log_posterior(na, nb)
            if value >= best:
                break
            step /= 2
        else:
            break
        moved = abs(na - a) + abs(nb - b)
        a, b, best = na, nb, value
        if moved < 1e-9:
            break
    return a, b


def crossing(observations, target, centre=None, width=None):
    """Where the fitted pass rate crosses `target`: a path index (a real), or "easier" when even
    the easiest record played is too hard, "harder" when even the hardest is too easy.
    Without a centre the falling step fit of all observations answers; with one, the S-curve
    fitted around it (the step fit when that curve does not fall)."""
    if centre is not None:
        a, b = logistic_fit(observations, centre, width)
        t = min(max(target, 1e-3), 1 - 1e-3)
        played = sorted(observations)
        if b < -1e-6:
            x = centre + (math.log(t / (1 - t)) - a) / b
            # Past what was played the curve is only a guess: the step fit's answer stands.
            if played[0] <= x <= played[-1]:
                return x
    blocks = falling_fit(observations)
    for k, (centre, rate, _) in enumerate(blocks):
        if rate <= target:
            if k == 0:
                return centre if rate == target else "easier"
            c0, r0, _ = blocks[k - 1]
            return c0 + (r0 - target) / (r0 - rate) * (centre - c0)
    return "harder"


class Group:
    """One record of the levels file and the named levels that use it."""

    def __init__(self, key, record, levels, targets):
        self.key = key  # ("settings", k), ("settingsLoop", k) or ("relaxLevel", None)
        self.original = record
        self.levels = levels
        self.target = sum(targets[lv] for lv in levels) / len(levels)
        self.path, self.origin = difficulty_path(buildable(record))
        self.observations = {}
        self.candidates = []
        self.chosen = self.origin
        self.reach = None  # None, or "easier"/"harder" when the path's end still misses the target
        self.trail = []

    def record_at(self, idx):
        rec = dict(self.original) if isinstance(self.original, dict) else {}
        rec.update(self.path[idx])
        return rec

    def index_of_fill(self, fill):
        best = min(range(len(self.path)), key=lambda i: (abs(self.path[i]["sectorFill"] - fill), abs(i - self.origin)))
        return best

    def first_look(self):
        return sorted({self.origin, *(self.index_of_fill(f) for f in FIRST_LOOK)})

    def estimate(self, width):
        x = crossing(self.observations, self.target)
        return x if isinstance(x, str) else crossing(self.observations, self.target, x, width)

    def next_candidates(self, spread, width):
        x = self.estimate(width)
        played = sorted(self.observations)
        last = len(self.path) - 1
        if x == "harder":
            # Past the hardest played: the rest of the way to the hardest record, in three steps.
            start = played[-1]
            return sorted({start + max(1, round(k * (last - start) / 3)) for k in (1, 2, 3)} - {start}) or [last]
        if x == "easier":
            start = played[0]
            return sorted({start - max(1, round(k * start / 3)) for k in (1, 2, 3)} - {start}) or [0]
        centre = min(max(round(x), 0), last)
        return sorted({min(max(centre + d, 0), last) for d in (-spread, 0, spread)})

    def settle(self):
        x = self.estimate(FINAL_WIDTH)
        last = len(self.path) - 1
        if x == "harder":
            self.chosen, self.reach = last, "harder"
        elif x == "easier":
            self.chosen, self.reach = 0, "easier"
        else:
            self.chosen, self.reach = min(max(round(x), 0), last), None
        return self.chosen

    def changes(self):
        before = buildable(self.original)
        after = self.path[self.chosen]
        return [(f, before[f], after[f]) for f in content.FIELDS if before[f] != after[f]]


def record_key(levels, level):
    """Which record of the levels file the builder uses for `level`."""
    if content.is_relax(level):
        return ("relaxLevel", None)
    count = len(levels.settings)
    if 2 * count > level:
        return ("settings", (level // 2) % count)
    return ("settingsLoop", (level - 2 * count) % len(levels.loop))


def record_of(levels, key):
    member, k = key
    return levels.relax if member == "relaxLevel" else (levels.settings if member == "settings" else levels.loop)[k]


def other_users(levels, key, named):
    """In words, the levels not named that the record also builds ("" when none)."""
    member, k = key
    if member == "relaxLevel":
        others = [lv for lv in (6, 10, 20, 30) if lv not in named]
        return "every relax level (" + ", ".join(map(str, others)) + ", …)"
    if member == "settings":
        others = [lv for lv in (2 * k, 2 * k + 1) if lv >= 1 and lv not in named and record_key(levels, lv) == key]
        return ("level " + " and ".join(map(str, others))) if others else ""
    first = [lv for lv in range(2 * len(levels.settings), 2 * len(levels.settings) + 3 * len(levels.loop) + 10)
             if lv not in named and record_key(levels, lv) == key][:3]
    return "looped levels " + ", ".join(map(str, first)) + ", …"


def describe_key(key):
    member, k = key
    return "relaxLevel" if member == "relaxLevel" else f"{member}[{k}]"


def with_records(doc, groups, pick):
    """A copy of the levels document with each group's record replaced by pick(group)."""
    out = copy.deepcopy(doc)
    road = out["road"]
    for g in groups:
        member, k = g.key
        if member == "relaxLevel":
            road["relaxLevel"] = pick(g)
        else:
            road[member][k] = pick(g)
    return out


def _flat(v):
    scalar = lambda x: not isinstance(x, (dict, list))  # noqa: E731
    if isinstance(v, dict):
        return all(scalar(x) or (isinstance(x, list) and all(map(scalar, x))) for x in v.values())
    if isinstance(v, list):
        return all(map(scalar, v))
    return True


def format_levels(v, depth=0):
    """JSON laid out as content/levels.json is: one record a line."""
    if _flat(v):
        return json.dumps(v, separators=(", ", ": "), ensure_ascii=False)
    pad = "  " * (depth + 1)
    if isinstance(v, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {format_levels(x, depth + 1)}" for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * depth + "}"
    return "[\n" + ",\n".join(pad + format_levels(x, depth + 1) for x in v) + "\n" + "  " * depth + "]"


class Folders:
    """Content folders for the game, each the base content (--content, if any) with another
    levels document laid over it."""

    def __init__(self, builtin, overlay):
        self.builtin = builtin
        self.overlay = overlay
        self.root = tempfile.mkdtemp(prefix="qp-balance-tune-")
        self.open = []
        self.count = 0

    def make(self, doc):
        self.count += 1
        layer = os.path.join(self.root, f"layer{self.count}")
        os.mkdir(layer)
        if self.overlay:
            for name in os.listdir(self.overlay):
                if name != "levels.json":
                    os.symlink(os.path.abspath(os.path.join(self.overlay, name)), os.path.join(layer, name))
        with open(os.path.join(layer, "levels.json"), "w", encoding="utf-8") as f:
            f.write(format_levels(doc) + "\n")
        folder = content.ContentFolder(self.builtin, layer)
        self.open.append(folder)
        return folder.path

    def close(self):
        for f in self.open:
            f.close()
        shutil.rmtree(self.root, ignore_errors=True)


def unit_jobs(base, level, attempts, seed, content_path, tag, block=0):
    """Jobs of `attempts` attempts of one level, CHUNK a game process unit, on distinct seeds;
    another `block` plays other seeds again."""
    jobs = []
    for c in range(0, attempts, CHUNK):
        jobs.append(dict(base, level=level, attempts=min(CHUNK, attempts - c), seed=seed, content=content_path,
                         first_run=block * 100000 + c * 100, tag=tag))
    return jobs


def merge_units(units):
    """The chunks of one level as one unit (what figures.level_figures reads)."""
    first = units[0]
    return {"level": first["level"], "skill": first["skill"], "attempts": [a for u in units for a in u["attempts"]],
            "rings": next((u["rings"] for u in units if u["rings"] is not None), None),
            "parts": sum(u["parts"] for u in units), "walls": sum(u["walls"] for u in units),
            "error": next((u["error"] for u in units if u["error"]), None),
            "notes": sorted({n for u in units for n in u["notes"]}),
            "file_notes": sorted({n for u in units for n in u["file_notes"]})}


def _rate_text(f):
    return "–" if not f or f["pass_rate"] is None else f"{100 * f['pass_rate']:.0f} %"


def run(args, levels, levels_file, base_content, builtin, skill, targets, span):
    """The whole tuning run; returns the exit status."""
    lo, hi = span
    outside = sorted(lv for lv in targets if not lo <= lv <= hi)
    if outside:
        print(f"balance: {args.tune_file}: level {outside[0]} is outside --levels {lo}-{hi}", file=sys.stderr)
        return 2
    proposal_file = os.path.join(args.out, "levels.json")
    if os.path.exists(proposal_file) and os.path.samefile(proposal_file, levels_file):
        print(f"balance: --out {args.out} would overwrite the levels file being tuned; choose another folder", file=sys.stderr)
        return 2
    doc = content.read_json_object(levels_file, "levels file")
    by_key = {}
    for lv in sorted(targets):
        by_key.setdefault(record_key(levels, lv), []).append(lv)
    groups = [Group(key, record_of(levels, key), lvs, targets) for key, lvs in by_key.items()]
    base_job = {"binary": args.binary, "skill": skill, "remote": None}
    weight = {lv: content.expected_rings(levels, lv) + 40 for lv in range(lo, hi + 1)}
    n = args.tune_attempts
    planned = sum(weight[lv] * n * (len(g.first_look()) + sum(3 * mult for _, mult, _ in ROUNDS))
                  for g in groups for lv in g.levels) + 2 * args.attempts * sum(weight.values())
    progress = Progress(planned)
    folders = Folders(builtin, args.content)
    started = time.monotonic()
    try:
        rounds = [(None, 1, None)] + list(ROUNDS)
        for r, (spread, mult, width) in enumerate(rounds):
            stage = f"search round {r + 1} of {len(rounds)}"
            for g in groups:
                g.candidates = g.first_look() if spread is None else g.next_candidates(spread, width)
            jobs = []
            for c in range(max(len(g.candidates) for g in groups)):
                slot = folders.make(with_records(doc, groups, lambda g: g.record_at(g.candidates[min(c, len(g.candidates) - 1)])))
                for gi, g in enumerate(groups):
                    if c < len(g.candidates):
                        for lv in g.levels:
                            # Each candidate on seeds of its own: a round's candidates share no luck,
                            # so together they pin the crossing down as much as their attempts allow.
                            jobs += unit_jobs(base_job, lv, n * mult, args.seed + 1000 * (r + 1), slot,
                                              (gi, g.candidates[c]), block=c + 1)
            if spread is not None:
                progress.add_work(sum(weight[j["level"]] * j["attempts"] for j in jobs)
                                  - sum(weight[lv] * 3 * n * mult for g in groups for lv in g.levels))
            progress.set_stage(stage)
            results = play.play_all(jobs, args.jobs, lambda j: progress.step(weight[j["level"]] * j["attempts"], stage))
            this_round = {}
            for job, unit in zip(jobs, results):
                if unit["error"]:
                    progress.close()
                    print(f"balance: level {job['level']} cannot be played: {unit['error']}", file=sys.stderr)
                    return 1
                g = groups[job["tag"][0]]
                obs = g.observations.setdefault(job["tag"][1], [0, 0])
                passes = sum(1 for a in unit["attempts"] if a["passed"])
                obs[0] += passes
                obs[1] += len(unit["attempts"])
                mine = this_round.setdefault(job["tag"], [0, 0])
                mine[0] += passes
                mine[1] += len(unit["attempts"])
            for gi, g in enumerate(groups):
                g.trail.append({"round": r + 1, "tried": [{"step": idx - g.origin, "record": g.path[idx],
                                                           "passes": this_round[(gi, idx)][0],
                                                           "attempts": this_round[(gi, idx)][1]}
                                                          for idx in g.candidates]})
        for g in groups:
            g.settle()
        proposal = with_records(doc, groups, lambda g: g.original if g.chosen == g.origin else g.record_at(g.chosen))

        # The original and the proposal, measured alike on the seeds of --seed.
        numbers = list(range(lo, hi + 1))
        measured = {}
        for name, path in (("original", base_content), ("proposal", folders.make(proposal))):
            stage = f"measuring the {name}"
            progress.set_stage(stage)
            jobs = [j for lv in numbers for j in unit_jobs(base_job, lv, args.attempts, args.seed, path, lv)]
            jobs.sort(key=lambda j: -weight[j["level"]])
            results = play.play_all(jobs, args.jobs, lambda j: progress.step(weight[j["level"]] * j["attempts"], stage))
            for lv in numbers:
                chunks = [u for j, u in zip(jobs, results) if j["level"] == lv]
                measured[(name, lv)] = figures.level_figures(lv, levels.kind(lv), [merge_units(chunks)])
    except KeyboardInterrupt:
        print("\nbalance: interrupted, no proposal written", file=sys.stderr)
        return 130
    finally:
        folders.close()
    progress.close()
    wall = time.monotonic() - started
    return write(args, levels, levels_file, skill, targets, groups, proposal, measured, span, wall)


def shown_path(path):
    """A path as the page shows it: from the current folder when it lies below it (so that a
    page kept in the project names its files as the project does)."""
    rel = os.path.relpath(path)
    return path if rel.startswith("..") else rel


def write(args, levels, levels_file, skill, targets, groups, proposal, measured, span, wall):
    lo, hi = span
    levels_file = shown_path(levels_file)
    name = skill["name"]
    group_of = {lv: g for g in groups for lv in g.levels}
    rows = []
    for lv in range(lo, hi + 1):
        key = record_key(levels, lv)
        g = next((g for g in groups if g.key == key), None)
        orig, prop = measured[("original", lv)], measured[("proposal", lv)]
        fp = prop["skills"].get(name)
        target = targets.get(lv)
        row = {"level": lv, "kind": levels.kind(lv), "record": describe_key(key), "target": target,
               "original": orig, "proposal": prop, "tuned": lv in group_of,
               "changes": [{"field": f, "from": a, "to": b} for f, a, b in (g.changes() if g else [])],
               "reached": None}
        if target is not None and fp and fp["pass_rate"] is not None:
            row["reached"] = abs(fp["pass_rate"] - target) <= args.tolerance
            row["reach"] = group_of[lv].reach
        rows.append(row)
    shared = []
    for g in groups:
        others = other_users(levels, g.key, set(targets))
        if g.changes() and others:
            shared.append({"record": describe_key(g.key), "levels": g.levels, "also": others})
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "levels.json"), "w", encoding="utf-8") as f:
        f.write(format_levels(proposal) + "\n")
    reached = sum(1 for r in rows if r["reached"])
    named = sum(1 for r in rows if r["target"] is not None)
    doc = {"levels_file": levels_file, "targets_file": args.tune_file, "skill": skill, "attempts": args.attempts,
           "tune_attempts": args.tune_attempts, "seed": args.seed, "tolerance": args.tolerance,
           "seconds": round(wall, 1), "jobs": args.jobs, "levels": rows, "shared": shared,
           "search": [{"record": describe_key(g.key), "levels": g.levels, "target": g.target,
                       "chosen_step": g.chosen - g.origin, "reach": g.reach, "rounds": g.trail} for g in groups]}
    with open(os.path.join(args.out, "tune.json"), "w") as f:
        json.dump(doc, f, indent=1, sort_keys=True)
    meta = (f"Skill {name} ({skill['ms']} ± {skill['sd']} ms, misses {100 * skill['miss']:g} % of walls), levels {lo}-{hi}, "
            f"targets {args.tune_file}, levels file {levels_file}. The search played {args.tune_attempts} attempts a try "
            f"at first and up to {args.tune_attempts * ROUNDS[-1][1]} at the end, on seeds of its own; both columns "
            f"below are {args.attempts} attempts a level on seed {args.seed}. {reached} of {named} named levels within "
            f"±{100 * args.tolerance:g} points. Run in {wall:.0f} s with {args.jobs} processes on "
            f"{datetime.date.today().isoformat()}.")
    from balancing import report  # matplotlib loads only once there is something to draw
    page = os.path.join(args.out, "index.html")
    report.write_tune_page(page, shown_path(args.out), rows, name, meta, shared, doc)
    for r in rows:
        fo, fp = r["original"]["skills"].get(name), r["proposal"]["skills"].get(name)
        target = "–" if r["target"] is None else f"{100 * r['target']:.0f} %"
        change = ", ".join(f"{c['field']} {c['from']}→{c['to']}" for c in r["changes"]) if r["tuned"] else "left alone"
        print(f"balance: level {r['level']}: target {target}, original {_rate_text(fo)}, proposal {_rate_text(fp)} ({change})",
              file=sys.stderr)
    print(f"balance: wrote {page} and the proposal {os.path.join(args.out, 'levels.json')} "
          f"({reached} of {named} within ±{100 * args.tolerance:g} points, {wall:.0f} s)", file=sys.stderr)
    return 0
