// Runs inside the page's module before the program starts. It mounts the data folder on
// IndexedDB and loads it, so the store opens with the player's progress; writes the folder
// back whenever the program asks (after each store commit); gives the program its arguments;
// notes the person's first gesture (vibration waits for it); and keeps the game's observable
// events and frame times for the read-only window.quarrypop hook that tests, benchmarks and
// the page read (the score, the level, which screens are shown, when the menu appeared).

// This script has arrived: the loading bar counts it (web/shell.html).
if (Module["qpLoading"]) Module["qpLoading"].done("index.js");

Module["arguments"] = ["--data-dir", "/data", "--content", "/content"];
(function addPageOptions() {
  // A few options may come from the address (?lang=Russian&seed=7); only plain values pass.
  var query = new URLSearchParams(window.location.search);
  var lang = query.get("lang");
  if (lang && /^[A-Za-z]{1,32}$/.test(lang)) Module["arguments"].push("--lang", lang);
  var seed = query.get("seed");
  if (seed && /^[0-9]{1,9}$/.test(seed)) Module["arguments"].push("--seed", seed);
  // Soak runs and the memory benchmark (web/e2e/memory_bench.js): the built-in player plays
  // (?autoplay=1), SPEED frames of 1/60 s are run for each display frame (?speed=8), and a
  // first visit (no progress saved yet) starts at a given level (?level=100); a player's saved
  // progress is never changed by the address.
  if (query.get("autoplay") === "1") Module["arguments"].push("--autoplay");
  var speed = query.get("speed");
  if (speed && /^[0-9]{1,2}$/.test(speed) && Number(speed) >= 1 && Number(speed) <= 64)
    Module["arguments"].push("--frame-dt", String(1 / 60), "--frames-per-tick", speed);
  var level = query.get("level");
  if (level && /^[0-9]{1,5}$/.test(level) && Number(level) >= 1) Module["qpFirstVisitLevel"] = Number(level);
})();

// The gestures that let a page vibrate (a touch's end, a click, a key).
["touchend", "pointerup", "mousedown", "keydown", "click"].forEach(function (type) {
  window.addEventListener(type, function noteGesture() {
    Module["qpUserGestured"] = true;
    window.removeEventListener(type, noteGesture, true);
  }, true);
});

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function mountDataFolder() {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("qp-data");
  FS.syncfs(true, function (err) {
    if (err) console.warn("quarrypop: saved progress could not be read:", err);
    if (Module["qpFirstVisitLevel"] && !err && !FS.analyzePath("/data/store.db").exists) {
      FS.writeFile("/tmp/first-visit.json", JSON.stringify({ curr_level: Module["qpFirstVisitLevel"] }));
      Module["arguments"].push("--preset", "/tmp/first-visit.json");
    }
    removeRunDependency("qp-data");
  });
});

var qpPersist = { running: false, again: false, writes: 0 };
Module["qpPersistData"] = function persistDataFolder() {
  if (qpPersist.running) {
    qpPersist.again = true;
    return;
  }
  qpPersist.running = true;
  FS.syncfs(false, function (err) {
    qpPersist.running = false;
    if (err) console.warn("quarrypop: progress could not be saved:", err.errno, err.message || err);
    else qpPersist.writes++;
    if (qpPersist.again) {
      qpPersist.again = false;
      persistDataFolder();
    }
  });
};

// The main-thread time of the latest frames (ms), with when each began, in a ring.
var qpFrames = { start: new Float64Array(8192), ms: new Float32Array(8192), count: 0 };
Module["qpFrame"] = function onFrame(startMs, ms) {
  var i = qpFrames.count++ % qpFrames.ms.length;
  qpFrames.start[i] = startMs;
  qpFrames.ms[i] = ms;
};
function frameStats(sinceMs) {
  var n = Math.min(qpFrames.count, qpFrames.ms.length), times = [];
  for (var i = 0; i < n; i++) if (qpFrames.start[i] >= (sinceMs || 0)) times.push(qpFrames.ms[i]);
  if (times.length === 0) return { frames: 0, meanMs: 0, p99Ms: 0, maxMs: 0 };
  times.sort(function (a, b) { return a - b; });
  var sum = times.reduce(function (a, b) { return a + b; }, 0);
  return {
    frames: times.length,
    meanMs: sum / times.length,
    p99Ms: times[Math.min(times.length - 1, Math.floor(times.length * 0.99))],
    maxMs: times[times.length - 1],
  };
}

var qpState = { score: 0, level: 0, screens: {}, menuShownMs: null, menuFrameMs: null, events: [] };
Module["qpEvent"] = function onGameEvent(line) {
  var e;
  try {
    e = JSON.parse(line);
  } catch (err) {
    return;
  }
  if ((e.ev === "hud" || e.ev === "game") && typeof e.score === "number") qpState.score = e.score;
  if (e.ev === "game" && typeof e.level === "number") qpState.level = e.level;
  if (e.ev === "screen") {
    qpState.screens[e.name] = !!e.visible;
    // The page has something to show: what it does after the start may begin (web/shell.html).
    if (e.visible && Module["qpFirstScreen"]) {
      performance.mark("qp-first-screen");
      var first = Module["qpFirstScreen"];
      Module["qpFirstScreen"] = null;
      setTimeout(first, 0);
    }
    // The menu is in sight once it is shown and the loading cover over it is gone; the frame
    // that shows it is on screen when this animation frame has been presented.
    if (qpState.screens.WndMainMenu && !qpState.screens.wndLoading && qpState.menuShownMs === null) {
      qpState.menuShownMs = performance.now();
      requestAnimationFrame(function () {
        qpState.menuFrameMs = performance.now();
      });
    }
  }
  qpState.events.push(e);
  if (qpState.events.length > 400) qpState.events.splice(0, 200);
};

window.quarrypop = Object.freeze({
  score: function () { return qpState.score; },
  level: function () { return qpState.level; },
  screenShown: function (name) { return qpState.screens[name] === true; },
  shownScreens: function () { return Object.keys(qpState.screens).filter(function (n) { return qpState.screens[n]; }); },
  // Milliseconds from navigation to the first frame that shows the main menu (null until then).
  menuFrameMs: function () { return qpState.menuFrameMs; },
  // The main-thread time of the game's frames begun at or after sinceMs (performance.now()):
  // {frames, meanMs, p99Ms, maxMs}, over the latest 8192 frames at most.
  frameStats: frameStats,
  savedWrites: function () { return qpPersist.writes; },
  saving: function () { return qpPersist.running || qpPersist.again; },
  recentEvents: function () { return JSON.parse(JSON.stringify(qpState.events)); },
  // The progress the game keeps between launches ({level, bestScores, ...}), null until loaded.
  progress: function () {
    return Module["calledRun"] ? JSON.parse(UTF8ToString(Module["_qp_progress"]())) : null;
  },
  // TEXT with "|" after each character a line of the game's layout may end after, as the
  // native tests mark it ("one |two"); null until the program runs.
  lineBreaks: function (text) {
    if (!Module["calledRun"]) return null;
    var size = lengthBytesUTF8(text) + 1;
    var top = stackSave();
    var at = stackAlloc(size);
    stringToUTF8(text, at, size);
    var marked = UTF8ToString(Module["_qp_line_breaks"](at));
    stackRestore(top);
    return marked;
  },
  // The program's memory: {gameSeconds, memoryBytes, heapTopBytes, inUseBytes, freeBytes}, null
  // until it runs.
  memory: function () {
    return Module["calledRun"] ? JSON.parse(UTF8ToString(Module["_qp_memory"]())) : null;
  },
  // The texts drawn now: [{screen, name, text}] (screens named as by the harness's dump_ui).
  shownTexts: function () {
    return Module["calledRun"] ? JSON.parse(UTF8ToString(Module["_qp_shown_texts"]())) : [];
  },
  // What is drawn now, as the harness's dump_ui reports it: [{screen, name, kind ("text",
  // "button" or "image"), text, decor, rect: [x, y, w, h]}] with rect in the page's CSS pixels.
  uiBoxes: function () {
    if (!Module["calledRun"]) return [];
    var canvas = document.getElementById("canvas");
    var box = canvas.getBoundingClientRect();
    var sx = box.width / canvas.width, sy = box.height / canvas.height;
    return JSON.parse(UTF8ToString(Module["_qp_ui_boxes"]())).map(function (b) {
      var r = b.rect;
      return { screen: b.screen, name: b.name, kind: b.kind, text: b.text, decor: b.decor,
               rect: [box.left + r[0] * sx, box.top + r[1] * sy, r[2] * sx, r[3] * sy] };
    });
  },
  // The buttons a person could tap now: handler names and centres in the page's CSS pixels.
  tappableButtons: function () {
    if (!Module["calledRun"]) return [];
    var canvas = document.getElementById("canvas");
    var box = canvas.getBoundingClientRect();
    var sx = box.width / canvas.width, sy = box.height / canvas.height;
    return JSON.parse(UTF8ToString(Module["_qp_tappable_buttons"]())).map(function (b) {
      return { handler: b.handler, arg: b.arg, x: box.left + b.x * sx, y: box.top + b.y * sy };
    });
  },
});
