#!/usr/bin/env python3
"""Marks the word edges of Thai text in the content with zero-width spaces (U+200B).

Thai is written without spaces between words, so where a line may break depends on a
dictionary. The translations are fixed data: this tool asks libthai (Debian's libthai0 and
libthai-data, the word breaker every Thai desktop uses) once, and writes the edges into the
content as "\\u200b", which the game's line breaker honours and the shaper draws as nothing.
The game then needs no dictionary at run time, on any platform and in the browser download.

Run it after changing a Thai text; `--check` (a CTest test) fails while a file is unmarked.
Usage: tools/mark-word-breaks.py [--check] [FILE.json ...] (default: the shipped content)
"""
import ctypes
import ctypes.util
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_FILES = [ROOT / "content/localization/thai.json", ROOT / "content/consent/UserConsentLocalization.json"]
ZWSP = "\u200b"


def is_thai(ch):
    return "\u0e00" <= ch <= "\u0e7f"


class ThaiBreaker:
    def __init__(self):
        name = ctypes.util.find_library("thai") or "libthai.so.0"
        try:
            self.lib = ctypes.CDLL(name)
        except OSError as e:
            sys.exit(f"mark-word-breaks: cannot load libthai ({e}); install libthai0 and libthai-data")
        self.lib.th_brk_new.restype = ctypes.c_void_p
        self.lib.th_brk_new.argtypes = [ctypes.c_char_p]
        self.lib.th_brk_wc_find_breaks.restype = ctypes.c_int
        self.lib.th_brk_wc_find_breaks.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.POINTER(ctypes.c_int),
                                                   ctypes.c_size_t]
        self.brk = self.lib.th_brk_new(None)
        if not self.brk:
            sys.exit("mark-word-breaks: libthai found no word-break dictionary; install libthai-data")

    def edges(self, run):
        """Offsets inside a run of Thai letters where a word ends."""
        pos = (ctypes.c_int * (len(run) + 1))()
        n = self.lib.th_brk_wc_find_breaks(self.brk, run, pos, len(run) + 1)
        return [pos[i] for i in range(n) if 0 < pos[i] < len(run)]


def mark(text, breaker):
    """The text with a zero-width space at every word edge between two Thai letters."""
    text = "".join(ch for i, ch in enumerate(text)
                   if not (ch == ZWSP and 0 < i < len(text) - 1 and is_thai(text[i - 1]) and is_thai(text[i + 1])))
    out, i = [], 0
    while i < len(text):
        if not is_thai(text[i]):
            out.append(text[i])
            i += 1
            continue
        j = i
        while j < len(text) and is_thai(text[j]):
            j += 1
        run, last = text[i:j], 0
        for edge in breaker.edges(run):
            out.append(run[last:edge] + ZWSP)
            last = edge
        out.append(run[last:])
        i = j
    return "".join(out)


def walk(value, breaker):
    if isinstance(value, str):
        return mark(value, breaker) if any(is_thai(c) for c in value) else value
    if isinstance(value, list):
        return [walk(v, breaker) for v in value]
    if isinstance(value, dict):
        return {k: walk(v, breaker) for k, v in value.items()}
    return value


def main(argv):
    check = "--check" in argv
    files = [pathlib.Path(a) for a in argv if a != "--check"] or DEFAULT_FILES
    breaker = ThaiBreaker()
    stale = []
    for path in files:
        before = path.read_text(encoding="utf-8")
        marked = json.dumps(walk(json.loads(before), breaker), ensure_ascii=False, indent=2) + "\n"
        # Written as an escape, so the marks show to whoever edits the file.
        marked = marked.replace(ZWSP, "\\u200b")
        if marked == before:
            continue
        stale.append(path)
        if not check:
            path.write_text(marked, encoding="utf-8")
            print(f"mark-word-breaks: marked {path.relative_to(ROOT) if path.is_relative_to(ROOT) else path}")
    if check and stale:
        for path in stale:
            print(f"mark-word-breaks: {path} has Thai text without its word edges; run tools/mark-word-breaks.py",
                  file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
