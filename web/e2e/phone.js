// How the end-to-end test and the benchmarks play the page as a person on a phone would: a
// finger through the browser's own touch input, the page's read-only window.quarrypop hook to
// see what the game shows, the consent popup answered, a free spot of the play area to hold.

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

// Waits for a promise at most ms; past that it rejects, saying what it waited for. A call into
// the browser that never answers (a page or worker that stopped) then fails the test instead
// of holding it, and the browser behind it, until the runner's timeout.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Asks fn until it gives a truthy value, for at most timeoutMs in all, a hung call included.
async function poll(what, fn, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await within(Math.max(end - Date.now(), 1000), Promise.resolve().then(fn), `waiting for ${what}`);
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

// Holds to smash for ms, letting go now and then as a careful player does.
async function smash(page, finger, spot, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    await finger.down(spot.x, spot.y);
    await page.waitForTimeout(700);
    await finger.up();
    await page.waitForTimeout(250);
  }
}

module.exports = { Finger, game, poll, within, settleConsent, playAreaPoint, smash };
