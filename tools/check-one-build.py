#!/usr/bin/env python3
"""Checks that the README's two commands share one build: tools/play.sh and tools/test.sh, run
one after the other in either order, configure the same build folder with the same commands, so
neither rebuilds what the other built.

Runs both scripts on a mirror of the source tree (its entries linked, tools/ copied) with the
package installer stubbed and cmake's build, ctest and the game stubbed out: only their
configure steps run, for real. After each configure it reads every build folder's commands
(`ninja -t commands`). Prints what differs and exits 1 if there is more than one build folder
or any configure changed a command.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
real_cmake = shutil.which("cmake")
ninja = shutil.which("ninja")

# Forwards configure calls to the real cmake; a build does nothing.
CMAKE_STUB = """#!/bin/sh
for a in "$@"; do [ "$a" = "--build" ] && exit 0; done
exec "$REAL_CMAKE" "$@"
"""


def stub(path, text="#!/bin/sh\nexit 0\n"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(0o755)


def mirror(root):
    for entry in source.iterdir():
        if entry.name not in ("tools", "build", ".git"):
            (root / entry.name).symlink_to(entry)
    shutil.copytree(source / "tools", root / "tools", ignore=shutil.ignore_patterns("__pycache__"))
    stub(root / "tools" / "install-deps.sh")
    stub(root / "build" / "release" / "quarrypop")  # play.sh starts it
    stub(root / "bin" / "cmake", CMAKE_STUB)
    stub(root / "bin" / "ctest")


def commands(root):
    out = {}
    for folder in sorted((root / "build").iterdir()):
        if (folder / "build.ninja").exists():
            run = subprocess.run([ninja, "-C", str(folder), "-t", "commands"], capture_output=True, text=True, check=True)
            out[folder.name] = run.stdout.splitlines()
    return out


def run_in_order(order):
    with tempfile.TemporaryDirectory(prefix="qp-one-build-") as tmp:
        root = pathlib.Path(tmp)
        mirror(root)
        env = {k: v for k, v in os.environ.items() if k != "QP_WERROR"}
        env.update(PATH=f"{root / 'bin'}:{env['PATH']}", REAL_CMAKE=real_cmake, QP_SKIP_WEB="1")
        seen = None
        for script in order:
            done = subprocess.run([str(root / "tools" / script)], env=env, capture_output=True, text=True)
            if done.returncode != 0:
                print(f"{script} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
                return False
            now = commands(root)
            if len(now) != 1:
                print(f"after {' then '.join(order)}: build folders {sorted(now)}, not one")
                return False
            if seen is not None and now != seen:
                (name, before), (_, after) = next(iter(seen.items())), next(iter(now.items()))
                changed = next((b, a) for b, a in zip(before + [""], after + [""]) if b != a)
                print(f"{script} after the others changes the commands of build/{name}:\n- {changed[0]}\n+ {changed[1]}")
                return False
            seen = now
    return True


ok = all(run_in_order(order) for order in (["test.sh", "play.sh", "test.sh"], ["play.sh", "test.sh"]))
print("one build for play.sh and test.sh" if ok else "play.sh and test.sh rebuild each other's work")
sys.exit(0 if ok else 1)
