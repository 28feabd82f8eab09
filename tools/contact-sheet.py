#!/usr/bin/env python3
"""Screenshots of every screen in chosen languages, for people to look at.

Runs the game in a window under Xvfb (1080 x 1920 unless --screen says otherwise) through the
walk of tools/screen_tour.json, with game time stepped by a fixed frame time so each look lands
on the same moment as in the layout test, drawing only the frames it saves, and saves one PNG
per screen and language plus an index.html that shows them side by side, one row per screen.

Usage: tools/contact-sheet.py [--out DIR] [--jobs N] [--screen WxH] [--safe-area T,R,B,L]
                              [--tour FILE] [--flows menus,play] LANGUAGE...
       (--tour tools/look_tour.json: the play's looks - the skin offer, a smash, fire mode, the
       digging stack and the gift - instead of the screens)
       (language names as --lang takes them: German Russian Thai ChineseSimplified ...)
"""
import argparse
import concurrent.futures
import html
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def run_flow(binary, screen, language, flow, out_dir, safe_area=None):
    """One windowed run of a flow; returns the (look, file) pairs it wrote and any error text."""
    with tempfile.TemporaryDirectory(prefix="qp-sheet-") as data:
        # Only the frames it saves are drawn (a screenshot draws its own frame): software GL under
        # Xvfb draws a 1080 x 1920 frame in a fair part of a second.
        script = [json.dumps({"at": 0, "draw": False})] + [json.dumps(a) for a in flow["actions"]]
        shots = []
        for look in flow["looks"]:
            file = out_dir / language / f"{slug(flow['name'])}-{slug(look['what'])}.png"
            shots.append((look, file))
            script.append(json.dumps({"at": look["at"], "screenshot": str(file)}))
        (pathlib.Path(data) / "script.jsonl").write_text("\n".join(script) + "\n")
        args = [binary, "--lang", language, "--data-dir", data, "--script", str(pathlib.Path(data) / "script.jsonl"),
                "--seconds", str(flow["looks"][-1]["at"] + 0.2), "--frame-dt", str(1 / 60), "--screen", screen]
        if "preset" in flow:
            (pathlib.Path(data) / "preset.json").write_text(json.dumps(flow["preset"]))
            args += ["--preset", str(pathlib.Path(data) / "preset.json")]
        args += flow.get("args", [])
        if safe_area:
            args += ["--safe-area", safe_area]
        width, height = screen.split("x")
        cmd = ["xvfb-run", "-a", "-s", f"-screen 0 {width}x{height}x24"] + args
        # Software GL: a couple of threads per window, so several windows share the machine.
        env = dict(os.environ, ALSOFT_DRIVERS="null", LP_NUM_THREADS=os.environ.get("LP_NUM_THREADS", "2"))
        r = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=600)
        missing = [str(f) for _, f in shots if not f.exists()]
        error = ""
        if r.returncode != 0 or missing:
            error = f"{language} {flow['name']}: exit {r.returncode}, missing {missing}\n{r.stderr[-2000:]}"
        return [(look, f) for look, f in shots if f.exists()], error


def write_index(out_dir, languages, looks):
    rows = []
    for key, what in looks:
        cells = "".join(
            f'<td><a href="{html.escape(lang)}/{key}.png"><img src="{html.escape(lang)}/{key}.png" loading="lazy"></a></td>'
            for lang in languages)
        rows.append(f"<tr><th>{html.escape(what)}</th>{cells}</tr>")
    head = "".join(f"<th>{html.escape(lang)}</th>" for lang in languages)
    (out_dir / "index.html").write_text(
        "<!doctype html><meta charset=utf-8><title>Quarry Pop screens</title>"
        "<style>body{font:14px sans-serif;background:#222;color:#eee}img{width:216px;display:block}"
        "td,th{padding:4px;vertical-align:top}</style>"
        f"<table><tr><th></th>{head}</tr>{''.join(rows)}</table>\n", encoding="utf-8")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("languages", nargs="+")
    p.add_argument("--out", default=str(ROOT / "build/contact-sheet"))
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--screen", default="1080x1920")
    p.add_argument("--safe-area", help="the screen's insets T,R,B,L in pixels (a notch, the home indicator)")
    p.add_argument("--binary", default=str(ROOT / "build/release/quarrypop"))
    p.add_argument("--tour", default=str(ROOT / "tools/screen_tour.json"), help="the walk (default: the screens)")
    p.add_argument("--flows", help="comma list of the walk's flows to take (default: all)")
    a = p.parse_args()
    if not shutil.which("xvfb-run"):
        sys.exit("contact-sheet: xvfb-run is missing (install tools/packages.txt)")
    if not os.access(a.binary, os.X_OK):
        sys.exit(f"contact-sheet: no game at {a.binary}; build it first (cmake --build --preset release)")
    tour = json.loads(pathlib.Path(a.tour).read_text())
    if a.flows:
        wanted = a.flows.split(",")
        unknown = set(wanted) - {f["name"] for f in tour["flows"]}
        if unknown:
            sys.exit(f"contact-sheet: no flow {', '.join(sorted(unknown))} in {a.tour}")
        tour["flows"] = [f for f in tour["flows"] if f["name"] in wanted]
    out_dir = pathlib.Path(a.out).resolve()
    for lang in a.languages:
        (out_dir / lang).mkdir(parents=True, exist_ok=True)
    jobs = [(lang, flow) for lang in a.languages for flow in tour["flows"]]
    errors, done = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = {pool.submit(run_flow, a.binary, a.screen, lang, flow, out_dir, a.safe_area): (lang, flow) for lang, flow in jobs}
        for fut in concurrent.futures.as_completed(futures):
            lang, flow = futures[fut]
            shots, error = fut.result()
            done += 1
            print(f"contact-sheet: [{done}/{len(jobs)}] {lang} {flow['name']}: {len(shots)} screens", flush=True)
            if error:
                errors.append(error)
    looks = [(f"{slug(f['name'])}-{slug(l['what'])}", l["what"]) for f in tour["flows"] for l in f["looks"]]
    write_index(out_dir, a.languages, looks)
    print(f"contact-sheet: {out_dir / 'index.html'}")
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
