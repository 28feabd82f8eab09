// End-to-end test of the browser build, played as a person on a phone would: Debian's chromium
// (found on PATH, never downloaded) opens the page at a phone's viewport with touch, accepts
// the consent popup, taps to leave the menu, holds to smash rings, sees the
// score grow, reloads and finds the progress (and the consent given) kept, and saves
// screenshots. The page's read-only window.quarrypop hook tells what the game shows; every
// action is a real touch.
//
//   QP_SITE=build/web/site node --test web/e2e/
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, launchOptions } = require("./page_server");

const root = path.resolve(__dirname, "../..");
const site = path.resolve(process.env.QP_SITE || path.join(root, "build/web/site"));
const outDir = path.resolve(process.env.QP_E2E_OUT || path.join(root, "build/web/e2e"));
const viewport = { width: 412, height: 915 };
const pixelRatio = Number(process.env.QP_E2E_PIXEL_RATIO || 2);

// A finger on the screen, through the browser's own touch input.
class Finger {
  constructor(cdp) {
    this.cdp = cdp;
  }
  async down(x, y) {
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  }
  async up() {
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }
  async tap(x, y) {
    await this.down(x, y);
    await new Promise((r) => setTimeout(r, 80));
    await this.up();
  }
}

const game = {
  ready: (page) => page.waitForFunction(() => window.quarrypop && window.quarrypop.tappableButtons().length >= 0),
  shown: (page, name) => page.evaluate((n) => window.quarrypop.screenShown(n), name),
  // The main menu is up once the loading cover over it is gone.
  menuUp: (page) => page.evaluate(() => window.quarrypop.screenShown("WndMainMenu") && !window.quarrypop.screenShown("wndLoading")),
  score: (page) => page.evaluate(() => window.quarrypop.score()),
  buttons: (page) => page.evaluate(() => window.quarrypop.tappableButtons()),
  events: (page, ev) => page.evaluate((e) => window.quarrypop.recentEvents().filter((x) => x.ev === e), ev),
};

async function poll(what, fn, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Settles the consent flow like a person: taps the popup's accepting button once it shows,
// until the flow reports it is settled and the main menu is up. Says whether a popup showed.
async function settleConsent(page, finger) {
  const steps = async () => (await game.events(page, "consent")).map((e) => String(e.step));
  await poll("the consent flow to settle", async () => {
    const accept = (await game.buttons(page)).find((b) => /onClickAccept$/.test(b.handler));
    if (accept) await finger.tap(accept.x, accept.y);
    return (await steps()).includes("settled") && (await game.menuUp(page));
  }, 90000);
  return (await steps()).includes("popup_shown");
}

// A point of the play area: on the canvas, away from every button shown.
async function playAreaPoint(page) {
  const buttons = await game.buttons(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  for (const fy of [0.55, 0.5, 0.6, 0.45, 0.65, 0.4]) {
    const p = { x: box.left + box.width / 2, y: box.top + box.height * fy };
    if (buttons.every((b) => Math.hypot(b.x - p.x, b.y - p.y) > 70)) return p;
  }
  throw new Error("no free spot on the play area");
}

test("a phone plays the page: consent, menu, smashing rings, progress kept across a reload", { timeout: 600000 }, async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no page at ${site}: build it with web/build.sh`);
  fs.mkdirSync(outDir, { recursive: true });
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  try {
    const context = await browser.newContext({ viewport, deviceScaleFactor: pixelRatio, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e.message || e)));
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(cdp);

    await page.goto(url);
    await game.ready(page);
    const fresh = await poll("the progress to load", () => page.evaluate(() => window.quarrypop.progress()), 60000);
    assert.ok(await settleConsent(page, finger), "a first visit shows the consent popup");
    // The first touch (the consent tap) let the sound start.
    await poll("the sound to start", () => page.evaluate(() => window.quarrypopAudio.states().includes("running")), 10000);

    // Sharp on a dense screen: the canvas has a drawing pixel for every device pixel.
    const canvas = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return { width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height, scrollY: window.scrollY };
    });
    assert.equal(canvas.width, Math.round(canvas.cssWidth * pixelRatio));
    assert.equal(canvas.height, Math.round(canvas.cssHeight * pixelRatio));
    assert.equal(canvas.cssHeight, viewport.height);

    // Leave the menu with a tap of the play area.
    const spot = await playAreaPoint(page);
    await finger.tap(spot.x, spot.y);
    await poll("the menu to close", async () => !(await game.shown(page, "WndMainMenu")), 30000);

    // Hold to smash, letting go now and then as a careful player does.
    const startScore = await game.score(page);
    await poll("the score to grow", async () => {
      await finger.down(spot.x, spot.y);
      await page.waitForTimeout(700);
      await finger.up();
      await page.waitForTimeout(250);
      return (await game.score(page)) > startScore;
    }, 120000);
    const score = await game.score(page);
    assert.ok(score > startScore, `score ${score} after smashing`);
    assert.equal(await page.evaluate(() => window.scrollY), 0, "the page never scrolls");
    await page.screenshot({ path: path.join(outDir, "playing.png") });

    // Play on, holding through the walls, until the round ends and the game keeps its result.
    await finger.down(spot.x, spot.y);
    await poll("the round to end", async () => {
      const now = await page.evaluate(() => window.quarrypop.progress());
      return now.bestScores !== fresh.bestScores || now.level !== fresh.level;
    }, 180000);
    await finger.up();
    // What the store committed reached IndexedDB.
    await poll("the progress to be saved", () => page.evaluate(() => window.quarrypop.savedWrites() > 0 && !window.quarrypop.saving()), 20000);
    const played = await page.evaluate(() => window.quarrypop.progress());

    // After a reload the game starts from what was kept.
    await page.reload();
    await game.ready(page);
    const reloaded = await poll("the progress to load", () => page.evaluate(() => window.quarrypop.progress()), 60000);
    assert.equal(await settleConsent(page, finger), false, "the consent given is remembered");
    // Each start counts an attempt; everything else is as it was left.
    assert.ok(reloaded.attempt >= played.attempt, `attempt ${reloaded.attempt} after ${played.attempt}`);
    assert.deepEqual({ ...reloaded, attempt: 0 }, { ...played, attempt: 0 }, "the progress after the reload");
    await page.screenshot({ path: path.join(outDir, "after-reload.png") });
    assert.deepEqual(errors, [], "no uncaught errors in the page");
  } finally {
    await browser.close();
    server.close();
  }
});
