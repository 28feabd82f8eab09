"""Plays one level at one skill: quarrypop runs headless with the skill player and a preset of
the level; its trace is read as it comes. A run ends at the first pass, or when the game moves on
to another level (its restart button skips a level lost twice in a row), or when the attempts
of the budget are used; new runs with the next seeds follow until the budget is played."""

import concurrent.futures
import json
import os
import shutil
import subprocess
import tempfile
import threading

# Game seconds one run may take before its open attempt counts as given up.
RUN_SECONDS = 600.0
ADS_OFF = "interstitial=none,rewarded=none,banner=none,mrec=none"
NOW = "2026-03-02T12:00:00"


# The game processes running now, so that an interrupted report leaves none behind.
_live = set()
_live_lock = threading.Lock()
_stopping = threading.Event()


def stop_all():
    _stopping.set()
    with _live_lock:
        for proc in _live:
            proc.terminate()


def play_all(jobs, workers, done=None):
    """Plays every job (see play_unit) with `workers` game processes at once and returns their
    results as JSON dicts, in the order of `jobs`; done(job) is called as each one ends. On an
    interrupt the games are stopped and KeyboardInterrupt goes on up."""
    def one(job):
        unit = play_unit(job)
        if done:
            done(job)
        return unit.to_json()

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=workers)
    try:
        results = list(pool.map(one, jobs))
    except KeyboardInterrupt:
        stop_all()
        pool.shutdown(wait=True, cancel_futures=True)
        raise
    pool.shutdown()
    return results


def seed_for(base, level, skill_index, run):
    return (base * 1000003 + level * 7919 + skill_index * 104729 + run * 15485863) & 0xFFFFFFFF


class UnitResult:
    """The attempts of one level at one skill, in the order they were played."""

    def __init__(self, level, skill):
        self.level = level
        self.skill = skill
        # {"passed", "seconds", "score", "fire_seconds", "gave_up", "ring"}: ring is the number of
        # rings the attempt broke, so a failed one ended on the ring of that index from the top.
        self.attempts = []
        self.rings = None
        self.parts = 0
        self.walls = 0
        self.error = None   # the level could not be built or played
        self.notes = []       # lines the game logged about this level's record
        self.file_notes = []  # lines it logged about the designer files as a whole

    def to_json(self):
        return {"level": self.level, "skill": self.skill, "attempts": self.attempts, "rings": self.rings,
                "parts": self.parts, "walls": self.walls, "error": self.error, "notes": self.notes, "file_notes": self.file_notes}


class _Run:
    """The reading of one run's trace."""

    def __init__(self, unit, budget):
        self.unit = unit
        self.budget = budget
        self.start = None
        self.fire_on = None
        self.fire = 0.0
        self.built = False
        self.done = False
        self.killed = 0

    def _end_attempt(self, t, passed, score, gave_up=False):
        if self.start is None:
            return
        if self.fire_on is not None:
            self.fire += t - self.fire_on
            self.fire_on = t
        self.unit.attempts.append({"passed": passed, "seconds": round(t - self.start, 3), "score": score,
                                   "fire_seconds": round(self.fire, 3), "gave_up": gave_up, "ring": self.killed})
        self.start = None
        if passed or len(self.unit.attempts) >= self.budget:
            self.done = True

    def line(self, text):
        # Most lines are sounds and store writes: only three kinds matter here.
        if '"ev":"game"' not in text and '"ev":"player"' not in text and '"ev":"build"' not in text:
            return
        e = json.loads(text)
        t = e["t"]
        if e["ev"] == "build":
            if e["level"] != self.unit.level:
                self.done = True  # the game has moved on to the next level
                return
            self.built = True
            self.unit.rings = e["rings"]
        elif e["ev"] == "player":
            if e["what"] == "ring":
                self.unit.parts += e["parts"]
                self.unit.walls += e["walls"]
            elif e["what"] == "fire":
                if e["on"] and self.fire_on is None:
                    self.fire_on = t
                elif not e["on"] and self.fire_on is not None:
                    if self.start is not None:
                        self.fire += t - max(self.fire_on, self.start)
                    self.fire_on = None
        elif e["ev"] == "game":
            call = e["call"]
            self.killed = e.get("killed", self.killed)
            if call == "Restart":
                if e["level"] != self.unit.level:
                    self.done = True
                    return
                self.start = t
                self.fire = 0.0
                self.fire_on = t if self.fire_on is not None else None
            elif call == "onCrash":
                self._end_attempt(t, False, e["local_score"])
            elif call in ("onFinishFirst", "onFinish"):
                # A finish without glass (level 1, no gift left) goes straight to onFinish.
                self._end_attempt(t, True, e["local_score"])

    def finish(self, t):
        """The run ended by its time limit: an attempt still open was given up."""
        if self.start is not None and not self.done:
            self._end_attempt(t, False, None, gave_up=True)


def play_unit(job):
    """job: dict with binary, level, skill (name, ms, sd, miss, index), attempts, seed, content,
    remote, frame_dt and first_run (the index of its first run among the seeds, so that several
    units of one level play different towers). Returns a UnitResult."""
    unit = UnitResult(job["level"], job["skill"]["name"])
    data_root = tempfile.mkdtemp(prefix="qp-balance-")
    try:
        preset = os.path.join(data_root, "preset.json")
        with open(preset, "w") as f:
            json.dump({"curr_level": job["level"]}, f)
        run = 0
        while len(unit.attempts) < job["attempts"] and unit.error is None and not _stopping.is_set():
            before = len(unit.attempts)
            _play_run(job, unit, preset, os.path.join(data_root, f"run{run}"), job.get("first_run", 0) + run)
            run += 1
            if len(unit.attempts) == before and unit.error is None and not _stopping.is_set():
                unit.error = "no attempt was played (the level never started)"
    finally:
        shutil.rmtree(data_root, ignore_errors=True)
    return unit


def _play_run(job, unit, preset, data_dir, run):
    skill = job["skill"]
    args = [job["binary"], "--headless", "--data-dir", data_dir, "--preset", preset, "--trace", "-",
            "--seed", str(seed_for(job["seed"], job["level"], skill["index"], run)), "--now", NOW,
            "--ads", ADS_OFF, "--seconds", str(RUN_SECONDS),
            "--skill", f"{skill['ms']},{skill['sd']},{skill['miss']}"]
    if job.get("frame_dt"):
        args += ["--frame-dt", str(job["frame_dt"])]
    if job.get("content"):
        args += ["--content", job["content"]]
    if job.get("remote"):
        # The harness's fetch answers half a second in, after the level is built: the document
        # is also laid down as the cache of an earlier fetch, so the first tower already has it,
        # as for a player who fetched it on an earlier launch.
        os.makedirs(data_dir, exist_ok=True)
        shutil.copyfile(job["remote"], os.path.join(data_dir, "remote_config.json"))
        args += ["--remote", job["remote"]]
    reader = _Run(unit, job["attempts"])
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        with _live_lock:
            _live.add(proc)
        last_t = 0.0
        for raw in proc.stdout:
            text = raw.decode("utf-8", "replace")
            reader.line(text)
            if reader.done:
                break
            if text.startswith('{"t":'):
                last_t = float(text[5:text.index(",")])
        stopped = reader.done
        if stopped:
            proc.terminate()
        proc.stdout.close()
        code = proc.wait()
        with _live_lock:
            _live.discard(proc)
        err.seek(0)
        lines = [l.strip() for l in err.read().decode("utf-8", "replace").splitlines() if l.strip()]
    _keep_notes(unit, lines)
    if not stopped:
        if code != 0:
            unit.error = f"quarrypop exited with status {code}" + (f": {lines[-1]}" if lines else "")
            return
        reader.finish(last_t)
    if not reader.built and not unit.attempts:
        unit.error = unit.error or "the tower was never built"


def _keep_notes(unit, lines):
    # The game logs one line for each record it had to repair: a remote override of this level
    # names the level; a record of the file names its place in the file (every run logs those).
    for l in lines:
        if not (l.startswith("[road]") or l.startswith("[content]")):
            continue
        target = unit.notes if f"level {unit.level}:" in l else unit.file_notes
        if l not in target:
            target.append(l)
