"""The report page: plots of pass rate (with its 90 % band) and attempts to pass per level for
each skill and a heat map of where failed attempts end (matplotlib, embedded as SVG, so the one
file opens offline), the levels that break the curve marked, and the table of every figure
under the plots, each row with a strip of the rings its failed attempts ended on."""

import html
import io
import json
import math

import matplotlib

from balancing import figures

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402

COLOURS = {"novice": "#d95f02", "middle": "#1b9e77", "expert": "#7570b3"}
# Every text of the plots drawn as outlines, and no random ids: the same figures give the same page.
matplotlib.rcParams["svg.fonttype"] = "path"
matplotlib.rcParams["svg.hashsalt"] = "quarrypop-balance"


def _svg(fig):
    buf = io.StringIO()
    fig.savefig(buf, format="svg", bbox_inches="tight", metadata={"Date": None})
    plt.close(fig)
    text = buf.getvalue()
    return text[text.index("<svg"):]


def _shade_relax(ax, levels):
    for lv in levels:
        if lv["kind"] == "relax":
            ax.axvspan(lv["level"] - 0.5, lv["level"] + 0.5, color="#e8e8e8", zorder=0, lw=0)


def _plot(levels, skills, value, ylabel, title, missing=None, band=None):
    fig, ax = plt.subplots(figsize=(14, 3.8))
    _shade_relax(ax, levels)
    for name in skills:
        colour = COLOURS.get(name)
        # The curve runs through the levels meant to get harder; relax levels stand apart as
        # open diamonds, so their dips do not hide its shape.
        for relax in (False, True):
            xs, ys, gaps_x = [], [], []
            for lv in levels:
                figure = lv["skills"].get(name)
                if (lv["kind"] == "relax") != relax or not figure or figure["pass_rate"] is None:
                    continue
                v = value(figure)
                if v is None:
                    gaps_x.append(lv["level"])
                # A level without a value breaks the line rather than bridging it.
                xs.append(lv["level"])
                ys.append(float("nan") if v is None else v)
            if relax:
                ax.plot(xs, ys, "D", ms=4, mfc="none", color=colour)
            else:
                ax.plot(xs, ys, "-o", ms=3, lw=1.3, color=colour, label=name)
            if band is not None:
                bands = [band(lv["skills"][name]) for lv in levels if lv["level"] in xs and lv["skills"].get(name)]
                lo, hi = [b[0] for b in bands], [b[1] for b in bands]
                if relax:
                    ax.vlines(xs, lo, hi, color=colour, lw=1, alpha=0.5)
                else:
                    ax.fill_between(xs, lo, hi, color=colour, alpha=0.13, lw=0, step=None)
            if missing is not None and gaps_x:
                ax.plot(gaps_x, [missing] * len(gaps_x), "x", ms=5, color=colour)
        for key, style in (("breaks", "-"), ("unsettled", ":")):
            marked = [(lv["level"], value(lv["skills"][name])) for lv in levels
                      if name in lv.get(key, {}) and value(lv["skills"][name]) is not None]
            ax.plot([m[0] for m in marked], [m[1] for m in marked], "o", ms=11, mfc="none", mec="#e7298a", mew=2,
                    ls="none", zorder=5, **({"alpha": 0.5} if key == "unsettled" else {}))
            for x, y in marked:
                ax.annotate(str(x) + ("?" if key == "unsettled" else ""), (x, y), textcoords="offset points",
                            xytext=(0, 9), ha="center", fontsize=8, color="#e7298a")
    ax.set_title(title, loc="left", fontsize=11)
    ax.set_ylabel(ylabel)
    ax.set_xlabel("level (grey bands and open diamonds: relax levels; pink rings: the level breaks the curve; "
                  "pale pink with ?: it looks off, not settled yet)")
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.grid(alpha=0.3)
    ax.margins(x=0.01)
    ax.legend(loc="best", fontsize=9)
    return fig, ax


def pass_rate_svg(levels, skills):
    fig, ax = _plot(levels, skills, lambda f: 100 * f["pass_rate"], "pass rate (%)",
                    "Pass rate per level (shaded: its 90 % interval)",
                    band=lambda f: (100 * f["pass_ci"][0], 100 * f["pass_ci"][1]))
    ax.set_ylim(-5, 108)
    return _svg(fig)


def ends_svg(levels, skills):
    """One heat map per skill: levels across, rings from the top down, each cell the share of
    the level's failed attempts that ended on that ring."""
    rings = max((len(lv["skills"][n]["ends_by_ring"]) for lv in levels for n in skills if n in lv["skills"]), default=0)
    if rings == 0:
        return ""
    first, last = levels[0]["level"], levels[-1]["level"]
    fig, axes = plt.subplots(len(skills), 1, figsize=(14, 1.2 + 1.5 * len(skills)), sharex=True, squeeze=False)
    for ax, name in zip(axes[:, 0], skills):
        grid = [[math.nan] * (last - first + 1) for _ in range(rings)]
        for lv in levels:
            f = lv["skills"].get(name)
            if not f:
                continue
            fails = sum(f["ends_by_ring"])
            for ring, count in enumerate(f["ends_by_ring"]):
                grid[ring][lv["level"] - first] = count / fails if fails else 0.0
        image = ax.imshow(grid, aspect="auto", cmap="Reds", vmin=0, vmax=0.3, interpolation="nearest",
                          extent=(first - 0.5, last + 0.5, rings - 0.5, -0.5))
        ax.set_ylabel(f"{name}\nring", fontsize=9)
        ax.set_facecolor("#f4f4f4")
    axes[0, 0].set_title("Where failed attempts end: the ring from the top, per level (darker: a larger share "
                         "of the level's failed attempts; grey: no such ring)", loc="left", fontsize=11)
    axes[-1, 0].set_xlabel("level")
    fig.colorbar(image, ax=axes[:, 0].tolist(), fraction=0.02, pad=0.01, label="share of failed attempts (30 %+ darkest)")
    return _svg(fig)


def ends_strip(counts):
    """A small inline strip of one level's rings, top ring at the left, shaded by the share of
    failed attempts that ended there; each ring's count in its tooltip."""
    fails = sum(counts)
    if not counts:
        return "–"
    width, height = 120, 12
    cells = []
    most = max(counts)
    for ring, count in enumerate(counts):
        if not count:
            continue
        x = width * ring / len(counts)
        w = max(width / len(counts), 1.2)
        shade = 0.25 + 0.75 * count / most
        cells.append(f'<rect x="{x:.1f}" y="0" width="{w:.1f}" height="{height}" fill="#b2182b" fill-opacity="{shade:.2f}">'
                     f"<title>ring {ring}: {count} of {fails} failed attempts</title></rect>")
    peak = counts.index(most)
    label = f"{fails} failed, most on ring {peak}" if fails else "no failed attempt"
    return (f'<svg class=strip width="{width}" height="{height}" viewBox="0 0 {width} {height}">'
            f'<rect width="{width}" height="{height}" fill="#fff" stroke="#bbb"/>{"".join(cells)}</svg>'
            f"<div class=striplabel>{label}</div>")


def attempts_svg(levels, skills, attempts):
    cap = attempts + 1
    fig, ax = _plot(levels, skills, lambda f: f["mean_attempts"], "mean attempts to pass",
                    f"Attempts to pass per level (x at {cap}: no pass in {attempts} attempts)", missing=cap)
    ax.set_ylim(0.8, cap + 0.7)
    return _svg(fig)


def _num(v, fmt="{:.1f}", none="–"):
    return none if v is None else fmt.format(v)


def _pct(v):
    return "–" if v is None else f"{100 * v:.0f} %"


def _cell_colour(rate):
    if rate is None:
        return ""
    # From red (0 %) through yellow to green (100 %), pale enough to read the numbers.
    r = 255 if rate < 0.5 else int(255 - (rate - 0.5) * 2 * 90)
    g = int(165 + rate * 90) if rate < 0.5 else 255
    return f' style="background:rgb({r},{g},170)"'


def _interval(ci):
    return "" if not ci else f"<div class=ci>{100 * ci[0]:.0f}–{100 * ci[1]:.0f}</div>"


def _settle_text(mark):
    n = mark["settle_attempts"]
    return "more than 5000 attempts a level would tell" if n is None else f"about {n} attempts a level would tell"


def table_html(levels, skills):
    head = ["level", "kind", "rings", "walls", "fire"]
    for name in skills:
        head += [f"{name}<br>pass", f"{name}<br>attempts", f"{name}<br>time (s)", f"{name}<br>score",
                 f"{name}<br>failed attempts end (top ring left)"]
    head.append("notes")
    rows = ["<tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>"]
    for lv in levels:
        cls = ' class="break"' if lv["breaks"] else (' class="error"' if lv["error"] else
                                                      (' class="unsettled"' if lv.get("unsettled") else ""))
        cells = [str(lv["level"]), lv["kind"].replace("hand-made", "hand"), _num(lv["rings"], "{}"), _pct(lv["wall_share"]), _pct(lv["fire_share"])]
        tds = [f"<td>{c}</td>" for c in cells]
        for name in skills:
            f = lv["skills"].get(name)
            if not f:
                tds += ["<td>–</td>"] * 5
                continue
            attempts = _num(f["mean_attempts"], "{:.2f}", none=f"&gt;{f['attempts']}")
            tds += [f"<td{_cell_colour(f['pass_rate'])}>{_pct(f['pass_rate'])}{_interval(f['pass_ci'])}</td>",
                    f"<td>{attempts}</td>", f"<td>{_num(f['time_to_finish'])}</td>", f"<td>{_num(f['score'])}</td>",
                    f"<td class=ends>{ends_strip(f['ends_by_ring'])}</td>"]
        notes = []
        if lv["error"]:
            notes.append(f"<b>cannot be built</b>: {html.escape(lv['error'])}")
        for name, b in lv["breaks"].items():
            notes.append(f"{name}: {b['direction']} than its neighbours (their trend {_pct(b['trend'])}, "
                         f"{100 * b['trend_band'][0]:.0f}–{100 * b['trend_band'][1]:.0f})")
        for name, b in lv.get("unsettled", {}).items():
            notes.append(f"{name}: looks {b['direction']} than its neighbours (their trend {_pct(b['trend'])}), "
                         f"not settled: {_settle_text(b)}")
        if lv.get("remote"):
            notes.append(f"remote: {html.escape(lv['remote'])}")
        notes += [html.escape(n) for n in lv["notes"]]
        tds.append(f"<td class=notes>{'<br>'.join(notes)}</td>")
        rows.append(f"<tr{cls}>" + "".join(tds) + "</tr>")
    return "<table>\n" + "\n".join(rows) + "\n</table>"


PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Quarry Pop balance report</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em; color: #222; }}
h1 {{ font-size: 1.4em; margin-bottom: 0.2em; }}
.meta {{ color: #555; font-size: 0.9em; margin-bottom: 1em; }}
.plot svg {{ max-width: 100%; height: auto; }}
table {{ border-collapse: collapse; font-size: 0.82em; margin-top: 1em; }}
th, td {{ border: 1px solid #ccc; padding: 2px 6px; text-align: right; }}
th {{ background: #f4f4f4; position: sticky; top: 0; }}
td.notes {{ text-align: left; max-width: 40em; }}
tr.break td:first-child {{ border-left: 4px solid #e7298a; font-weight: bold; }}
tr.error td {{ background: #fde0e0; }}
tr.unsettled td:first-child {{ border-left: 4px dotted #e7298a; }}
.ci {{ color: #666; font-size: 0.85em; }}
td.ends {{ text-align: left; }}
.striplabel {{ color: #666; font-size: 0.8em; }}
.filenotes {{ color: #8a4b00; font-size: 0.85em; }}
</style></head><body>
<h1>Balance report</h1>
<div class="meta">{meta}</div>
{breaks}
<div class="plot">{pass_svg}</div>
<div class="plot">{attempts_svg}</div>
<div class="plot">{ends_svg}</div>
{file_notes}
{table}
<script type="application/json" id="figures">{figures}</script>
</body></html>
"""


def breaks_html(levels):
    """The levels off the curve, in two lists: those whose interval clears their neighbours'
    band, and those that look off by as much but the attempts cannot tell yet."""
    def item(lv, key):
        how = "; ".join(f"{name} {b['direction']}, {_pct(lv['skills'][name]['pass_rate'])} "
                        f"({100 * lv['skills'][name]['pass_ci'][0]:.0f}–{100 * lv['skills'][name]['pass_ci'][1]:.0f}) "
                        f"against a trend of {_pct(b['trend'])}"
                        + ("" if key == "breaks" else f", {_settle_text(b)}")
                        for name, b in lv[key].items())
        return f"<li><b>{lv['level']}</b>: {how}</li>"
    clear = [item(lv, "breaks") for lv in levels if lv.get("breaks")]
    unsure = [item(lv, "unsettled") for lv in levels if lv.get("unsettled")]
    out = ("<p>Levels that break the curve (their 90 % interval and their neighbours' trend do not overlap):</p><ul>"
           + "".join(clear) + "</ul>") if clear else "<p>No level breaks the curve.</p>"
    if unsure:
        out += (f"<p>Levels that look {100 * figures.LOOKS_OFF:.0f} points or more off the curve, but the attempts "
                "played cannot tell it from chance yet:</p><ul>" + "".join(unsure) + "</ul>")
    return out


def write_page(path, levels, skill_names, attempts, meta, file_notes, figures_json):
    breaks = breaks_html(levels)
    notes = ""
    if file_notes:
        notes = "<div class=filenotes><p>The game repaired these records of the levels file:</p><ul>" + \
                "".join(f"<li>{html.escape(n)}</li>" for n in file_notes) + "</ul></div>"
    page = PAGE.format(meta=meta, breaks=breaks, pass_svg=pass_rate_svg(levels, skill_names),
                       attempts_svg=attempts_svg(levels, skill_names, attempts), ends_svg=ends_svg(levels, skill_names),
                       file_notes=notes,
                       table=table_html(levels, skill_names),
                       figures=html.escape(json.dumps(figures_json), quote=False))
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


def tune_svg(rows, skill):
    fig, ax = plt.subplots(figsize=(14, 4.2))
    _shade_relax(ax, rows)
    named = [r for r in rows if r["target"] is not None]
    ax.plot([r["level"] for r in named], [100 * r["target"] for r in named], "--s", color="#222", ms=4, lw=1.2, label="target")
    for side, colour in (("original", "#999999"), ("proposal", COLOURS.get(skill, "#1b9e77"))):
        xs, ys, lo, hi = [], [], [], []
        for r in rows:
            f = r[side]["skills"].get(skill)
            if f and f["pass_rate"] is not None:
                xs.append(r["level"])
                ys.append(100 * f["pass_rate"])
                lo.append(100 * f["pass_ci"][0])
                hi.append(100 * f["pass_ci"][1])
        ax.fill_between(xs, lo, hi, color=colour, alpha=0.15, lw=0)
        ax.plot(xs, ys, "-o", ms=3, lw=1.4, color=colour, label=f"{side} (shaded: 90 % interval)")
    ax.set_title(f"Pass rate per level at {skill} skill: target, original and proposal", loc="left", fontsize=11)
    ax.set_ylabel("pass rate (%)")
    ax.set_xlabel("level (grey bands: relax levels)")
    ax.set_ylim(-5, 108)
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.grid(alpha=0.3)
    ax.margins(x=0.01)
    ax.legend(loc="lower left", fontsize=9)
    return _svg(fig)


def tune_table_html(rows, skill):
    head = ["level", "kind", "record", "target", "original<br>pass", "proposal<br>pass", "off target<br>(points)",
            "changed in the record", "original: failed attempts end", "proposal: failed attempts end"]
    out = ["<tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>"]
    for r in rows:
        fo, fp = r["original"]["skills"].get(skill), r["proposal"]["skills"].get(skill)
        off = "–"
        cls = ""
        if r["target"] is not None and fp and fp["pass_rate"] is not None:
            off = f"{100 * (fp['pass_rate'] - r['target']):+.0f}"
            cls = ' class="reached"' if r["reached"] else ' class="missed"'
        if r["changes"]:
            change = "<br>".join(f"{c['field']} {c['from']} → {c['to']}" for c in r["changes"])
        else:
            change = "no change" if r["tuned"] else "left alone (no target)"
        if r.get("reach"):
            change += f"<br><b>the {r['reach']} end of the search still misses</b>"
        cells = [str(r["level"]), r["kind"].replace("hand-made", "hand"), r["record"],
                 _pct(r["target"]), None, None, off, change, None, None]
        tds = []
        for k, c in enumerate(cells):
            if k == 4 or k == 5:
                f = fo if k == 4 else fp
                tds.append(f"<td{_cell_colour(f['pass_rate'])}>{_pct(f['pass_rate'])}{_interval(f['pass_ci'])}</td>"
                           if f else "<td>–</td>")
            elif k == 8 or k == 9:
                f = fo if k == 8 else fp
                tds.append(f"<td class=ends>{ends_strip(f['ends_by_ring'])}</td>" if f else "<td>–</td>")
            elif k == 7:
                tds.append(f"<td class=notes>{c}</td>")
            else:
                tds.append(f"<td>{c}</td>")
        out.append(f"<tr{cls}>" + "".join(tds) + "</tr>")
    return "<table>\n" + "\n".join(out) + "\n</table>"


TUNE_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Quarry Pop balance: tuned proposal</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em; color: #222; }}
h1 {{ font-size: 1.4em; margin-bottom: 0.2em; }}
.meta {{ color: #555; font-size: 0.9em; margin-bottom: 1em; max-width: 70em; }}
.plot svg {{ max-width: 100%; height: auto; }}
table {{ border-collapse: collapse; font-size: 0.85em; margin-top: 1em; }}
th, td {{ border: 1px solid #ccc; padding: 2px 6px; text-align: right; }}
th {{ background: #f4f4f4; }}
td.notes {{ text-align: left; }}
td.ends {{ text-align: left; }}
tr.reached td:first-child {{ border-left: 4px solid #1b9e77; }}
tr.missed td:first-child {{ border-left: 4px solid #e7298a; font-weight: bold; }}
.ci {{ color: #666; font-size: 0.85em; }}
.striplabel {{ color: #666; font-size: 0.8em; }}
.shared {{ color: #8a4b00; }}
</style></head><body>
<h1>Tuned proposal</h1>
<div class="meta">{meta}</div>
<p>The proposal is <code>levels.json</code> in this folder; the shipped levels file is unchanged. Play it with
<code>tools/balance --content {folder}</code>, and with another <code>--seed</code> to see it hold on towers the
search never played.</p>
{shared}
<div class="plot">{plot}</div>
{table}
<script type="application/json" id="tune">{figures}</script>
</body></html>
"""


def write_tune_page(path, folder, rows, skill, meta, shared, figures_json):
    notes = ""
    if shared:
        items = []
        for s in shared:
            items.append(f"<li>{html.escape(s['record'])} (tuned for level {', '.join(map(str, s['levels']))}) also "
                         f"builds {html.escape(s['also'])}</li>")
        notes = "<div class=shared><p>Records that other levels share:</p><ul>" + "".join(items) + "</ul></div>"
    page = TUNE_PAGE.format(meta=html.escape(meta), folder=html.escape(folder), shared=notes, plot=tune_svg(rows, skill),
                            table=tune_table_html(rows, skill),
                            figures=html.escape(json.dumps(figures_json), quote=False))
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
