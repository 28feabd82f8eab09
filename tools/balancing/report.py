"""The report page: plots of pass rate and attempts to pass per level for each skill (matplotlib,
embedded as SVG, so the one file opens offline), the levels that break the curve marked, and
the table of every figure under the plots."""

import html
import io
import json

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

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


def _plot(levels, skills, value, ylabel, title, missing=None):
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
            if missing is not None and gaps_x:
                ax.plot(gaps_x, [missing] * len(gaps_x), "x", ms=5, color=colour)
        marked = [(lv["level"], value(lv["skills"][name])) for lv in levels
                  if name in lv["breaks"] and value(lv["skills"][name]) is not None]
        ax.plot([m[0] for m in marked], [m[1] for m in marked], "o", ms=11, mfc="none", mec="#e7298a", mew=2, zorder=5)
        for x, y in marked:
            ax.annotate(str(x), (x, y), textcoords="offset points", xytext=(0, 9), ha="center", fontsize=8, color="#e7298a")
    ax.set_title(title, loc="left", fontsize=11)
    ax.set_ylabel(ylabel)
    ax.set_xlabel("level (grey bands and open diamonds: relax levels; pink rings: the level breaks the curve)")
    ax.grid(alpha=0.3)
    ax.margins(x=0.01)
    ax.legend(loc="best", fontsize=9)
    return fig, ax


def pass_rate_svg(levels, skills):
    fig, ax = _plot(levels, skills, lambda f: 100 * f["pass_rate"], "pass rate (%)", "Pass rate per level")
    ax.set_ylim(-5, 108)
    return _svg(fig)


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


def table_html(levels, skills):
    head = ["level", "kind", "rings", "walls", "fire"]
    for name in skills:
        head += [f"{name}<br>pass", f"{name}<br>attempts", f"{name}<br>time (s)", f"{name}<br>score"]
    head.append("notes")
    rows = ["<tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>"]
    for lv in levels:
        cls = ' class="break"' if lv["breaks"] else (' class="error"' if lv["error"] else "")
        cells = [str(lv["level"]), lv["kind"].replace("hand-made", "hand"), _num(lv["rings"], "{}"), _pct(lv["wall_share"]), _pct(lv["fire_share"])]
        tds = [f"<td>{c}</td>" for c in cells]
        for name in skills:
            f = lv["skills"].get(name)
            if not f:
                tds += ["<td>–</td>"] * 4
                continue
            attempts = _num(f["mean_attempts"], "{:.2f}", none=f"&gt;{f['attempts']}")
            tds += [f"<td{_cell_colour(f['pass_rate'])}>{_pct(f['pass_rate'])}</td>", f"<td>{attempts}</td>",
                    f"<td>{_num(f['time_to_finish'])}</td>", f"<td>{_num(f['score'])}</td>"]
        notes = []
        if lv["error"]:
            notes.append(f"<b>cannot be built</b>: {html.escape(lv['error'])}")
        for name, b in lv["breaks"].items():
            notes.append(f"{name}: {b['direction']} than its neighbours (their pass rate {100 * b['trend']:.0f} %)")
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
.filenotes {{ color: #8a4b00; font-size: 0.85em; }}
</style></head><body>
<h1>Balance report</h1>
<div class="meta">{meta}</div>
{breaks}
<div class="plot">{pass_svg}</div>
<div class="plot">{attempts_svg}</div>
{file_notes}
{table}
<script type="application/json" id="figures">{figures}</script>
</body></html>
"""


def write_page(path, levels, skill_names, attempts, meta, file_notes, figures_json):
    items = []
    for lv in levels:
        if lv["breaks"]:
            how = ", ".join(f"{name} {b['direction']}" for name, b in lv["breaks"].items())
            items.append(f"<b>{lv['level']}</b> ({how})")
    breaks = f"<p>Levels that break the curve: {', '.join(items)}.</p>" if items else "<p>No level breaks the curve.</p>"
    notes = ""
    if file_notes:
        notes = "<div class=filenotes><p>The game repaired these records of the levels file:</p><ul>" + \
                "".join(f"<li>{html.escape(n)}</li>" for n in file_notes) + "</ul></div>"
    page = PAGE.format(meta=meta, breaks=breaks, pass_svg=pass_rate_svg(levels, skill_names),
                       attempts_svg=attempts_svg(levels, skill_names, attempts), file_notes=notes,
                       table=table_html(levels, skill_names),
                       figures=html.escape(json.dumps(figures_json), quote=False))
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
