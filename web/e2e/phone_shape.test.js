// End-to-end tests of the page on a phone's shape: a notch and a home indicator (the browser's
// safe-area insets, set through DevTools), the phone held sideways, and a first visit on a slow
// phone, whose loading bar must follow the bytes that have arrived and whose start must leave
// the browser room between its steps. What the game draws is read from the page's read-only
// uiBoxes() hook (the harness's dump_ui, in CSS pixels); every action is a real touch.
//
//   QP_SITE=build/web/site node --test web/e2e/
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, stop, launchOptions } = require("./page_server");
const { Finger, game, poll, within, settleConsent, playAreaPoint } = require("./phone");

const root = path.resolve(__dirname, "../..");
const site = path.resolve(process.env.QP_SITE || path.join(root, "build/web/site"));
const outDir = path.resolve(process.env.QP_E2E_OUT || path.join(root, "build/web/e2e"));

// What lies in the insets or off the page: texts and buttons may not (backdrops may), nor may
// they lie under the banner or the medium rectangle.
function misplaced(boxes, viewport, insets) {
  const faults = [];
  const ads = boxes.filter((b) => b.screen === "ad" && (b.name === "Banner" || b.name === "MRec"));
  const overlaps = (a, b) => Math.min(a[0] + a[2], b[0] + b[2]) - Math.max(a[0], b[0]) > 1 &&
    Math.min(a[1] + a[3], b[1] + b[3]) - Math.max(a[1], b[1]) > 1;
  for (const b of boxes) {
    if (b.kind === "image" && b.decor) continue;
    const [x, y, w, h] = b.rect;
    if (w <= 0 || h <= 0 || x + w <= 0 || y + h <= 0 || x >= viewport.width || y >= viewport.height) continue;
    const id = `${b.screen}:${b.name}${b.text ? ` "${b.text}"` : ""} [${b.rect.map(Math.round)}]`;
    if (x < insets.left - 0.5 || y < insets.top - 0.5 || x + w > viewport.width - insets.right + 0.5 ||
        y + h > viewport.height - insets.bottom + 0.5)
      faults.push(`${id} reaches into the insets`);
    if (b.screen !== "ad")
      for (const ad of ads) if (overlaps(b.rect, ad.rect)) faults.push(`${id} lies under the ${ad.name}`);
  }
  return faults;
}

// A phone page with those insets (CSS pixels), the site served; gives {page, finger, cdp, close}.
async function phonePage(viewport, insets) {
  const server = await serve(site);
  const browser = await chromium.launch(launchOptions());
  const context = await browser.newContext({ viewport, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e.message || e)));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await game.ready(page);
  return {
    page, cdp, errors, finger: new Finger(cdp),
    boxes: () => page.evaluate(() => window.quarrypop.uiBoxes()),
    // What is drawn once the screens' slides and pops have ended (three looks, each 400 ms
    // after the one before, agree; a slide may wait a moment before it starts).
    settled: async () => {
      let last = "", same = 0;
      return poll("the screens to come to rest", async () => {
        await new Promise((r) => setTimeout(r, 400));
        const boxes = await page.evaluate(() => window.quarrypop.uiBoxes());
        const now = JSON.stringify(boxes.filter((b) => b.screen !== "ad").map((b) => [b.name, b.rect.map(Math.round)]));
        same = now === last ? same + 1 : 0;
        last = now;
        return same >= 2 && boxes;
      }, 30000);
    },
    close: async () => {
      await within(30000, browser.close(), "the browser to close").catch(() => {});
      stop(server);
    },
  };
}

// Holds through the walls until the ball hits one (a level won on the way, in fire mode, is
// left by its plain "next" and the next one held through).
async function holdToGameOver(p, spot) {
  await p.finger.down(spot.x, spot.y);
  await poll("the game-over screen", async () => {
    if (await game.shown(p.page, "WndGameOver")) return true;
    const next = (await game.buttons(p.page)).find((b) => /UIProc\.onClickNext$/.test(b.handler) && b.arg === "false");
    if (next) {
      await p.finger.up();
      await p.finger.tap(next.x, next.y);
      await poll("the next level's menu", () => game.menuUp(p.page), 30000);
      await p.finger.tap(spot.x, spot.y);
      await p.finger.down(spot.x, spot.y);
    }
    return false;
  }, 180000);
  await p.finger.up();
}

async function playToGameOver(p) {
  const spot = await playAreaPoint(p.page);
  await p.finger.tap(spot.x, spot.y);
  await poll("the menu to close", async () => !(await game.shown(p.page, "WndMainMenu")), 30000);
  await holdToGameOver(p, spot);
}

test("with a notch and a home indicator, no text or button lies in the insets on the menu, in play and at game over", { timeout: 400000 }, async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const viewport = { width: 412, height: 915 };
  const insets = { top: 48, right: 0, bottom: 34, left: 0 };
  const p = await phonePage(viewport, insets);
  try {
    await poll("the consent popup", async () => (await game.buttons(p.page)).some((b) => /onClickAccept$/.test(b.handler)), 90000);
    assert.deepEqual(misplaced(await p.boxes(), viewport, insets), [], "the consent popup");
    await settleConsent(p.page, p.finger);
    // The game draws under the notch: the canvas still covers the whole page.
    const canvas = await p.page.evaluate(() => document.getElementById("canvas").getBoundingClientRect().toJSON());
    assert.deepEqual([canvas.left, canvas.top, canvas.width, canvas.height], [0, 0, viewport.width, viewport.height]);
    // The banner is in once the ad service has started.
    await poll("the banner", async () => (await p.boxes()).some((b) => b.screen === "ad" && b.name === "Banner"), 30000);
    const menu = await p.settled();
    assert.ok(menu.some((b) => b.screen === "WndMainMenu" && b.kind === "button"), "the menu's buttons are drawn");
    assert.deepEqual(misplaced(menu, viewport, insets), [], "the main menu");
    await p.page.screenshot({ path: path.join(outDir, "notch-menu.png") });

    const spot = await playAreaPoint(p.page);
    await p.finger.tap(spot.x, spot.y);
    await poll("the menu to close", async () => !(await game.shown(p.page, "WndMainMenu")), 30000);
    const hud = await p.settled();
    assert.ok(hud.some((b) => b.screen === "HUD" && b.kind === "text"), "the HUD's texts are drawn");
    assert.deepEqual(misplaced(hud, viewport, insets), [], "play");
    await p.page.screenshot({ path: path.join(outDir, "notch-play.png") });

    await holdToGameOver(p, spot);
    // Once the medium rectangle is up beside it.
    await poll("the medium rectangle", async () => (await p.boxes()).some((b) => b.screen === "ad" && b.name === "MRec"), 20000);
    assert.deepEqual(misplaced(await p.settled(), viewport, insets), [], "game over");
    await p.page.screenshot({ path: path.join(outDir, "notch-game-over.png") });

    // Turned: the insets move to the sides and the screens follow at once.
    const turned = { width: viewport.height, height: viewport.width };
    const sideInsets = { top: 0, right: 0, bottom: 21, left: 48 };
    await p.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: sideInsets });
    await p.page.setViewportSize(turned);
    await poll("the screens to follow the turn", async () => misplaced(await p.boxes(), turned, sideInsets).length === 0, 20000)
      .catch(() => {});
    assert.deepEqual(misplaced(await p.boxes(), turned, sideInsets), [], "game over, turned");
    assert.deepEqual(p.errors, [], "no uncaught errors in the page");
  } finally {
    await p.close();
  }
});

test("sideways, every screen can be used: the consent popup, the menu, the shop, play, and a continue or restart at game over beside the medium rectangle", { timeout: 400000 }, async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const viewport = { width: 915, height: 412 };
  const insets = { top: 0, right: 0, bottom: 21, left: 48 };
  const p = await phonePage(viewport, insets);
  try {
    await poll("the consent popup", async () => (await game.buttons(p.page)).some((b) => /onClickAccept$/.test(b.handler)), 90000);
    assert.deepEqual(misplaced(await p.boxes(), viewport, insets), [], "the consent popup");
    await p.page.screenshot({ path: path.join(outDir, "sideways-consent.png") });
    await settleConsent(p.page, p.finger);
    await poll("the banner", async () => (await p.boxes()).some((b) => b.screen === "ad" && b.name === "Banner"), 30000);
    assert.deepEqual(misplaced(await p.settled(), viewport, insets), [], "the main menu");
    await p.page.screenshot({ path: path.join(outDir, "sideways-menu.png") });

    // The shop opens and closes by taps.
    const shop = (await game.buttons(p.page)).find((b) => /onClickShop$/.test(b.handler));
    assert.ok(shop, "the shop button can be tapped");
    await p.finger.tap(shop.x, shop.y);
    await poll("the shop's close button", async () =>
      (await game.buttons(p.page)).find((b) => /wndShop\.onClickClose$/.test(b.handler)), 20000);
    // Once the card has slid up.
    assert.deepEqual(misplaced(await p.settled(), viewport, insets), [], "the shop");
    await p.page.screenshot({ path: path.join(outDir, "sideways-shop.png") });
    const close = (await game.buttons(p.page)).find((b) => /wndShop\.onClickClose$/.test(b.handler));
    await p.finger.tap(close.x, close.y);
    await poll("the menu after the shop", () => game.menuUp(p.page), 20000);
    await poll("the shop to close", async () => !(await game.shown(p.page, "wndShop")), 20000);

    await playToGameOver(p);
    const over = Date.now();
    const choice = await poll("a continue or restart to tap", async () =>
      (await game.buttons(p.page)).find((b) => /UIProc\.onClick(Continue|Restart|SmartRestart)$/.test(b.handler)), 8000);
    assert.ok(Date.now() - over <= 8000, `a way on could be tapped ${Date.now() - over} ms after game over`);
    await poll("the medium rectangle", async () => (await p.boxes()).some((b) => b.screen === "ad" && b.name === "MRec"), 20000);
    assert.deepEqual(misplaced(await p.settled(), viewport, insets), [], "game over with the medium rectangle");
    assert.ok((await game.buttons(p.page)).some((b) => b.handler === choice.handler), "still tappable beside the ad");
    await p.page.screenshot({ path: path.join(outDir, "sideways-game-over.png") });
    await p.finger.tap(choice.x, choice.y);
    // A restart leaves the screen; a continue opens the rewarded video's card.
    await poll("the tap to act", async () => !(await game.shown(p.page, "WndGameOver")) ||
      (await p.boxes()).some((b) => b.screen === "ad" && b.name === "FullScreen"), 30000);
    assert.deepEqual(p.errors, [], "no uncaught errors in the page");
  } finally {
    await p.close();
  }
});

test("a first visit on a slow phone: the loading bar follows the bytes as they arrive, and the start yields to the browser between its steps", { timeout: 300000 }, async () => {
  const server = await serve(site);
  const browser = await chromium.launch(launchOptions());
  try {
    const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    // A task counter the browser runs between other tasks (messages, which no timer clamp
    // holds back), and the start-up's step marks with the count they were made at: a step
    // that yields lets the counter move before the next one.
    await context.addInitScript(() => {
      window.qpTestTasks = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.qpTestTasks++;
        if (!window.qpTestStop) channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
      window.qpTestSteps = [];
      const mark = performance.mark.bind(performance);
      performance.mark = (name, options) => {
        if (/^qp-step-/.test(name)) window.qpTestSteps.push({ name, tasks: window.qpTestTasks });
        return mark(name, options);
      };
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    // The bytes of the files the first screen needs, as they come over the wire.
    const firstScreen = /\/(index\.[0-9a-f]{10}\.(wasm|data|js)|line_breaker\.[0-9a-f]{10}\.js|fonts\/[^/]+|localization\/[^/]+)$/;
    const requests = new Map();
    cdp.on("Network.requestWillBeSent", (e) => {
      if (firstScreen.test(new URL(e.request.url).pathname)) requests.set(e.requestId, { got: 0, done: false });
    });
    cdp.on("Network.dataReceived", (e) => { const r = requests.get(e.requestId); if (r) r.got += e.encodedDataLength; });
    cdp.on("Network.loadingFinished", (e) => {
      const r = requests.get(e.requestId);
      if (r) Object.assign(r, { got: Math.max(r.got, e.encodedDataLength), done: true });
    });
    const samples = [];
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "commit" });
    for (;;) {
      const now = await page.evaluate(() => {
        const fill = document.querySelector("#bar > div");
        return { bar: fill ? parseFloat(fill.style.width) || 0 : 0,
                 button: !!(window.quarrypop && window.quarrypop.tappableButtons().length > 0) };
      }).catch(() => ({ bar: 0, button: false }));
      const list = [...requests.values()];
      samples.push({ bar: now.bar, got: list.reduce((a, r) => a + r.got, 0), done: list.length >= 4 && list.every((r) => r.done) });
      if (now.button) {
        await page.evaluate(() => { window.qpTestStop = true; });
        break;
      }
      if (samples.length > 3000) throw new Error("no button after 3000 samples");
      await new Promise((r) => setTimeout(r, 100));
    }
    const total = [...requests.values()].reduce((a, r) => a + r.got, 0);
    assert.ok(total > 100 * 1024, `the first screen's files: ${total} bytes`);
    const percent = samples.map((s) => ({ ...s, bytes: (100 * s.got) / total }));
    const ahead = percent.filter((s) => s.bar > s.bytes + 20);
    assert.deepEqual(ahead.map((s) => `bar ${s.bar}% at ${s.bytes.toFixed(1)}% of the bytes`), [], "the bar ahead of the bytes");
    const fullEarly = percent.filter((s) => s.bar >= 100 && !s.done);
    assert.deepEqual(fullEarly.map((s) => `full at ${s.bytes.toFixed(1)}% of the bytes`), [], "the bar full while bytes arrive");
    assert.ok(percent.some((s) => s.bar > 5 && s.bar < 95), `the bar moves with the bytes: ${JSON.stringify(percent.map((s) => s.bar))}`);

    const steps = await page.evaluate(() => window.qpTestSteps);
    assert.ok(steps.length >= 4, `the start-up's steps: ${JSON.stringify(steps)}`);
    for (let i = 1; i < steps.length; i++)
      assert.ok(steps[i].tasks > steps[i - 1].tasks, `the browser ran nothing between ${steps[i - 1].name} and ${steps[i].name}`);
  } finally {
    await within(30000, browser.close(), "the browser to close").catch(() => {});
    stop(server);
  }
});
