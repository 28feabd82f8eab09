#!/usr/bin/env python3
"""The layer check on small trees: each case writes one file with one include and expects the
check to pass or to name the line."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers.py"

# (file, include, allowed)
CASES = [
    ("tower/road_builder.cpp", "base/stats.h", True),
    ("tower/figure_part.cpp", "tower/ring_events.h", True),
    ("ball/ball.h", "tower/ring_events.h", True),
    ("game/game.cpp", "screens/ui_proc.h", True),
    ("app/assembly/scene_assembly.cpp", "game/game.h", True),
    ("tests/game/ball_test.cpp", "game/game.h", True),
    ("tower/finish_line.cpp", "ball/ball.h", False),
    ("base/stats.cpp", "fx/vibro.h", False),
    ("screens/ui_proc.cpp", "game/game.h", False),
    ("fx/coins_proc.cpp", "screens/game_ui.h", False),
    ("consent/wnd_info.cpp", "app/engine_runtime.h", False),
    ("engine/ui/canvas.cpp", "screens/window.h", False),
    ("engine/core/scene.cpp", "engine/render/mesh.h", False),
    ("engine/ui/canvas.cpp", "epoxy/gl.h", False),
    ("shop/item.cpp", "base/stats.h", False),
]


def run(file, inc):
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / file
        path.parent.mkdir(parents=True)
        path.write_text(f'#include "{inc}"\n')
        return subprocess.run([sys.executable, str(CHECK), tmp], capture_output=True, text=True)


failures = []
for file, inc, allowed in CASES:
    r = run(file, inc)
    if allowed and r.returncode != 0:
        failures.append(f"{file} -> {inc}: refused but allowed:\n{r.stdout}")
    if not allowed and (r.returncode != 1 or file not in r.stdout):
        failures.append(f"{file} -> {inc}: passed but must be refused:\n{r.stdout}")
for f in failures:
    print(f)
print(f"check-layers cases: {len(CASES) - len(failures)} of {len(CASES)} as expected")
sys.exit(1 if failures else 0)
