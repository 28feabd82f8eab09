// A new build reaches a player whole: the host's files change under an installed page, the
// next visit still runs the build the service worker holds, all of it, while the new one
// installs beside it; the visit after that runs the new build. The "new build" is the built
// site with its program script changed (so a new hashed name) and its service worker written
// again by the build's own step.
//
//   QP_SITE=build/web/site node --test web/e2e/
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { serve, stop, launchOptions } = require("./page_server");
const { poll, within } = require("./phone");
const { hashedName, writeServiceWorker } = require("../finish_site");

const root = path.resolve(__dirname, "../..");
const site = path.resolve(process.env.QP_SITE || path.join(root, "build/web/site"));

// A copy of the site whose program script differs: a new name in the page and the precache.
async function nextBuild(from, to) {
  fs.cpSync(from, to, { recursive: true });
  const page = path.join(to, "index.html");
  const html = fs.readFileSync(page, "utf8");
  const script = html.match(/src="(index\.[0-9a-f]{10}\.js)"/)[1];
  const bytes = Buffer.concat([fs.readFileSync(path.join(to, script)), Buffer.from("\n// the next build\n")]);
  const renamed = hashedName("index.js", bytes);
  for (const f of fs.readdirSync(to).filter((f) => f.startsWith(script) || f.startsWith("index.html") || f.startsWith("sw.js")))
    fs.rmSync(path.join(to, f));
  fs.writeFileSync(path.join(to, renamed), bytes);
  fs.writeFileSync(page, html.split(script).join(renamed));
  await writeServiceWorker(to);
  return { old: script, next: renamed };
}

test("a new build is taken whole on the visit after the one that finds it", { timeout: 300000 }, async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "qp-update-"));
  const live = path.join(work, "live");
  fs.symlinkSync(site, live);
  const names = await nextBuild(site, path.join(work, "next"));
  const server = await serve(live);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await chromium.launchPersistentContext(path.join(work, "profile"), { ...launchOptions(), viewport: { width: 412, height: 915 } });
  // The program scripts the page runs (the line breaker beside them is the same in both builds).
  const scripts = (p) => p.evaluate(() => [...document.scripts].map((s) => s.src).filter(Boolean).map((s) => new URL(s).pathname.slice(1))
    .filter((s) => s.startsWith("index.")));
  const worker = (p) => p.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return { active: !!(r && r.active && r.active.state === "activated"), waiting: !!(r && (r.waiting || r.installing)) };
  });
  const visit = async () => {
    const page = await context.newPage();
    await page.goto(url);
    await poll("the game to start", () => page.evaluate(() => !!(window.quarrypop && window.quarrypop.progress())), 120000);
    return page;
  };
  try {
    let page = await visit();
    await poll("the service worker to hold the build", async () => (await worker(page)).active, 60000);
    assert.deepEqual(await scripts(page), [names.old]);
    await page.close();

    // The host now serves the next build.
    fs.rmSync(live);
    fs.symlinkSync(path.join(work, "next"), live);
    page = await visit();
    assert.deepEqual(await scripts(page), [names.old], "the visit that finds a new build runs the one it holds");
    await poll("the new build to install beside it", async () => (await worker(page)).waiting, 60000);
    await page.close();
    // With no page of the old build open, the new one takes over: the browser's own account of
    // the worker's versions, read from a blank page that is no client of it (no call goes into a
    // worker, which may have stopped and never answer).
    const probe = await context.newPage();
    const versions = new Map();
    const cdp = await context.newCDPSession(probe);
    cdp.on("ServiceWorker.workerVersionUpdated", (e) => {
      for (const v of e.versions) versions.set(v.versionId, v.status);
    });
    await cdp.send("ServiceWorker.enable");
    await poll("the new build to take over", () => {
      const states = [...versions.values()];
      return states.includes("activated") && !states.some((st) => ["new", "installing", "installed", "activating"].includes(st));
    }, 30000);
    await probe.close();

    page = await visit();
    assert.deepEqual(await scripts(page), [names.next], "the next visit runs the new build");
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
    await page.close();
  } finally {
    await within(30000, context.close(), "the browser to close").catch(() => {});
    stop(server);
    fs.rmSync(work, { recursive: true, force: true });
  }
});
