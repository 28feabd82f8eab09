#!/usr/bin/env python3
"""Checks the one-way include rule of the layers.

engine/core includes no other engine module; engine/ never includes the game or the app;
the game's folders include only their own folder and those below them in GAME_ORDER;
only engine/render includes GL, only engine/physics Bullet, only engine/audio OpenAL,
only engine/platform SDL. Prints every offending line and exits 1 if there is one.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
# The game's folders, lowest first: a folder may include its own and those before it. A lower
# folder that must reach a higher one does it through an interface of its own that the higher
# one implements (tower/ring_events.h for the ball, screens/run_control.h for Game), set by app/.
GAME_ORDER = ("base", "widgets", "fx", "tower", "ball", "bonus", "ads", "screens", "consent", "game", "app")
GAME = GAME_ORDER
include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
private_libs = {
    "engine/render": re.compile(r"^(epoxy/|GL/|GLES|EGL/)"),
    "engine/physics": re.compile(r"^(btBulletDynamicsCommon|btBulletCollisionCommon|BulletCollision/|BulletDynamics/|LinearMath/|bullet/)"),
    "engine/audio": re.compile(r"^(AL/|al\.h|alc\.h)"),
    "engine/platform": re.compile(r"^(SDL2?/|SDL\.h)"),
}
# Folders outside the layers: their files may include anything (but the private libraries).
FREE = ("tests", "bench", "fuzz", "tools", "web")
bad = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or "build" in path.parts or "web" in path.parts:
        continue
    rel = path.relative_to(root).as_posix()
    if "/" in rel and rel.split("/")[0] not in GAME_ORDER + FREE + ("engine",):
        bad.append(f"{rel}: folder {rel.split('/')[0]}/ has no place in the layers (add it to GAME_ORDER)")
    for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        inc = m.group(1)
        top, inc_top = rel.split("/")[0], inc.split("/")[0]
        if top in GAME_ORDER and inc_top in GAME_ORDER and GAME_ORDER.index(inc_top) > GAME_ORDER.index(top):
            bad.append(f"{rel}:{n}: {top}/ sits below {inc_top}/ and may not include {inc}")
        if rel.startswith("engine/"):
            if inc.split("/")[0] in GAME:
                bad.append(f"{rel}:{n}: engine includes the game: {inc}")
            if rel.startswith("engine/core/") and inc.startswith("engine/") and not inc.startswith("engine/core/"):
                bad.append(f"{rel}:{n}: engine/core includes another engine module: {inc}")
        for owner, pattern in private_libs.items():
            if pattern.match(inc) and not rel.startswith(owner + "/") and not rel.startswith(("tests/", "bench/")):
                bad.append(f"{rel}:{n}: only {owner} may include {inc}")
for line in bad:
    print(line)
print(f"layers: {'ok' if not bad else str(len(bad)) + ' violation(s)'}")
sys.exit(1 if bad else 0)
