// An outside judge of the browser build: Lighthouse (pinned in web/e2e/lighthouse, installed
// here on first use, never by the build or its tests) audits the page as a phone on a slow
// network with devtools throttling, in Debian's chromium, served as web/serve.sh serves it.
// Prints each run's four category scores and the performance metrics, then the medians and one
// JSON line (for bench/README.md).
//   node web/e2e/lighthouse_bench.js [runs] [--throttling=devtools|simulate] [--out=DIR]
// (the site from build/web/site or QP_SITE; each run's report lands in DIR, by default
// build/web/lighthouse, as JSON and HTML).
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { serve } = require("./page_server");

const here = path.join(__dirname, "lighthouse");

function option(name, fallback) {
  const arg = process.argv.find((a) => a.startsWith(`--${name}=`));
  return arg === undefined ? fallback : arg.slice(name.length + 3);
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Lighthouse's own modules, installed from its lock file when missing.
function installed() {
  if (!fs.existsSync(path.join(here, "node_modules", "lighthouse"))) {
    console.log("lighthouse: installing the pinned version (npm ci in web/e2e/lighthouse)");
    execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--loglevel=error"], {
      cwd: here, stdio: "inherit", env: { ...process.env, PUPPETEER_SKIP_DOWNLOAD: "1" } });
  }
  return here;
}

const chromeFlags = [
  "--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
  "--no-first-run", "--disable-dev-shm-usage",
  ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
];

const metricIds = {
  fcp: "first-contentful-paint", lcp: "largest-contentful-paint", tbt: "total-blocking-time",
  si: "speed-index", cls: "cumulative-layout-shift", tti: "interactive",
};

async function runOnce(lighthouse, launcher, url, throttling, outDir, index) {
  const chrome = await launcher.launch({ chromePath: process.env.CHROME_PATH || "/usr/bin/chromium", chromeFlags });
  try {
    const result = await lighthouse(url, {
      port: chrome.port, output: ["json", "html"], logLevel: "error",
      onlyCategories: ["performance", "accessibility", "best-practices", "seo"],
      throttlingMethod: throttling, formFactor: "mobile",
    });
    const lhr = result.lhr;
    const base = path.join(outDir, `run-${index + 1}`);
    fs.writeFileSync(`${base}.json`, result.report[0]);
    fs.writeFileSync(`${base}.html`, result.report[1]);
    const scores = Object.fromEntries(Object.entries(lhr.categories).map(([id, c]) => [id, Math.round((c.score || 0) * 100)]));
    const metrics = Object.fromEntries(Object.entries(metricIds).map(([k, id]) =>
      [k, lhr.audits[id] && typeof lhr.audits[id].numericValue === "number" ? Number(lhr.audits[id].numericValue.toFixed(k === "cls" ? 3 : 0)) : null]));
    // The audits that cost points, for reading the report.
    const failed = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 0.9 &&
      a.scoreDisplayMode !== "informative" && a.scoreDisplayMode !== "manual").map((a) => a.id);
    return { scores, metrics, failed, runtimeError: lhr.runtimeError && lhr.runtimeError.message };
  } finally {
    await chrome.kill();
  }
}

(async () => {
  const runs = Number(process.argv.slice(2).find((a) => /^\d+$/.test(a)) || 3);
  const throttling = option("throttling", "devtools");
  const site = path.resolve(process.env.QP_SITE || path.join(__dirname, "../../build/web/site"));
  const outDir = path.resolve(option("out", path.join(__dirname, "../../build/web/lighthouse")));
  fs.mkdirSync(outDir, { recursive: true });
  const dir = installed();
  const { default: lighthouse } = await import(path.join(dir, "node_modules/lighthouse/core/index.js"));
  const launcher = await import(path.join(dir, "node_modules/chrome-launcher/dist/index.js"));
  const server = await serve(site);
  // Lighthouse audits as a host would serve it: localhost counts as a secure origin.
  const url = `http://localhost:${server.address().port}/`;
  const results = [];
  try {
    for (let i = 0; i < runs; i++) {
      const r = await runOnce(lighthouse, launcher, url, throttling, outDir, i);
      results.push(r);
      console.log(`run ${i + 1}: ${JSON.stringify(r.scores)} ${JSON.stringify(r.metrics)}${r.runtimeError ? " error: " + r.runtimeError : ""}`);
      console.log(`  audits under 0.9: ${r.failed.join(", ") || "none"}`);
    }
  } finally {
    server.close();
  }
  const summary = { throttling, runs };
  for (const id of ["performance", "accessibility", "best-practices", "seo"]) summary[id] = median(results.map((r) => r.scores[id]));
  // A metric Lighthouse could not measure in a run (no quiet moment for "interactive") is left out.
  for (const k of Object.keys(metricIds)) {
    const values = results.map((r) => r.metrics[k]).filter((v) => v !== null);
    summary[k] = values.length ? median(values) : null;
  }
  console.log(`median of ${runs}: performance ${summary.performance}, accessibility ${summary.accessibility}, best practices ${summary["best-practices"]}, SEO ${summary.seo}; FCP ${summary.fcp} ms, LCP ${summary.lcp} ms, TBT ${summary.tbt} ms, SI ${summary.si} ms, CLS ${summary.cls}`);
  console.log(JSON.stringify(summary));
  // chrome-launcher may leave a timer behind.
  process.exit(0);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
