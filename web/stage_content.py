#!/usr/bin/env python3
"""Stages the page's content folder: a copy of content/ plus, in its fonts/ folder, every font
of the font chain (content/fonts.json) cut down to the characters the game's texts use.

The characters are every string (keys and values) of every JSON file under content/ (the
translations, consent texts, level labels, settings), plus printable ASCII for the numbers and
labels the game builds at run time. The game shapes each run of text with the first font of
the chain that lists the run's script, so a font gets the letters of its own scripts and the
characters every script shares (digits, punctuation, spaces); the first font, which also
draws what no other font covers, gets them all. hb-subset (Debian's libharfbuzz-bin) keeps
those glyphs and everything the shaper may reach from them (Arabic joining forms, conjuncts,
ligatures, marks). Only the first font found for each entry is shipped, as the game opens only
that one.

With LAZY_DIR, what not every player reads goes there instead of into the package, under the
same relative paths as in the content folder: LAZY_DIR/fonts gets the fonts of the scripts
after the first entry that names scripts (Arabic, Hebrew, Thai, Korean, CJK, ...), and
LAZY_DIR/localization every translation but the English one (the text every key falls back
to). OUT_DIR/language-files.json tells the page which of those files each language needs (the
fonts of the scripts its translation uses, and the translation that serves it), so a player
downloads only those before the game starts.
Usage: stage_content.py CONTENT_DIR OUT_DIR [LAZY_DIR]
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import unicodedata

# Printable ASCII, the typographic marks the game's own formats use, and the replacement glyph.
EXTRA = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u00a0\u2026\u00d7\u2013\u2014\u00b7\u2022\ufffd"


# The language every key falls back to: its translation stays in the package.
FALLBACK_LANGUAGE = "English"


# The letters of the scripts the font chain names, by code point ranges; a character outside
# all of them belongs to no one script (digits, punctuation, symbols, combining marks).
SCRIPT_RANGES = {
    "Latn": [(0x41, 0x5A), (0x61, 0x7A), (0xAA, 0xAA), (0xBA, 0xBA), (0xC0, 0xD6), (0xD8, 0xF6), (0xF8, 0x2AF),
             (0x1E00, 0x1EFF), (0x2C60, 0x2C7F), (0xA720, 0xA7FF), (0xFF21, 0xFF3A), (0xFF41, 0xFF5A)],
    "Grek": [(0x370, 0x3FF), (0x1F00, 0x1FFF)],
    "Cyrl": [(0x400, 0x52F), (0x1C80, 0x1C8F), (0x2DE0, 0x2DFF), (0xA640, 0xA69F)],
    "Arab": [(0x600, 0x6FF), (0x750, 0x77F), (0x8A0, 0x8FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF)],
    "Hebr": [(0x590, 0x5FF), (0xFB1D, 0xFB4F)],
    "Deva": [(0x900, 0x97F), (0xA8E0, 0xA8FF)],
    "Thai": [(0xE00, 0xE7F)],
    "Hang": [(0x1100, 0x11FF), (0x3130, 0x318F), (0xA960, 0xA97F), (0xAC00, 0xD7FF)],
    "Hani": [(0x2E80, 0x2FDF), (0x3005, 0x3005), (0x3007, 0x3007), (0x3021, 0x3029), (0x3038, 0x303B),
             (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x3FFFF)],
    "Hira": [(0x3040, 0x309F)],
    "Kana": [(0x30A0, 0x30FF), (0x31F0, 0x31FF), (0xFF66, 0xFF9F)],
    "Bopo": [(0x3100, 0x312F), (0x31A0, 0x31BF)],
}


def script_of(char):
    code = ord(char)
    for script, ranges in SCRIPT_RANGES.items():
        if any(lo <= code <= hi for lo, hi in ranges):
            return script
    return None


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
    # The shaper always draws Thai and Lao SARA AM as its two parts (NIKHAHIT, which it moves
    # before the tone marks, and SARA AA), so a text with it needs those glyphs.
    for am in ("\u0e33", "\u0eb3"):
        if am in chars:
            chars.update(unicodedata.normalize("NFKD", am))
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


def translation_files(content):
    """{language name: the translation file (name) that serves it}: the first file, by name,
    that lists the language, as the game reads them."""
    served = {}
    for path in sorted((content / "localization").glob("*.json")):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        for name in doc.get("languages", []):
            served.setdefault(name, path.name)
    return served


def move_lazy_translations(content, out, lazy):
    """Moves every staged translation but the English one to LAZY/localization; returns
    {language name: [its file, as a path under the content folder]} for the moved ones.
    The game reads every translation its folder holds and looks up the device language only,
    so the English file and the player's own give that player the same texts as all of them."""
    served = translation_files(content)
    kept = served.get(FALLBACK_LANGUAGE)
    (lazy / "localization").mkdir()
    for name in sorted(set(served.values()) - {kept}):
        shutil.move(out / "localization" / name, lazy / "localization" / name)
    return {language: [f"localization/{name}"] for language, name in served.items() if name != kept}


def language_scripts(content):
    """{language name: set of scripts its translation's texts use}."""
    found = {}
    for path in sorted((content / "localization").glob("*.json")):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        texts = []
        strings_of({k: v for k, v in doc.items() if k != "languages"}, texts)
        scripts = {script_of(c) for text in texts for c in text} - {None}
        for name in doc.get("languages", []):
            found[name] = scripts
    return found


def check_subsets(content, entries, text_file):
    """Shapes every run of each entry's scripts in the game's texts with the entry's subset
    fonts (hb-shape); a glyph the subset lost (the shaper's .notdef) stops the build."""
    texts = []
    for path in sorted(content.rglob("*.json")):
        with open(path, encoding="utf-8") as f:
            strings_of(json.load(f), texts)
    for name, scripts, fonts in entries:
        runs, run = set(), ""
        for char in "\n".join(texts) + "\n":
            if script_of(char) in scripts:
                run += char
            elif run:
                runs.add(run)
                run = ""
        if not runs or not fonts:
            continue
        ordered = sorted(runs)
        text_file.write_text("\n".join(ordered) + "\n", encoding="utf-8")
        for font in fonts:
            shaped = subprocess.run(["hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters",
                                     f"--font-file={font}", f"--text-file={text_file}"],
                                    check=True, capture_output=True, text=True).stdout.splitlines()
            lost = [r for r, line in zip(ordered, shaped) if "0" in line.strip("[]").split("|")]
            if lost:
                text_file.unlink()
                sys.exit(f"stage_content: {font.name} ({name}) cannot draw {len(lost)} of the game's texts, "
                         f"e.g. {lost[0]!r}")
    text_file.unlink(missing_ok=True)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    content = pathlib.Path(sys.argv[1]).resolve()
    out = pathlib.Path(sys.argv[2]).resolve()
    lazy = pathlib.Path(sys.argv[3]).resolve() if len(sys.argv) == 4 else None
    # LAZY_DIR holds other files too (the program beside them): only its own folders are cleared.
    for folder in (out, lazy / "fonts" if lazy else None, lazy / "localization" if lazy else None):
        if folder and folder.exists():
            shutil.rmtree(folder)
    shutil.copytree(content, out)
    if lazy:
        (lazy / "fonts").mkdir(parents=True)

    with open(content / "fonts.json", encoding="utf-8") as f:
        chain = json.load(f)
    # The same search as the game's font library: listed folders, relative ones from content/.
    dirs = [pathlib.Path(d) if os.path.isabs(d) else content / d for d in chain.get("search_dirs", [])]
    chars = used_characters(content)
    text_file = out / ".subset-text.txt"
    fonts_out = out / "fonts"
    fonts_out.mkdir(exist_ok=True)
    shipped = set()
    # Per entry that names scripts: its scripts and the files it ships on demand.
    on_demand = []
    # Per entry that names scripts: its scripts and every subset file it ships, to check.
    to_check = []
    for index, entry in enumerate(chain.get("chain", [])):
        scripts = set(entry.get("scripts", []))
        mine = chars if index == 0 else "".join(c for c in chars if script_of(c) in scripts or script_of(c) is None)
        text_file.write_text(mine, encoding="utf-8")
        target = lazy / "fonts" if lazy and index > 0 and scripts else fonts_out
        if target is not fonts_out:
            on_demand.append((scripts, []))
        if scripts:
            to_check.append((entry.get("name"), scripts - {sc for _, earlier, _ in to_check for sc in earlier}, []))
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
                            f"--output-file={target / source.name}", str(source)], check=True)
            if target is not fonts_out:
                on_demand[-1][1].append(f"fonts/{source.name}")
            if scripts:
                to_check[-1][2].append(target / source.name)
    text_file.unlink()
    check_subsets(content, to_check, out / ".shape-check.txt")
    total = sum(p.stat().st_size for p in fonts_out.iterdir())
    print(f"stage_content: {len(list(fonts_out.iterdir()))} fonts, {total // 1024} KB after subsetting in the package")
    if lazy:
        # The shaper takes the first entry that names a run's script, so that entry's files.
        packaged = set(chain["chain"][0].get("scripts", [])) if chain.get("chain") else set()
        languages = {}
        for name, scripts in language_scripts(content).items():
            files = []
            for script in sorted(scripts - packaged):
                entry = next((e for e in on_demand if script in e[0]), None)
                files += [f for f in (entry[1] if entry else []) if f not in files]
            if files:
                languages[name] = files
        lazy_fonts = sorted((lazy / "fonts").iterdir())
        print(f"stage_content: {len(lazy_fonts)} fonts, {sum(p.stat().st_size for p in lazy_fonts) // 1024} KB on demand")
        for name, files in move_lazy_translations(content, out, lazy).items():
            languages.setdefault(name, []).extend(files)
        lazy_texts = sorted((lazy / "localization").iterdir())
        print(f"stage_content: {len(lazy_texts)} translations, {sum(p.stat().st_size for p in lazy_texts) // 1024} KB "
              f"on demand; {', '.join(sorted(p.name for p in (out / 'localization').iterdir()))} in the package")
        # Paths under the content folder, as the page's file system and the site both hold them.
        with open(out / "language-files.json", "w", encoding="utf-8") as f:
            json.dump({"languages": languages}, f, indent=1, sort_keys=True)

if __name__ == "__main__":
    main()
