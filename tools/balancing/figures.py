"""From the attempts played to the figures of the report: per level and skill the pass rate,
the mean attempts to pass, the time to finish and the score; per level the rings, the share of
wall parts and the share of play in fire mode; and the levels that break the difficulty curve."""

import math
import statistics

# The three players of the report: reaction time mean and spread (ms) and the share of walls
# on the way that they do not see.
SKILLS = (
    {"name": "novice", "ms": 240, "sd": 60, "miss": 0.02},
    {"name": "middle", "ms": 180, "sd": 40, "miss": 0.008},
    {"name": "expert", "ms": 140, "sd": 25, "miss": 0.002},
)

# A level breaks the curve when its pass rate is this far from its neighbours' (and further
# than chance explains for the attempts played).
BREAK_POINTS = 0.2
BREAK_SIGMAS = 2.5
NEIGHBOURS = 3


def _mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def skill_figures(attempts):
    n = len(attempts)
    passes = sum(1 for a in attempts if a["passed"])
    # Each attempt is a new tower of the level: a player needs attempts / passes tries a pass
    # on average (none when nothing passed).
    return {
        "attempts": n,
        "passes": passes,
        "pass_rate": passes / n if n else None,
        "mean_attempts": n / passes if passes else None,
        "time_to_finish": _mean([a["seconds"] for a in attempts if a["passed"]]),
        "score": _mean([a["score"] for a in attempts]),
        "gave_up": sum(1 for a in attempts if a.get("gave_up")),
    }


def level_figures(level, kind, units):
    """units: the UnitResult-like dicts of one level, one per skill."""
    rings = next((u["rings"] for u in units if u["rings"] is not None), None)
    parts = sum(u["parts"] for u in units)
    walls = sum(u["walls"] for u in units)
    played = [a for u in units for a in u["attempts"]]
    seconds = sum(a["seconds"] for a in played)
    fire = sum(a["fire_seconds"] for a in played)
    errors = sorted({u["error"] for u in units if u["error"]})
    notes = sorted({n for u in units for n in u["notes"]})
    return {
        "level": level,
        "kind": kind,
        "rings": rings,
        "wall_share": walls / parts if parts else None,
        "fire_share": fire / seconds if seconds > 0 else None,
        "error": "; ".join(errors) if errors else None,
        "notes": notes,
        "skills": {u["skill"]: skill_figures(u["attempts"]) for u in units if not u["error"]},
        "breaks": {},
    }


def mark_breaks(levels, skill_names):
    """Marks, per skill, the levels whose pass rate leaves the trend of their neighbours.
    Relax levels are meant to be easier and are left out of the trend and of the marks."""
    for name in skill_names:
        series = [(i, lv) for i, lv in enumerate(levels)
                  if lv["kind"] != "relax" and name in lv["skills"] and lv["skills"][name]["pass_rate"] is not None]
        for k, (_, lv) in enumerate(series):
            around = [s[1]["skills"][name]["pass_rate"] for s in series[max(0, k - NEIGHBOURS):k] + series[k + 1:k + 1 + NEIGHBOURS]]
            if len(around) < 2:
                continue
            trend = statistics.median(around)
            fig = lv["skills"][name]
            spread = math.sqrt(min(max(trend, 0.05), 0.95) * (1 - min(max(trend, 0.05), 0.95)) / max(fig["attempts"], 1))
            off = fig["pass_rate"] - trend
            if abs(off) >= BREAK_POINTS and abs(off) >= BREAK_SIGMAS * spread:
                lv["breaks"][name] = {"trend": trend, "direction": "harder" if off < 0 else "easier"}
    return levels
