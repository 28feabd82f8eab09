// The phone benchmark of the browser build, in headless Chromium at a phone's viewport:
//  1. first visits on a slow phone (network as Chromium's Slow 4G preset names it: 150 ms round
//     trip, 1.6 Mbit/s down, 750 kbit/s up; CPU slowed 4x), each in a new profile: the time
//     from navigation to the first button a person can tap (the consent popup's), the bytes
//     the page downloaded by then (as they came over the wire, headers included), and the
//     longest main-thread task before it (the browser's long-task entries, over 50 ms);
//  2. play (network unthrottled): the main-loop time of each frame while holding to smash,
//     from the page's frameStats(), at CPU 1x and then 4x.
// Prints each run, the medians and one JSON line.
//   node web/e2e/phone_bench.js [runs] [--encodings=br,gzip] [--play-seconds=15] [--play-scale=2]
//                               [--locale=en-US]
// (the site from build/web/site or QP_SITE, served here as web/serve.sh serves it; with
// --encodings=gzip the server sends no brotli, with --encodings= nothing compressed).
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, launchOptions } = require("./page_server");
const { Finger, game, poll, settleConsent, playAreaPoint, smash } = require("./phone");

const slow4g = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (750e3 / 8) };
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function option(name, fallback) {
  const arg = process.argv.find((a) => a.startsWith(`--${name}=`));
  return arg === undefined ? fallback : arg.slice(name.length + 3);
}

// One first visit on the slow phone: {ms, bytes, requests}.
async function firstVisit(browser, server, url, locale) {
  const context = await browser.newContext({ ...phone, locale });
  try {
    // The main thread's long tasks from the start.
    await context.addInitScript(() => {
      window.qpBenchLongTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.qpBenchLongTasks.push({ start: e.startTime, ms: e.duration });
      }).observe({ type: "longtask", buffered: true });
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", slow4g);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    let bytes = 0, requests = 0;
    cdp.on("Network.loadingFinished", (e) => {
      bytes += e.encodedDataLength;
      requests++;
    });
    await page.goto(url, { waitUntil: "commit" });
    const found = await page.waitForFunction(
      () => window.quarrypop && window.quarrypop.tappableButtons().length > 0 && performance.now(), null,
      { polling: 50, timeout: 180000 });
    const ms = await found.jsonValue();
    const pageBytes = bytes;
    const longTasks = await page.evaluate((until) => window.qpBenchLongTasks.filter((t) => t.start < until), ms);
    const longestTaskMs = Math.round(Math.max(0, ...longTasks.map((t) => t.ms)));
    // When the last of the page's downloads ended: the rest of the wait is the phone's CPU.
    const downloadedMs = await page.evaluate(() => Math.max(...performance.getEntriesByType("resource").map((r) => r.responseEnd)));
    // The page's marks of its start: compiled, instantiated, runtime up, first screen.
    const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, Math.round(m.startTime)])));
    // Then the service worker keeps the build: what it fetched on top of the page's own.
    const before = server.sentBytes;
    await poll("the service worker to hold the build", () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !!(registration && registration.active && registration.active.state === "activated");
    }), 180000);
    return { ms, downloadedMs, marks, bytes: pageBytes, requests, longestTaskMs, longTasks: longTasks.length,
      startBodyBytes: before, workerBodyBytes: server.sentBytes - before };
  } finally {
    await context.close();
  }
}

// Plays for seconds at each CPU rate; frame figures per rate.
async function play(browser, url, seconds, scale) {
  const context = await browser.newContext({ ...phone, deviceScaleFactor: scale });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(cdp);
    await page.goto(url);
    await settleConsent(page, finger);
    const spot = await playAreaPoint(page);
    await finger.tap(spot.x, spot.y);
    await poll("the menu to close", async () => !(await game.shown(page, "WndMainMenu")), 30000);
    const figures = {};
    for (const rate of [1, 4]) {
      await cdp.send("Emulation.setCPUThrottlingRate", { rate });
      await page.waitForTimeout(1000);
      const since = await page.evaluate(() => performance.now());
      await smash(page, finger, spot, seconds * 1000);
      figures[`${rate}x`] = await page.evaluate((t) => window.quarrypop.frameStats(t), since);
    }
    return figures;
  } finally {
    await context.close();
  }
}

(async () => {
  const runs = Number(process.argv.slice(2).find((a) => /^\d+$/.test(a)) || 3);
  const encodings = option("encodings", "br,gzip").split(",").filter(Boolean);
  const seconds = Number(option("play-seconds", 15));
  // Software GL draws a 2x phone screen at a few frames a second; 1 shows how much of a
  // frame's main-loop time waits on drawing.
  const scale = Number(option("play-scale", phone.deviceScaleFactor));
  // The reader's language (navigator.language): th-TH fetches the Thai fonts and translation
  // before the start.
  const locale = option("locale", "en-US");
  const site = path.resolve(process.env.QP_SITE || path.join(__dirname, "../../build/web/site"));
  const server = await serve(site, 0, { encodings });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  try {
    const visits = [];
    for (let i = 0; i < runs; i++) {
      server.sentBytes = 0;
      const v = await firstVisit(browser, server, url, locale);
      visits.push(v);
      console.log(`first visit ${i + 1}: ${(v.ms / 1000).toFixed(2)} s to the first tappable button (downloads done at ${(v.downloadedMs / 1000).toFixed(2)} s), ${Math.round(v.bytes / 1024)} KiB in ${v.requests} requests; longest task before it ${v.longestTaskMs} ms (${v.longTasks} over 50 ms); then the service worker: ${Math.round(v.workerBodyBytes / 1024)} KiB more; marks ${JSON.stringify(v.marks)}`);
    }
    const frames = seconds > 0 ? await play(browser, url, seconds, scale) : {};
    for (const [rate, f] of Object.entries(frames))
      console.log(`play at CPU ${rate}: ${f.frames} frames, main loop mean ${f.meanMs.toFixed(2)} ms, p99 ${f.p99Ms.toFixed(2)} ms, max ${f.maxMs.toFixed(2)} ms`);
    const summary = {
      encodings: encodings.join(",") || "identity",
      first_button_s_median: Number((median(visits.map((v) => v.ms)) / 1000).toFixed(2)),
      downloaded_kib_median: Math.round(median(visits.map((v) => v.bytes)) / 1024),
      longest_task_ms_median: median(visits.map((v) => v.longestTaskMs)),
      frames,
    };
    console.log(`median of ${runs}: ${summary.first_button_s_median} s, ${summary.downloaded_kib_median} KiB`);
    console.log(JSON.stringify(summary));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
