#!/usr/bin/env python3
"""Checks the one-way include rule of the layers.

engine/core includes no other engine module; engine/ never includes the game or the app;
only engine/render includes GL, only engine/physics Bullet, only engine/audio OpenAL,
only engine/platform SDL. Prints every offending line and exits 1 if there is one.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
GAME = ("game", "tower", "ball", "bonus", "fx", "ui", "ads", "consent", "app")
include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
private_libs = {
    "engine/render": re.compile(r"^(epoxy/|GL/|GLES|EGL/)"),
    "engine/physics": re.compile(r"^(btBulletDynamicsCommon|btBulletCollisionCommon|BulletCollision/|BulletDynamics/|LinearMath/|bullet/)"),
    "engine/audio": re.compile(r"^(AL/|al\.h|alc\.h)"),
    "engine/platform": re.compile(r"^(SDL2?/|SDL\.h)"),
}
bad = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or "build" in path.parts or "web" in path.parts:
        continue
    rel = path.relative_to(root).as_posix()
    for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        inc = m.group(1)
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
