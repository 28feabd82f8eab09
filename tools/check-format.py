#!/usr/bin/env python3
"""Checks that the tracked C++ sources are formatted by the tree's own .clang-format.

Lists every file clang-format would change and exits 1 if there is one. Vendored headers
(web/include) are left as they came. Format with: tools/format.sh (or clang-format -i FILE).
"""
import pathlib
import shutil
import subprocess
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
clang_format = shutil.which("clang-format")
if not clang_format:
    print("format: clang-format not found (Debian package clang-format)")
    sys.exit(1)
listed = subprocess.run(["git", "-C", str(root), "ls-files", "*.h", "*.cpp"], capture_output=True, text=True, check=True)
files = [f for f in listed.stdout.split() if not f.startswith("web/include/")]
bad = []
for i in range(0, len(files), 64):
    batch = files[i:i + 64]
    r = subprocess.run([clang_format, "--dry-run", "--Werror", *batch], cwd=root, capture_output=True, text=True)
    if r.returncode != 0:
        bad += sorted({line.split(":")[0] for line in r.stderr.splitlines() if ": error:" in line})
for f in bad:
    print(f"{f}: not formatted (clang-format -i {f})")
print(f"format: {'ok' if not bad else str(len(bad)) + ' file(s) to format'} ({len(files)} files)")
sys.exit(1 if bad else 0)
