// Measures the time from navigation to the first frame that shows the main menu, in headless
// Chromium at a phone's viewport, for a returning player: a first visit accepts the consent
// popup (which a new player answers before the menu), then each run reloads the page and
// waits for the menu. Prints each run and the median.
//   node web/e2e/menu_time.js [runs]      (the page from build/web/site, served here)
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, launchOptions } = require("./page_server");

(async () => {
  const runs = Number(process.argv[2] || 5);
  const site = path.resolve(process.env.QP_SITE || path.join(__dirname, "../../build/web/site"));
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  const times = [];
  try {
    const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(url);
    const accept = await page.waitForFunction(
      () => window.quarrypop && window.quarrypop.tappableButtons().find((b) => /onClickAccept$/.test(b.handler)), null, { timeout: 120000 });
    const { x, y } = await accept.jsonValue();
    await page.touchscreen.tap(x, y);
    await page.waitForFunction(() => window.quarrypop.menuFrameMs(), null, { timeout: 120000 });
    await page.waitForFunction(() => window.quarrypop.savedWrites() > 0 && !window.quarrypop.saving(), null, { timeout: 30000 });
    for (let i = 0; i < runs; i++) {
      await page.reload();
      const ms = await page.waitForFunction(() => window.quarrypop && window.quarrypop.menuFrameMs(), null, { timeout: 120000 });
      times.push(await ms.jsonValue());
    }
  } finally {
    await browser.close();
    server.close();
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`runs (ms): ${times.map((t) => t.toFixed(0)).join(" ")}`);
  console.log(`median: ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms`);
})();
