// The page's memory over a long visit: the built-in player plays the browser build in headless
// Chromium from one level (a fresh profile, ?autoplay=1&level=L&seed=S), faster than real time
// (?speed=N runs N frames of 1/60 s for each display frame and draws the last), and the program's
// memory is read from the page (window.quarrypop.memory()) at each checkpoint of game time:
// the WebAssembly memory the page holds (what the browser keeps for the visit: it never
// shrinks), the heap's top within it (the most the allocator ever asked for) and what is in use.
// Prints each checkpoint, the growth from the first to the last and one JSON line. The native
// counterpart is tools/memory_growth.py.
//   node web/e2e/memory_bench.js [--minutes=10,30] [--level=100] [--seed=3] [--speed=64]
//                                [--viewport=206x458]
// (the site from build/web/site or QP_SITE; 30 minutes of game time at speed 64 take 3-6
// minutes here: the display frames come 6-10 times a second under SwiftShader on a busy machine).
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, stop, launchOptions } = require("./page_server");
const { poll } = require("./phone");

function option(name, fallback) {
  const arg = process.argv.find((a) => a.startsWith(`--${name}=`));
  return arg === undefined ? fallback : arg.slice(name.length + 3);
}

const mib = (bytes) => (bytes / 1048576).toFixed(2);

(async () => {
  const minutes = option("minutes", "10,30").split(",").map(Number).sort((a, b) => a - b);
  const level = Number(option("level", 100));
  const seed = Number(option("seed", 3));
  const speed = Number(option("speed", 64));
  const [width, height] = option("viewport", "206x458").split("x").map(Number);
  const targetMb = Number(option("target-mb", 2));
  const site = path.resolve(process.env.QP_SITE || path.join(__dirname, "../../build/web/site"));
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/?autoplay=1&level=${level}&seed=${seed}&speed=${speed}`;
  const browser = await chromium.launch(launchOptions());
  const began = Date.now();
  try {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(url);
    await poll("the program to run", () => page.evaluate(() => window.quarrypop && window.quarrypop.memory()), 120000);
    const checkpoints = [];
    let last = null, shown = began;
    for (const m of minutes) {
      const at = m * 60;
      for (;;) {
        if (errors.length) throw new Error(`the page failed: ${errors[0]}`);
        last = await page.evaluate(() => window.quarrypop.memory());
        if (last.gameSeconds >= at) break;
        if (Date.now() - shown > 60000) {
          shown = Date.now();
          console.log(`  ${Math.round((shown - began) / 1000)} s wall: game time ${last.gameSeconds.toFixed(0)} s, ` +
            `WebAssembly memory ${mib(last.memoryBytes)} MiB, screens ${(await page.evaluate(() => window.quarrypop.shownScreens())).join(" ")}`);
        }
        await page.waitForTimeout(Math.min(10000, Math.max(500, ((at - last.gameSeconds) / speed) * 500)));
      }
      const c = { minutes: m, level: await page.evaluate(() => window.quarrypop.level()), wallSeconds: Math.round((Date.now() - began) / 1000), ...last };
      checkpoints.push(c);
      console.log(`after ${m} min of play (game time ${c.gameSeconds.toFixed(0)} s, level ${c.level}, ${c.wallSeconds} s wall): ` +
        `WebAssembly memory ${mib(c.memoryBytes)} MiB, heap top ${mib(c.heapTopBytes)} MiB, in use ${mib(c.inUseBytes)} MiB, free in the heap ${mib(c.freeBytes)} MiB`);
    }
    await context.close();
    const first = checkpoints[0], end = checkpoints[checkpoints.length - 1];
    const grewMb = (end.memoryBytes - first.memoryBytes) / 1048576;
    const topGrewMb = (end.heapTopBytes - first.heapTopBytes) / 1048576;
    console.log(`from ${first.minutes} to ${end.minutes} min: WebAssembly memory ${grewMb >= 0 ? "+" : ""}${grewMb.toFixed(2)} MiB, ` +
      `heap top ${topGrewMb >= 0 ? "+" : ""}${topGrewMb.toFixed(2)} MiB, in use ${((end.inUseBytes - first.inUseBytes) / 1048576).toFixed(2)} MiB ` +
      `(target: memory within ${targetMb} MiB) ${grewMb <= targetMb ? "met" : "NOT met"}`);
    console.log(JSON.stringify({ level, seed, speed, viewport: `${width}x${height}`, checkpoints, memoryGrowthBytes: end.memoryBytes - first.memoryBytes,
      heapTopGrowthBytes: end.heapTopBytes - first.heapTopBytes, targetMet: grewMb <= targetMb }));
  } finally {
    await browser.close();
    stop(server);
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
