"""What the report needs to know of the designer files before any level is played: the level
records (to name each level's kind and ring count, to weigh the work) and the remote overrides.
A file that cannot be read stops the run with one line naming it; the game itself would fall
back to its built-in lists and the report would quietly describe other levels."""

import json
import os
import shutil
import tempfile

FIELDS = ("length", "startEmpty", "fillMain", "sectorFill", "sectorLenMin", "sectorLenMax", "sectorLenRandom")
MAX_LENGTH = 200


class InputError(Exception):
    """A designer file that cannot be used: the message names the file and the fault."""


def read_json_object(path, what):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
    except OSError as e:
        raise InputError(f"{path}: cannot read the {what}: {e.strerror or e}") from None
    except UnicodeDecodeError as e:
        raise InputError(f"{path}: the {what} is not UTF-8 text ({e.reason} at byte {e.start})") from None
    try:
        doc = json.loads(text)
    except json.JSONDecodeError as e:
        raise InputError(f"{path}: the {what} is not JSON: {e.msg} at line {e.lineno} column {e.colno}") from None
    if not isinstance(doc, dict):
        raise InputError(f"{path}: the {what} is not a JSON object")
    return doc


def is_relax(level):
    return level == 6 or level % 10 == 0


class Levels:
    """The three record lists of a levels file and the rule that picks a record for a level."""

    def __init__(self, path):
        self.path = path
        doc = read_json_object(path, "levels file")
        road = doc.get("road")
        if not isinstance(road, dict):
            raise InputError(f"{path}: the levels file has no \"road\" object")
        self.settings = self._list(road, "settings")
        self.loop = self._list(road, "settingsLoop")
        if not self.loop:
            raise InputError(f"{path}: \"road\".\"settingsLoop\" is empty: levels past the hand-made ones cannot be built")
        relax = road.get("relaxLevel")
        if not isinstance(relax, dict):
            raise InputError(f"{path}: \"road\".\"relaxLevel\" is missing or not an object")
        self.relax = relax

    def _list(self, road, member):
        items = road.get(member)
        if not isinstance(items, list):
            raise InputError(f"{self.path}: \"road\".\"{member}\" is missing or not a list")
        return items

    def kind(self, level):
        if is_relax(level):
            return "relax"
        return "hand-made" if 2 * len(self.settings) > level else "loop"

    def record(self, level):
        """The designer record of a level as the tower builder picks it (length included)."""
        if is_relax(level):
            return dict(self.relax)
        if 2 * len(self.settings) > level:
            return dict(self.settings[(level // 2) % len(self.settings)])
        j = level - 2 * len(self.settings)
        rec = dict(self.loop[j % len(self.loop)])
        rec["length"] = max(100, min(MAX_LENGTH, 100 + 2 * j))
        return rec

    def loop_sample(self, after, count):
        """Levels past `after` that use each loop record once (relax levels skipped)."""
        out, seen = [], set()
        level = max(after + 1, 2 * len(self.settings))
        while len(out) < count and level < after + 10 * (count + len(self.loop)) + 20:
            if not is_relax(level):
                entry = (level - 2 * len(self.settings)) % len(self.loop)
                if entry not in seen:
                    seen.add(entry)
                    out.append(level)
            level += 1
        return out


def expected_rings(levels, level):
    try:
        return max(1, min(MAX_LENGTH, int(levels.record(level).get("length", 40))))
    except (TypeError, ValueError):
        return 40


def remote_overrides(doc, level):
    """The remote keys that change this level's record ("z_<level>_lvl_..."), as text."""
    prefix = f"z_{level}_"
    return ", ".join(f"{k[len(prefix):]}={v}" for k, v in sorted(doc.items()) if k.startswith(prefix))


class ContentFolder:
    """The folder the game reads: the built-in content with the files of --content DIR laid
    over it, so a folder holding only levels.json is enough."""

    def __init__(self, builtin, overlay):
        self.builtin = builtin
        self.overlay = overlay
        self.path = builtin
        self._tmp = None
        if overlay:
            if not os.path.isdir(overlay):
                raise InputError(f"{overlay}: the content folder does not exist")
            self._tmp = tempfile.mkdtemp(prefix="qp-balance-content-")
            for name in os.listdir(builtin):
                os.symlink(os.path.join(builtin, name), os.path.join(self._tmp, name))
            for name in os.listdir(overlay):
                target = os.path.join(self._tmp, name)
                if os.path.lexists(target):
                    os.unlink(target)
                os.symlink(os.path.abspath(os.path.join(overlay, name)), target)
            self.path = self._tmp

    def levels_file(self):
        if self.overlay and os.path.exists(os.path.join(self.overlay, "levels.json")):
            return os.path.join(self.overlay, "levels.json")
        if self.overlay:
            raise InputError(f"{os.path.join(self.overlay, 'levels.json')}: cannot read the levels file: no such file")
        return os.path.join(self.builtin, "levels.json")

    def close(self):
        if self._tmp:
            shutil.rmtree(self._tmp, ignore_errors=True)
            self._tmp = None
