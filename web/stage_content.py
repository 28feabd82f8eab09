#!/usr/bin/env python3
"""Stages the page's content folder: a copy of content/ plus, in its fonts/ folder, every font
of the font chain (content/fonts.json) cut down to the characters the game's texts use.

The characters are every string (keys and values) of every JSON file under content/ (the
translations, consent texts, level labels, settings), plus printable ASCII for the numbers and
labels the game builds at run time. hb-subset (Debian's libharfbuzz-bin) keeps the glyphs of
those characters and everything the shaper may reach from them (Arabic joining forms,
ligatures, marks). Only the first font found for each entry is shipped, as the game opens only
that one. Usage: stage_content.py CONTENT_DIR OUT_DIR
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys

# Printable ASCII, the typographic marks the game's own formats use, and the replacement glyph.
EXTRA = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u00a0\u2026\u00d7\u2013\u2014\u00b7\u2022\ufffd"


def strings_of(node, out):
    if isinstance(node, str):
        out.append(node)
    elif isinstance(node, dict):
        for key, value in node.items():
            out.append(key)
            strings_of(value, out)
    elif isinstance(node, list):
        for value in node:
            strings_of(value, out)


def used_characters(content):
    texts = []
    for path in sorted(content.rglob("*.json")):
        with open(path, encoding="utf-8") as f:
            strings_of(json.load(f), texts)
    chars = set(EXTRA)
    for text in texts:
        chars.update(text)
    # Line breaks and other controls are not glyphs.
    return "".join(sorted(c for c in chars if c >= " "))


def find_font(name, dirs):
    for d in dirs:
        direct = d / name
        if direct.is_file():
            return direct
    for d in dirs:
        if d.is_dir():
            for found in sorted(d.rglob(name)):
                if found.is_file():
                    return found
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    content = pathlib.Path(sys.argv[1]).resolve()
    out = pathlib.Path(sys.argv[2]).resolve()
    if out.exists():
        shutil.rmtree(out)
    shutil.copytree(content, out)

    with open(content / "fonts.json", encoding="utf-8") as f:
        chain = json.load(f)
    # The same search as the game's font library: listed folders, relative ones from content/.
    dirs = [pathlib.Path(d) if os.path.isabs(d) else content / d for d in chain.get("search_dirs", [])]
    text_file = out / ".subset-text.txt"
    text_file.write_text(used_characters(content), encoding="utf-8")
    fonts_out = out / "fonts"
    fonts_out.mkdir(exist_ok=True)
    shipped = set()
    for entry in chain.get("chain", []):
        for group in ("files", "bold"):
            names = entry.get(group, [])
            source = next((p for p in (find_font(n, dirs) for n in names) if p), None)
            if source is None:
                if names:
                    print(f"stage_content: no font for {entry.get('name')} {group} ({names[0]})", file=sys.stderr)
                continue
            if source.name in shipped:
                continue
            shipped.add(source.name)
            # Hinting instructions are dropped: the game renders unhinted outlines.
            subprocess.run(["hb-subset", "--no-hinting", f"--text-file={text_file}",
                            f"--output-file={fonts_out / source.name}", str(source)], check=True)
    text_file.unlink()
    total = sum(p.stat().st_size for p in fonts_out.iterdir())
    print(f"stage_content: {len(shipped)} fonts, {total // 1024} KB after subsetting")


if __name__ == "__main__":
    main()
