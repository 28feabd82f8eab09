#!/usr/bin/env python3
"""Random player: any input, in any order, against the real program, with invariants.

Each seed is one player's session on one data folder: one to three runs of
`quarrypop --headless`, a random script each (presses with no position and releases, touches at
random screen points, clicks of any button of the game, now and then the same click twice in
one frame, ad states that fail, close early or never display, the network off and on, clock
jumps of +-1 day), and now and then a SIGKILL in the middle of a run, after which the next run
starts on the same folder. The last run ends with 30 s of taps on the buttons that lead back to
play and presses of the play area. From the traces and the store it checks:

  death-once     no onCrash after an onCrash without a Restart or Continue between
  covered-play   no ring smashed while a screen, popup, the terms or consent step, or a
                 full-screen ad card covers the game
  level-by-win   the level rises only after a win (an onFinish of that level) or the second
                 restart of a level from its game-over screen, and by one
  consent-first  nothing reaches the app-analytics, attribution or social client, nor the
                 attribution record, before the consent flow settles
  store          num_coins >= 0; cupp_balls falls only while a bonus stage pours; unlocked
                 skins stay unlocked; curr_level and best_scores never fall; after each run the
                 store holds the last value the trace wrote for every key
  liveness       within 30 s of taps on shown buttons the ball is played again
  clean-exit     every run that was not killed exits 0, and no run logs an error line
  trace-lines    every trace line is one JSON object, but the last line of a killed run, which
                 the kill may have cut

and prints, for each invariant, how many seeds broke it and the first seed that did, with what
it saw. Exit status 1 when any seed broke any invariant.

  tools/random_player.py --binary build/release/quarrypop                 # 20 seeds of 60 s
  tools/random_player.py --binary ... --also 470,122                      # and the seeds that broke
  tools/random_player.py --binary build/release/quarrypop --seeds 500 -j 6  # the long run
  tools/random_player.py --binary ... --only 137 --keep /tmp/seed137      # one seed, files kept
"""
import argparse
import json
import multiprocessing
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1080, 1920
LIVENESS_SECONDS = 30.0

# Every button of the game by its handler, with the arguments it is bound with.
BUTTONS = [
    ("GDPRWindowController.onClickAccept", None), ("GDPRWindowController.onClickTerms", None),
    ("GDPRWindowController.onClickPrivacy", None), ("ConsentFormScreen.onClickConsent", None),
    ("ConsentFormScreen.onClickDoNotConsent", None), ("UIProc.onClickContinue", None),
    ("UIProc.onClickNext", True), ("UIProc.onClickNext", False), ("UIProc.onClickSmartRestart", None),
    ("WndGameOver.onClickContinueCancel", None), ("WndMainMenu.onClickInfo", None),
    ("WndMainMenu.onClickMute", None), ("WndMainMenu.onClickRateUS", None),
    ("WndMainMenu.onClickSettings", None), ("WndMainMenu.onClickShop", None),
    ("WndMainMenu.onClickVibro", None), ("WndRateUS.onClickClose", None), ("WndRateUS.onClickRate", None),
    ("WndRateUS.onClickRateUS", None), ("wndGameWin.onClickInstagram", None), ("wndInfo.onClickCMP", None),
    ("wndInfo.onClickGDPR", None), ("wndInfo.onClickOK", None), ("wndMessage.onClickOK", None),
    ("wndShop.onClickClose", None), ("wndShop.onClickItem", 0), ("wndShop.onClickItem", 3),
    ("wndShop.onClickLeft", True), ("wndShop.onClickLeft", False), ("wndShop.onClickMoreCoins", None),
    ("wndShop.onClickRandom", None), ("wndShop.onClickSheet", 1), ("wndSkinOffer.onClickClose", None),
    ("wndSkinOffer.onClickReward", None), ("HouseAds.onClickClose", None),
]
# The ways back to play from any screen, tapped in turn in the liveness phase.
WAY_OUT = [
    ("GDPRWindowController.onClickAccept", None), ("ConsentFormScreen.onClickConsent", None),
    ("wndMessage.onClickOK", None), ("wndInfo.onClickOK", None), ("wndShop.onClickClose", None),
    ("wndSkinOffer.onClickClose", None), ("WndRateUS.onClickClose", None), ("HouseAds.onClickClose", None),
    ("WndGameOver.onClickContinueCancel", None), ("UIProc.onClickSmartRestart", None),
    ("UIProc.onClickNext", False),
]
COVERING = {"WndGameOver", "wndGameWin", "wndShop", "wndSkinOffer", "WndRateUS", "wndInfo", "wndMessage", "wndLoading"}
AD_STATES = {"interstitial": ["ready", "none", "fail", "nodisplay"], "rewarded": ["ready", "none", "fail", "early", "nodisplay"],
             "banner": ["ready", "none", "fail"], "mrec": ["ready", "none", "fail"]}
CLIENT_VIAS = {"GameAnalytics", "FBMan", "delivered"}
INVARIANTS = ["death-once", "covered-play", "level-by-win", "consent-first", "store", "liveness", "clean-exit",
              "trace-lines"]


def click_line(at, target, arg):
    line = {"at": round(at, 3), "click": target}
    if arg is not None:
        line["arg"] = arg
    return line


def random_script(rng, start, end):
    """Timed actions between start and end (game seconds), sorted."""
    out = []
    t = start + rng.uniform(0.0, 0.4)
    while t < end:
        kind = rng.random()
        if kind < 0.30:
            hold = rng.choice([rng.uniform(0.03, 0.3), rng.uniform(0.3, 1.5)])
            out += [{"at": round(t, 3), "press": True}, {"at": round(min(t + hold, end), 3), "press": False}]
        elif kind < 0.50:
            hold = rng.uniform(0.03, 1.0)
            x, y = rng.uniform(0, SCREEN_W), rng.uniform(0, SCREEN_H)
            out += [{"at": round(t, 3), "touch": True, "x": round(x, 1), "y": round(y, 1)},
                    {"at": round(min(t + hold, end), 3), "touch": False}]
        elif kind < 0.85:
            target, arg = rng.choice(BUTTONS)
            out.append(click_line(t, target, arg))
            if rng.random() < 0.15:  # a double tap: the same button twice in one frame
                out.append(click_line(t, target, arg))
        elif kind < 0.93:
            fmt = rng.choice(list(AD_STATES))
            out.append({"at": round(t, 3), "ads": fmt + "=" + rng.choice(AD_STATES[fmt])})
        elif kind < 0.97:
            out.append({"at": round(t, 3), "network": rng.random() < 0.6})
        else:
            out.append({"at": round(t, 3), "clock": rng.choice([86400, -86400])})
        t += rng.expovariate(1 / 0.35)
    return out


def liveness_script(start, end):
    out, t, i = [], start, 0
    while t < end:
        target, arg = WAY_OUT[i % len(WAY_OUT)]
        out.append(click_line(t, target, arg))
        if i % 4 == 0:  # long enough to reach the ring below from the top of a bounce
            out += [{"at": round(t + 0.05, 3), "press": True}, {"at": round(t + 0.6, 3), "press": False}]
        t += 0.25
        i += 1
    return out


def read_store(path):
    if not os.path.exists(path):
        return {}
    con = sqlite3.connect("file:" + path + "?mode=ro", uri=True, timeout=5)
    try:
        if con.execute("SELECT 1 FROM sqlite_master WHERE type='table' AND name='kv'").fetchone() is None:
            return {}
        return dict(con.execute("SELECT key, value FROM kv").fetchall())
    finally:
        con.close()


def run_segment(binary, data_dir, args, script, kill_at, index):
    """One run; returns (trace events, exit code or None when killed, stderr text, the trace lines
    that are not JSON but the last line of a killed run, which the kill may have cut)."""
    script_path = os.path.join(data_dir, "script%d.jsonl" % index)
    with open(script_path, "w") as f:
        f.write("".join(json.dumps(a) + "\n" for a in sorted(script, key=lambda a: a["at"])))
    err_path = os.path.join(data_dir, "stderr%d.txt" % index)
    trace_path = os.path.join(data_dir, "trace%d.jsonl" % index)
    cmd = [binary, "--headless", "--data-dir", data_dir, "--trace", "-", "--script", script_path] + args
    events, killed, broken, last = [], False, [], None
    with open(err_path, "wb") as err, open(trace_path, "w") as keep:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err, text=True,
                                errors="replace")
        for line in proc.stdout:
            keep.write(line)
            last = line
            try:
                e = json.loads(line)
            except ValueError:
                broken.append(line)
                continue
            events.append(e)
            if kill_at is not None and not killed and e.get("t", 0) >= kill_at:
                proc.send_signal(signal.SIGKILL)
                killed = True
        code = proc.wait()
    with open(err_path, errors="replace") as f:
        stderr = f.read()
    # Only the kill may cut a line, and only the last: it has no end of line.
    if killed and broken == [last] and not last.endswith("\n"):
        broken = []
    return events, (None if killed else code), stderr, broken


def play_seed(binary, seed, seconds, keep=None):
    """Plays one seed; returns {invariant: message} for every invariant it broke."""
    rng = random.Random(seed)
    tmp = None
    data_dir = keep
    if data_dir:
        os.makedirs(data_dir, exist_ok=True)
    else:
        tmp = tempfile.TemporaryDirectory(prefix="qp-random-")
        data_dir = tmp.name
    try:
        return Session(binary, seed, seconds, rng, data_dir).play()
    finally:
        if tmp:
            tmp.cleanup()


class Session:
    def __init__(self, binary, seed, seconds, rng, data_dir):
        self.binary, self.seed, self.seconds, self.rng, self.dir = binary, seed, seconds, rng, data_dir
        self.faults = {}
        # Carried across runs on the same folder: the store's values as the traces wrote them.
        self.values = {}
        self.finished_level = None  # the level last won, until the level moves on
        self.smart_skip = None      # a level whose next restart skips it

    def fault(self, name, message):
        self.faults.setdefault(name, message)

    def play(self):
        rng = self.rng
        preset = {}
        if rng.random() < 0.6:
            preset["cons"] = 1
        if rng.random() < 0.4:
            preset["curr_level"] = rng.choice([1, 2, 3, 5, 6, 9, 10, 12, 19, 20])
        if rng.random() < 0.3:
            preset["cupp_balls"] = rng.randint(0, 10)
        if rng.random() < 0.3:
            preset["num_coins"] = rng.choice([0, 50, 500, 5000])
        if rng.random() < 0.3:
            preset["ad_counter"] = rng.randint(0, 8)
        self.values.update(preset)
        preset_path = os.path.join(self.dir, "preset.json")
        with open(preset_path, "w") as f:
            json.dump(preset, f)
        cmp = rng.choice(["not-required", "not-required", "required", "obtained", "unknown", "error"])
        runs = rng.choice([1, 1, 2, 2, 3])
        left = self.seconds
        for index in range(runs):
            last = index == runs - 1
            length = left if last else rng.uniform(0.25, 0.5) * left
            left -= length
            kill_at = None if last or rng.random() < 0.3 else rng.uniform(0.5, length)
            live_from = max(0.0, length - LIVENESS_SECONDS) if last else None
            script = random_script(rng, 0.0, live_from if last else length)
            if last:
                script += liveness_script(live_from, length)
            args = ["--seed", str(self.seed * 10 + index), "--seconds", "%.3f" % length, "--cmp", cmp,
                    "--network", rng.choice(["on", "on", "off"])]
            if index == 0:
                args += ["--preset", preset_path]
            events, code, stderr, broken = run_segment(self.binary, self.dir, args, script, kill_at, index)
            where = "run %d" % index
            if broken:
                self.fault("trace-lines", "%s wrote %d trace lines that are not JSON, first %r" % (
                    where, len(broken), broken[0][:200]))
            self.check_run(events, where)
            self.check_exit(code, stderr, where)
            self.check_store_kept(where, killed=code is None)
            if last:
                self.check_liveness(events, live_from, length)
        self.check_record()
        return self.faults

    def check_exit(self, code, stderr, where):
        if code is not None and code != 0:
            self.fault("clean-exit", "%s exited %d: %s" % (where, code, stderr.strip()[-300:]))
        for line in stderr.splitlines():
            if "] error:" in line:
                self.fault("clean-exit", "%s logged: %s" % (where, line))
                break

    def check_store_kept(self, where, killed):
        try:
            store = read_store(os.path.join(self.dir, "store.db"))
        except sqlite3.Error as e:
            self.fault("store", "%s: the store does not open: %s" % (where, e))
            return
        differ = []
        for key, value in self.values.items():
            have = store.get(key)
            same = have == value or (isinstance(value, float) and isinstance(have, float) and abs(have - value) < 1e-4)
            if not same:
                differ.append((key, have, value))
        # A kill may land between a write's commit and its trace line: one key may be a step
        # ahead of the trace, and the store is what the next run starts from.
        if killed and len(differ) <= 1:
            for key, have, _ in differ:
                self.values[key] = have
            return
        for key, have, value in differ[:1]:
            self.fault("store", "%s: %s is %r in the store, the trace wrote %r last" % (where, key, have, value))

    def check_run(self, events, where):
        crashed = False
        covered = {}          # screen name -> since when it has been shown
        consent_cover = None  # the terms popup or the consent form, since when
        ad_card = None        # a full-screen ad on screen, since when
        settled = False
        in_bonus = False
        last_crash_level = None
        restarted = []  # levels restarted from their game-over screen, in this process
        self.finished_level = self.smart_skip = None  # a win screen does not outlive its process
        for e in events:
            t, ev = e.get("t", 0.0), e.get("ev")
            at = "%s t=%.3f" % (where, t)
            if ev == "consent":
                if e["step"] == "popup_shown" and consent_cover is None:
                    consent_cover = t
                if e["step"] == "settled":
                    settled, consent_cover = True, None
                # The terms popup reopened from the info screen after consent settled: accepting
                # only closes it again, no further step follows.
                if e["step"] == "accepted" and settled:
                    consent_cover = None
            elif ev == "screen":
                if e["visible"]:
                    covered.setdefault(e["name"], t)
                else:
                    covered.pop(e["name"], None)
            elif ev == "ad" and e["format"] in ("interstitial", "rewarded"):
                if e["event"] == "shown":
                    ad_card = t
                elif e["event"] == "hidden":
                    ad_card = None
            elif ev == "analytics" and e["via"] in CLIENT_VIAS and not settled:
                self.fault("consent-first", "%s: %s %s before consent settled" % (at, e["via"], e["name"]))
            elif ev == "build":
                # A build of the level that just crashed is a restart from the game-over screen; the
                # restart button skips a level on its second use in one process.
                if last_crash_level == e["level"]:
                    restarted.append(e["level"])
                last_crash_level = None
            elif ev == "game":
                call = e["call"]
                if call == "onCrash":
                    if crashed:
                        self.fault("death-once", "%s: a second onCrash (score %d) for one death" % (at, e["score"]))
                    crashed = True
                    last_crash_level = e["level"]
                    if restarted.count(e["level"]) >= 1:
                        self.smart_skip = e["level"]
                elif call in ("Restart", "Continue"):
                    crashed = False
                    if call == "Restart":
                        in_bonus = False
                elif call == "onCuppFilled":
                    in_bonus = True
                elif call == "onFinish":
                    self.finished_level = e["level"]
                elif call == "onBrickCrash":
                    covers = [n for n, since in covered.items() if n in COVERING and t > since + 0.1]
                    if consent_cover is not None and t > consent_cover + 0.1:
                        covers.append("the consent step")
                    if ad_card is not None and t > ad_card + 0.1:
                        covers.append("an ad card")
                    if covers:
                        self.fault("covered-play", "%s: a ring smashed under %s" % (at, ", ".join(sorted(covers))))
            elif ev == "store":
                self.check_store_write(e, in_bonus and "wndGameWin" not in covered, at)

    def check_level_step(self, before, value, at):
        """A write of curr_level: one up, after a win of that level or its second restart."""
        if value < before or value > before + 1:
            self.fault("level-by-win", "%s: curr_level %d -> %d" % (at, before, value))
        elif value == before + 1 and self.finished_level != before and self.smart_skip != before:
            self.fault("level-by-win", "%s: curr_level %d -> %d without a win" % (at, before, value))
        self.finished_level = self.smart_skip = None

    def check_store_write(self, e, pouring, at):
        key = e["key"]
        if e.get("deleted"):
            self.values.pop(key, None)
            return
        value = e["value"]
        before = self.values.get(key)
        self.values[key] = value
        if key == "num_coins" and value < 0:
            self.fault("store", "%s: num_coins %d" % (at, value))
        elif key == "cupp_balls" and before is not None and value < before and not pouring:
            self.fault("store", "%s: cupp_balls %d -> %d outside a pour" % (at, before, value))
        elif key.startswith("shop_item_unlocked_") and before == 1 and value != 1:
            self.fault("store", "%s: %s locked again" % (at, key))
        elif key == "curr_level" and before is not None:
            self.check_level_step(before, value, at)
        elif key == "best_scores" and before is not None and value < before:
            self.fault("store", "%s: %s fell %d -> %d" % (at, key, before, value))

    def check_liveness(self, events, live_from, end):
        if end - live_from < LIVENESS_SECONDS - 1e-6:
            return  # too short a run to ask it
        for e in events:
            if e.get("ev") == "game" and e["call"] in ("onBrickCrash", "onCrash") and live_from < e["t"] <= end:
                return
        screens = {}
        for e in events:
            if e.get("ev") == "screen":
                screens[e["name"]] = e["visible"]
        shown = sorted(n for n, v in screens.items() if v)
        self.fault("liveness", "no play in the last %.0f s; screens shown at the end: %s" % (LIVENESS_SECONDS, shown))

    def check_record(self):
        path = os.path.join(self.dir, "attribution.jsonl")
        if not os.path.exists(path):
            return
        with open(path, errors="replace") as f:
            for line in f:
                try:
                    j = json.loads(line)
                except ValueError:
                    continue  # a line cut short by a kill
                if j.get("before_start"):
                    self.fault("consent-first", "attribution record: %s before the service started" % j.get("name"))
                    return


def work(job):
    binary, seed, seconds = job
    try:
        return seed, play_seed(binary, seed, seconds)
    except Exception as e:  # a broken seed is reported, never lost
        return seed, {"clean-exit": "the player itself failed: %r" % e}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=os.environ.get("QP_BINARY", "build/release/quarrypop"))
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--also", default="", help="comma list of seeds played besides (the faults found before)")
    ap.add_argument("--seconds", type=float, default=60.0, help="game seconds per seed, over all its runs")
    ap.add_argument("-j", "--jobs", type=int, default=2)
    ap.add_argument("--only", type=int, help="play this one seed")
    ap.add_argument("--keep", help="with --only: the data folder to play in and keep (scripts, traces, store)")
    opts = ap.parse_args()
    if not os.access(opts.binary, os.X_OK):
        print("random_player: no program at " + opts.binary, file=sys.stderr)
        return 2
    if opts.only is not None:
        faults = play_seed(opts.binary, opts.only, opts.seconds, opts.keep)
        for name, message in faults.items():
            print("seed %d breaks %s: %s" % (opts.only, name, message))
        print("seed %d: %s" % (opts.only, "clean" if not faults else "%d invariants broken" % len(faults)))
        return 1 if faults else 0

    seeds = list(range(opts.first_seed, opts.first_seed + opts.seeds))
    seeds += [int(x) for x in opts.also.split(",") if x.strip() and int(x) not in seeds]
    print("random player: %d seeds of %.0f s on %s, %d at a time" % (len(seeds), opts.seconds, opts.binary, opts.jobs),
          flush=True)
    started = time.monotonic()
    broken = {name: [] for name in INVARIANTS}
    first_message = {}
    done = 0
    with multiprocessing.Pool(opts.jobs) as pool:
        for seed, faults in pool.imap_unordered(work, [(opts.binary, s, opts.seconds) for s in seeds]):
            done += 1
            for name, message in faults.items():
                broken[name].append(seed)
                if name not in first_message or seed < first_message[name][0]:
                    first_message[name] = (seed, message)
            if done % 25 == 0 or done == len(seeds):
                print("  %d/%d seeds, %.0f s" % (done, len(seeds), time.monotonic() - started), flush=True)
    failed = False
    for name in INVARIANTS:
        if not broken[name]:
            print("ok    %-13s all %d seeds" % (name, len(seeds)))
            continue
        failed = True
        seed, message = first_message[name]
        print("FAIL  %-13s %d seeds, first seed %d: %s" % (name, len(broken[name]), seed, message))
    print("%d seeds in %.1f s wall" % (len(seeds), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
