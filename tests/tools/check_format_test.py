#!/usr/bin/env python3
"""The format check on a small repository: a formatted file passes, a misformatted one is named,
and the vendored headers under web/include are left alone."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check-format.py"

FORMATTED = "int Add(int a, int b) { return a + b; }\n"
MISFORMATTED = "int  Add( int a,int b ){\nreturn a+b;}\n"


def check(files):
    with tempfile.TemporaryDirectory() as tmp:
        repo = pathlib.Path(tmp)
        shutil.copy(ROOT / ".clang-format", repo / ".clang-format")
        for name, text in files.items():
            (repo / name).parent.mkdir(parents=True, exist_ok=True)
            (repo / name).write_text(text)
        subprocess.run(["git", "init", "-q", str(repo)], check=True)
        subprocess.run(["git", "-C", str(repo), "add", "."], check=True)
        return subprocess.run([sys.executable, str(CHECK), str(repo)], capture_output=True, text=True)


failures = []
r = check({"game/a.cpp": FORMATTED})
if r.returncode != 0:
    failures.append(f"a formatted file was refused:\n{r.stdout}")
r = check({"game/a.cpp": FORMATTED, "game/b.cpp": MISFORMATTED})
if r.returncode != 1 or "game/b.cpp" not in r.stdout or "game/a.cpp" in r.stdout:
    failures.append(f"a misformatted file was not named alone:\n{r.stdout}")
r = check({"web/include/vendor.h": MISFORMATTED})
if r.returncode != 0:
    failures.append(f"a vendored header was checked:\n{r.stdout}")
for f in failures:
    print(f)
print("check-format cases:", "ok" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
