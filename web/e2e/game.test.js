// End-to-end test of the browser build, played as a person on a phone would: Debian's chromium
// (found on PATH, never downloaded) opens the page at a phone's viewport with touch, accepts
// the consent popup, taps to leave the menu, holds to smash rings, sees the score grow,
// reloads and finds the progress (and the consent given) kept, goes offline, reloads again
// and plays on from the same progress, and saves screenshots. A first visit logs no error,
// the page is installable as an app, and a player downloads only the fonts of their own
// language's scripts and their own translation (English is in the package); one whose
// translation cannot be loaded plays in English. The page's read-only window.quarrypop hook
// tells what the game shows; every action is a real touch.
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
const viewport = { width: 412, height: 915 };
const pixelRatio = Number(process.env.QP_E2E_PIXEL_RATIO || 2);

// Holds to smash, letting go now and then as a careful player does, until a ring has broken
// under the ball and the score has grown.
async function smashUntilScored(page, finger, spot, where) {
  const startScore = await game.score(page);
  let smashed = false;
  await poll(`a ring to break and the score to grow${where}`, async () => {
    await finger.down(spot.x, spot.y);
    await page.waitForTimeout(700);
    await finger.up();
    await page.waitForTimeout(250);
    smashed ||= (await game.events(page, "game")).some((e) => e.call === "onBrickCrash");
    return smashed && (await game.score(page)) > startScore;
  }, 120000);
  const score = await game.score(page);
  assert.ok(score > startScore, `score ${score} after smashing${where}`);
}

test("a phone plays the page: consent, menu, smashing rings, progress kept across a reload and offline", { timeout: 600000 }, async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no page at ${site}: build it with web/build.sh`);
  fs.mkdirSync(outDir, { recursive: true });
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // A profile on disk, as a person's browser has: an incognito one cannot install apps.
  const profile = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "qp-e2e-"));
  const context = await chromium.launchPersistentContext(profile, {
    ...launchOptions(), viewport, deviceScaleFactor: pixelRatio, hasTouch: true, isMobile: true });
  try {
    // Vibrations asked of the browser before the person's first gesture on the page.
    await context.addInitScript(() => {
      let gestured = false;
      for (const type of ["touchend", "pointerup", "mousedown", "keydown", "click"])
        window.addEventListener(type, () => { gestured = true; }, true);
      window.qpTestEarlyVibrations = 0;
      const vibrate = navigator.vibrate && navigator.vibrate.bind(navigator);
      if (vibrate) navigator.vibrate = (pattern) => (gestured || window.qpTestEarlyVibrations++, vibrate(pattern));
    });
    const errors = [];
    // What the browser reports as an error (refused vibration, a failed load). Loads from other
    // hosts (the remote configuration, analytics) fail on a machine without a network; the
    // page's own files must not.
    const consoleErrors = [];
    const watch = (p) => {
      p.on("pageerror", (e) => errors.push(String(e.message || e)));
      p.on("console", (m) => {
        const source = m.location().url || url;
        if (m.type() === "error" && source.startsWith(url)) consoleErrors.push(`${m.text()} (${source})`);
      });
      return p;
    };
    const page = watch(context.pages()[0] || (await context.newPage()));
    const fetchedForLanguage = [];
    page.on("request", (r) => /\/(fonts|localization)\//.test(r.url()) && fetchedForLanguage.push(r.url()));
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(cdp);

    await page.goto(url);
    await game.ready(page);
    const fresh = await poll("the progress to load", () => page.evaluate(() => window.quarrypop.progress()), 60000);
    // The page's line breaker (the npm package linebreak under our rules) ends lines where the
    // native build's libunibreak does: the consent text's German and Japanese sentences, as
    // the native build marks them.
    const marked = [
      "Bitte |lies |unsere |Nutzungsbedingungen |und |Datenschutzerklärung.",
      "利|用|規|約|と|プ|ラ|イ|バ|シー|ポ|リ|シー|を|お|読|み|く|だ|さ|い。",
    ];
    const broken = await page.evaluate((texts) => texts.map((t) => window.quarrypop.lineBreaks(t)), marked.map((m) => m.replaceAll("|", "")));
    assert.deepEqual(broken, marked, "line breaks of the page against the native build's");
    assert.ok(await settleConsent(page, finger), "a first visit shows the consent popup");
    // An English reader needs the packaged Latin font and English texts alone.
    assert.deepEqual(fetchedForLanguage, [], "fonts and translations fetched by an English reader");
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

    await smashUntilScored(page, finger, spot, "");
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
    assert.deepEqual(consoleErrors, [], "errors the browser logged");

    // Offline: the service worker holds the whole build, IndexedDB the progress. The player
    // comes back later in a new tab, with no network.
    await poll("the service worker to hold the build", () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !!(registration && registration.active && registration.active.state === "activated");
    }), 60000);
    // Every language plays offline: the fonts and translations no English reader fetched are
    // held too.
    const cached = await page.evaluate(async () => {
      const paths = [];
      for (const name of await caches.keys())
        for (const request of await (await caches.open(name)).keys()) paths.push(new URL(request.url).pathname);
      return paths;
    });
    const languageFiles = ["fonts", "localization"].flatMap((folder) =>
      fs.readdirSync(path.join(site, folder)).filter((f) => !/\.(br|gz)$/.test(f)).map((f) => `/${folder}/${f}`));
    assert.ok(languageFiles.some((f) => f.startsWith("/localization/")), "translations beside the page");
    assert.deepEqual(languageFiles.filter((f) => !cached.includes(f)), [], "language files the service worker does not hold");
    // Installable: the manifest and its icons as the browser reads them.
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, [], "the manifest's errors");
    const installability = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installability.installabilityErrors, [], "why the page would not install");
    await context.setOffline(true);
    await page.close();
    const tab = watch(await context.newPage());
    const tabFinger = new Finger(await context.newCDPSession(tab));
    await tab.goto(url);
    await game.ready(tab);
    assert.ok(await tab.evaluate(() => !!navigator.serviceWorker.controller), "the offline page comes from the service worker");
    const offline = await poll("the progress to load offline", () => tab.evaluate(() => window.quarrypop.progress()), 60000);
    assert.equal(await settleConsent(tab, tabFinger), false, "the consent given is remembered offline");
    assert.deepEqual({ ...offline, attempt: 0 }, { ...played, attempt: 0 }, "the progress offline");
    // The menu's ball bounces with a tap of the motor before anyone has touched the new page;
    // the browser is not asked to vibrate until the person has.
    await poll("the menu's ball to bounce", async () => (await game.events(tab, "haptic")).length > 0, 30000);
    assert.equal(await tab.evaluate(() => window.qpTestEarlyVibrations), 0, "vibrations asked for before the first touch");
    const offlineSpot = await playAreaPoint(tab);
    await tabFinger.tap(offlineSpot.x, offlineSpot.y);
    await poll("the menu to close offline", async () => !(await game.shown(tab, "WndMainMenu")), 30000);
    // And it plays with the network off: held presses smash rings and raise the score.
    await smashUntilScored(tab, tabFinger, offlineSpot, " offline");
    await tab.screenshot({ path: path.join(outDir, "offline.png") });
    assert.deepEqual(consoleErrors, [], "errors the browser logged");
    assert.deepEqual(errors, [], "no uncaught errors in the page");
  } finally {
    await within(30000, context.close(), "the browser to close").catch(() => {});
    stop(server);
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

// The menu's texts as the English list keys them, and as the Thai list translates them.
const localization = path.join(root, "content/localization");
const english = JSON.parse(fs.readFileSync(path.join(localization, "english.json"), "utf8"));
const thai = JSON.parse(fs.readFileSync(path.join(localization, "thai.json"), "utf8")).texts;
const menuKeys = english.screens.WndMainMenu.filter((key) => thai[key] && thai[key] !== key);

// Opens the page as a Thai reader (navigator.language th-TH) until a button can be tapped;
// block: a pattern of addresses that fail to load. Accepts the consent popup; gives the fonts
// and translations it asked for (names without their hashes), the texts the main menu then
// shows, and what it logged.
async function thaiVisit(block) {
  const server = await serve(site);
  const browser = await chromium.launch(launchOptions());
  try {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: true, isMobile: true, locale: "th-TH" });
    const page = await context.newPage();
    if (block) await page.route(block, (route) => route.abort("failed"));
    const fetched = { fonts: [], localization: [] };
    page.on("request", (r) => {
      const m = /\/(fonts|localization)\/([^/]+)$/.exec(new URL(r.url()).pathname);
      if (m) fetched[m[1]].push(m[2].replace(/\.[0-9a-f]{10}(\.[a-z]+)$/, "$1"));
    });
    const errors = [], warnings = [];
    page.on("pageerror", (e) => errors.push(String(e.message || e)));
    page.on("console", (m) => m.type() === "warning" && warnings.push(m.text()));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await poll("a button to tap", () => page.evaluate(() => window.quarrypop && window.quarrypop.tappableButtons().length > 0), 120000);
    await settleConsent(page, new Finger(await context.newCDPSession(page)));
    const menu = (await page.evaluate(() => window.quarrypop.shownTexts()))
      .filter((t) => t.screen === "WndMainMenu").map((t) => t.text);
    await page.screenshot({ path: path.join(outDir, block ? "thai-without-translation.png" : "thai.png") });
    return { fetched, menu, errors, warnings };
  } finally {
    await within(30000, browser.close(), "the browser to close").catch(() => {});
    stop(server);
  }
}

test("a Thai reader's page fetches the Thai fonts and translation and no other, and shows its menu in Thai", { timeout: 300000 }, async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const visit = await thaiVisit(null);
  assert.deepEqual(visit.fetched.fonts.sort(), ["NotoSansThai-Bold.ttf", "NotoSansThai-Regular.ttf"]);
  assert.deepEqual(visit.fetched.localization, ["thai.json"]);
  assert.ok(menuKeys.length > 0, "the main menu has texts the Thai list translates");
  const shownThai = menuKeys.filter((key) => visit.menu.includes(thai[key]));
  assert.ok(shownThai.length > 0, `Thai texts on the main menu: ${JSON.stringify(visit.menu)}`);
  assert.deepEqual(menuKeys.filter((key) => visit.menu.includes(key)), [], "English texts on the main menu");
  assert.deepEqual(visit.errors, [], "no uncaught errors in the page");
});

test("a Thai reader whose translation cannot be loaded plays in English, with a warning", { timeout: 300000 }, async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const visit = await thaiVisit("**/localization/**");
  assert.deepEqual(visit.fetched.localization, ["thai.json"]);
  assert.ok(visit.warnings.some((w) => /localization\/thai\.json could not be loaded/.test(w)),
    `warnings: ${JSON.stringify(visit.warnings.slice(0, 5))}`);
  assert.ok(menuKeys.some((key) => visit.menu.includes(key)), `English texts on the main menu: ${JSON.stringify(visit.menu)}`);
  assert.deepEqual(menuKeys.filter((key) => visit.menu.includes(thai[key])), [], "Thai texts on the main menu");
  assert.deepEqual(visit.errors, [], "no uncaught errors in the page");
});
