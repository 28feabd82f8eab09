// The WebGL benchmark of the browser build, in headless Chromium at a phone's viewport
// (412 x 915): every WebGL2 call the page makes, counted per animation frame, on a first
// launch (a new profile: the quality check runs and may lower the quality) from the page's
// start through the menu and PLAY seconds of holding to smash. Prints, over the frames that
// drew: WebGL calls, draws and calls per draw (medians, with the p90 frame), the calls a frame
// makes most, and every waiting call (one that makes the page wait for the GPU process) from
// the first frame of the menu on; then the page's peak memory (the renderer process's peak
// resident set, and the program's own heap) and one JSON line.
//   node web/e2e/gl_bench.js [--play-seconds=20] [--scale=2] [--cpu=1] [--screenshots=DIR]
// (--screenshots: the menu and the last moment of play as DIR/menu.png and DIR/play.png)
// (the site from build/web/site or QP_SITE, served here as web/serve.sh serves it). Counting
// wraps every call in JavaScript, so this run's frame times are not the game's: the timing
// figures come from phone_bench.js.
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, launchOptions } = require("./page_server");
const { Finger, game, poll, settleConsent, playAreaPoint, smash } = require("./phone");

// Calls that wait for the GPU process to answer: errors, completeness, status queries, pixels,
// finishing, syncs and buffer reads.
const WAITING = new Set(["getError", "checkFramebufferStatus", "readPixels", "finish", "getShaderParameter",
  "getProgramParameter", "getShaderInfoLog", "getProgramInfoLog", "clientWaitSync", "getSyncParameter",
  "getBufferSubData", "getQueryParameter", "getFramebufferAttachmentParameter", "getRenderbufferParameter",
  "getInternalformatParameter"]);
const DRAWS = new Set(["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced", "drawRangeElements"]);

function option(name, fallback) {
  const arg = process.argv.find((a) => a.startsWith(`--${name}=`));
  return arg === undefined ? fallback : arg.slice(name.length + 3);
}

function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * q))] : 0;
}

// Runs in the page before its scripts: counts each WebGL2 call into the current animation
// frame's record; a frame begins with each requestAnimationFrame callback.
function countCalls({ drawNames }) {
  const draws = new Set(drawNames);
  const state = { frames: [], current: null, menuFrame: -1, outside: {} };
  const begin = (t) => {
    state.current = { t, calls: 0, draws: 0, byName: {} };
    state.frames.push(state.current);
    if (state.menuFrame < 0 && window.quarrypop && window.quarrypop.screenShown("WndMainMenu"))
      state.menuFrame = state.frames.length - 1;
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    begin(t);
    try {
      cb(t);
    } finally {
      state.current = null;
    }
  });
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== "function" || name === "constructor") continue;
    const fn = d.value;
    proto[name] = function (...args) {
      const f = state.current;
      if (f) {
        f.calls++;
        f.byName[name] = (f.byName[name] || 0) + 1;
        if (draws.has(name)) f.draws++;
      } else {
        state.outside[name] = (state.outside[name] || 0) + 1;
      }
      return fn.apply(this, args);
    };
  }
  window.__glCounts = state;
}

// Peak resident memory of the page's renderer process (KiB), from Linux's /proc.
async function rendererPeakKiB(browserCdp) {
  const info = await browserCdp.send("SystemInfo.getProcessInfo");
  const peaks = info.processInfo.filter((p) => p.type === "renderer").map((p) => {
    try {
      const status = fs.readFileSync(`/proc/${p.id}/status`, "utf8");
      return Number((status.match(/VmHWM:\s+(\d+)/) || [0, 0])[1]);
    } catch (err) {
      return 0;
    }
  });
  return Math.max(0, ...peaks);
}

(async () => {
  const seconds = Number(option("play-seconds", 20));
  const scale = Number(option("scale", 2));
  const cpu = Number(option("cpu", 1));
  const site = path.resolve(process.env.QP_SITE || path.join(__dirname, "../../build/web/site"));
  const server = await serve(site, 0, {});
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  try {
    const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
    await context.addInitScript(countCalls, { drawNames: [...DRAWS] });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    if (cpu !== 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: cpu });
    const finger = new Finger(cdp);
    await page.goto(url);
    await settleConsent(page, finger);
    const shots = option("screenshots", "");
    if (shots) fs.mkdirSync(shots, { recursive: true });
    if (shots) await page.screenshot({ path: path.join(shots, "menu.png") });
    const spot = await playAreaPoint(page);
    await finger.tap(spot.x, spot.y);
    await poll("the menu to close", async () => !(await game.shown(page, "WndMainMenu")), 30000);
    await smash(page, finger, spot, seconds * 1000);
    if (shots) await page.screenshot({ path: path.join(shots, "play.png") });
    const quality = (await game.events(page, "quality")).map((e) => e.level);
    const counts = await page.evaluate(() => {
      const s = window.__glCounts;
      return { frames: s.frames, menuFrame: s.menuFrame, outside: s.outside };
    });
    const browserCdp = await browser.newBrowserCDPSession();
    const peakKiB = await rendererPeakKiB(browserCdp);
    const heapBytes = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));

    const drawn = counts.frames.filter((f) => f.draws > 0);
    const afterMenu = counts.menuFrame < 0 ? [] : counts.frames.slice(counts.menuFrame);
    const waits = {};
    for (const f of afterMenu)
      for (const [name, n] of Object.entries(f.byName))
        if (WAITING.has(name)) waits[name] = (waits[name] || 0) + n;
    const beforeMenu = {};
    for (const f of counts.frames.slice(0, Math.max(0, counts.menuFrame)))
      for (const [name, n] of Object.entries(f.byName))
        if (WAITING.has(name)) beforeMenu[name] = (beforeMenu[name] || 0) + n;
    for (const [name, n] of Object.entries(counts.outside))
      if (WAITING.has(name)) beforeMenu[name] = (beforeMenu[name] || 0) + n;
    // The calls of the median frame (by calls per draw), by name.
    const perDraw = drawn.map((f) => f.calls / f.draws);
    const medianPerDraw = quantile(perDraw, 0.5);
    const typical = drawn.find((f) => f.calls / f.draws === medianPerDraw) || { byName: {} };
    const top = Object.entries(typical.byName).sort((a, b) => b[1] - a[1]).slice(0, 10);
    const summary = {
      scale,
      cpu,
      frames_drawn: drawn.length,
      calls_per_frame_median: quantile(drawn.map((f) => f.calls), 0.5),
      calls_per_frame_p90: quantile(drawn.map((f) => f.calls), 0.9),
      draws_per_frame_median: quantile(drawn.map((f) => f.draws), 0.5),
      calls_per_draw_median: Number(medianPerDraw.toFixed(2)),
      calls_per_draw_p90: Number(quantile(perDraw, 0.9).toFixed(2)),
      waiting_calls_from_menu: waits,
      waiting_calls_before_menu: beforeMenu,
      quality_events: quality,
      renderer_peak_mib: Number((peakKiB / 1024).toFixed(1)),
      js_heap_mib: Number((heapBytes / 1048576).toFixed(1)),
    };
    console.log(`${drawn.length} frames drew; a frame's WebGL calls: median ${summary.calls_per_frame_median} (p90 ${summary.calls_per_frame_p90}), draws ${summary.draws_per_frame_median}, calls per draw median ${summary.calls_per_draw_median} (p90 ${summary.calls_per_draw_p90})`);
    console.log(`the median frame's calls: ${top.map(([n, c]) => `${n} ${c}`).join(", ")}`);
    console.log(`waiting calls from the first menu frame on: ${JSON.stringify(waits)}; before it: ${JSON.stringify(beforeMenu)}; quality events: ${JSON.stringify(quality)}`);
    console.log(`peak memory: renderer process ${summary.renderer_peak_mib} MiB resident, JavaScript heap ${summary.js_heap_mib} MiB`);
    console.log(JSON.stringify(summary));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
