"""From the attempts played to the figures of the report: per level and skill the pass rate with
its 90 % interval, the mean attempts to pass, the time to finish, the score and the rings where
failed attempts ended; per level the rings, the share of wall parts and the share of play in
fire mode; and the levels that break the difficulty curve."""

import math
import statistics

# The three players of the report: reaction time mean and spread (ms) and the share of walls
# on the way that they do not see.
SKILLS = (
    {"name": "novice", "ms": 240, "sd": 60, "miss": 0.02},
    {"name": "middle", "ms": 180, "sd": 40, "miss": 0.008},
    {"name": "expert", "ms": 140, "sd": 25, "miss": 0.002},
)

# Pass rates come with a 90 % interval (Wilson's, which stays inside 0..1 and is honest at 0 and
# all passes, where the normal one collapses to a point).
Z90 = 1.6448536269514722
# A level breaks the curve when its interval and the band of its neighbours' trend (the median
# of up to NEIGHBOURS levels on either side) do not overlap. One whose pass rate sits LOOKS_OFF
# or more from the trend while the bands still overlap is listed as not settled, with the
# attempts that would tell.
LOOKS_OFF = 0.2
NEIGHBOURS = 3
# A median of k rates is about as sure as a mean of k * 2/pi of them.
MEDIAN_EFFICIENCY = 2 / math.pi
MAX_SETTLE_ATTEMPTS = 5000


def wilson(passes, n, z=Z90):
    """The interval [lo, hi] of a pass rate of `passes` in `n` attempts (None without attempts)."""
    if n <= 0:
        return None
    p = passes / n
    z2 = z * z
    centre = (p + z2 / (2 * n)) / (1 + z2 / n)
    half = z / (1 + z2 / n) * math.sqrt(p * (1 - p) / n + z2 / (4 * n * n))
    # At 0 and n passes the interval touches its end exactly; rounding must not leave it short.
    return [0.0 if passes == 0 else max(0.0, centre - half), 1.0 if passes == n else min(1.0, centre + half)]


def _mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def ends_by_ring(attempts, rings):
    """How many failed attempts ended at each ring, by index from the top: the rings an attempt
    broke before it ended (a ring breaks only when every ring above it has)."""
    counts = [0] * (rings or 0)
    for a in attempts:
        # No attempt can end past the last ring (the finish follows it): such a reading is not
        # counted anywhere rather than piled onto the last ring.
        if not a["passed"] and a.get("ring") is not None and 0 <= a["ring"] < len(counts):
            counts[a["ring"]] += 1
    return counts


def skill_figures(attempts, rings=None):
    n = len(attempts)
    passes = sum(1 for a in attempts if a["passed"])
    # Each attempt is a new tower of the level: a player needs attempts / passes tries a pass
    # on average (none when nothing passed).
    return {
        "attempts": n,
        "passes": passes,
        "pass_rate": passes / n if n else None,
        "pass_ci": wilson(passes, n),
        "mean_attempts": n / passes if passes else None,
        "time_to_finish": _mean([a["seconds"] for a in attempts if a["passed"]]),
        "score": _mean([a["score"] for a in attempts]),
        "gave_up": sum(1 for a in attempts if a.get("gave_up")),
        "ends_by_ring": ends_by_ring(attempts, rings),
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
        "skills": {u["skill"]: skill_figures(u["attempts"], rings) for u in units if not u["error"]},
        "breaks": {},
        "unsettled": {},
    }


def _trend_band(trend, attempts):
    return wilson(trend * attempts, attempts)


def _apart(a, b):
    return a[1] < b[0] or b[1] < a[0]


def _bands_apart(rate, n, trend, neighbour_attempts):
    return _apart(wilson(rate * n, n), _trend_band(trend, neighbour_attempts * MEDIAN_EFFICIENCY))


def attempts_to_settle(rate, trend, neighbours):
    """The fewest attempts per level after which a level at `rate` and `neighbours` levels at
    `trend` would have bands apart, were the rates to stay as measured; None when that needs
    more than MAX_SETTLE_ATTEMPTS (or the rates are equal)."""
    if not _bands_apart(rate, MAX_SETTLE_ATTEMPTS, trend, neighbours * MAX_SETTLE_ATTEMPTS):
        return None
    lo, hi = 1, MAX_SETTLE_ATTEMPTS
    while lo < hi:
        mid = (lo + hi) // 2
        if _bands_apart(rate, mid, trend, neighbours * mid):
            hi = mid
        else:
            lo = mid + 1
    return lo


def mark_breaks(levels, skill_names):
    """Marks, per skill, the levels whose pass rate leaves the trend of their neighbours: in
    "breaks" when the level's interval and the trend's band do not overlap, in "unsettled" when
    the rate looks LOOKS_OFF away but the attempts played cannot tell yet. Both say how many
    attempts per level would settle it. Relax levels are meant to be easier and are left out of
    the trend and of the marks."""
    for name in skill_names:
        series = [lv for lv in levels
                  if lv["kind"] != "relax" and name in lv["skills"] and lv["skills"][name]["pass_rate"] is not None]
        for k, lv in enumerate(series):
            around = series[max(0, k - NEIGHBOURS):k] + series[k + 1:k + 1 + NEIGHBOURS]
            if len(around) < 2:
                continue
            figs = [s["skills"][name] for s in around]
            trend = statistics.median(f["pass_rate"] for f in figs)
            fig = lv["skills"][name]
            rate, n = fig["pass_rate"], fig["attempts"]
            band = _trend_band(trend, sum(f["attempts"] for f in figs) * MEDIAN_EFFICIENCY)
            mark = {"trend": trend, "trend_band": band, "direction": "harder" if rate < trend else "easier",
                    "settle_attempts": attempts_to_settle(rate, trend, len(figs))}
            if _apart(wilson(fig["passes"], n), band):
                lv.setdefault("breaks", {})[name] = mark
            elif abs(rate - trend) >= LOOKS_OFF:
                lv.setdefault("unsettled", {})[name] = mark
    return levels
