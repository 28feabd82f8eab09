// Turns the program of the browser build (build/web/program: index.html, .js, .wasm, .data and
// the fonts and translations fetched for the player's language) into the site a host serves (build/web/site): the program's files
// under names that carry their content hashes (cached for good, so a new build is new names),
// the page told those names, the app icons and manifest, and the service worker, written by
// Workbox's build step, that precaches the whole build for offline play. web/build.sh then
// puts precompressed twins beside the large files.
//   node web/finish_site.js PROGRAM_DIR SITE_DIR CONTENT_DIR
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { transformSync } = require("esbuild");
const { generateSW } = require("workbox-build");
const { drawIcon } = require("./icon");

const hashedPattern = /\.[0-9a-f]{10}\./;

function hashedName(name, bytes) {
  const hash = crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 10);
  const ext = path.extname(name);
  return name.slice(0, name.length - ext.length) + "." + hash + ext;
}

// Copies PROGRAM/name to SITE under its hashed name (after transform, if given); returns that name.
function copyHashed(program, site, name, transform = (bytes) => bytes) {
  const bytes = transform(fs.readFileSync(path.join(program, name)));
  const target = hashedName(name, bytes);
  fs.mkdirSync(path.dirname(path.join(site, target)), { recursive: true });
  fs.writeFileSync(path.join(site, target), bytes);
  return target;
}

// A classic script, as the page loads it: its top-level names stay (the page's other scripts
// and the program's imports reach them by name), only the names inside it shrink.
function minifyScript(bytes) {
  return Buffer.from(transformSync(bytes.toString("utf8"), { minify: true, target: "es2020", charset: "utf8" }).code);
}

function replaceOnce(text, from, to, what) {
  if (!text.includes(from)) throw new Error(`finish_site: the page has no ${what} (${from})`);
  return text.replace(from, () => to);
}

// One precache of the whole build: the page and the manifest are checked against their
// revisions, the hashed files are fetched once (from the HTTP cache when the page has just
// loaded them). A new build installs beside the old one and takes over once no page of the
// old one is open, so a page never mixes the files of two builds. Writes SITE/sw.js.
function writeServiceWorker(site) {
  return generateSW({
    globDirectory: site,
    globPatterns: ["**/*.{html,js,wasm,data,ttf,json,png,webmanifest}"],
    globIgnores: ["sw.js"],
    swDest: path.join(site, "sw.js"),
    cacheId: "quarrypop",
    maximumFileSizeToCacheInBytes: 32 * 1024 * 1024,
    dontCacheBustURLsMatching: hashedPattern,
    // The address may carry options (?lang=Thai); the page is the same file.
    ignoreURLParametersMatching: [/.*/],
    navigateFallback: "index.html",
    cleanupOutdatedCaches: true,
    inlineWorkboxRuntime: true,
    sourcemap: false,
    mode: "production",
  });
}

async function main() {
  const [program, site, content] = process.argv.slice(2).map((p) => p && path.resolve(p));
  if (!program || !site || !content) {
    console.error("usage: node web/finish_site.js PROGRAM_DIR SITE_DIR CONTENT_DIR");
    process.exit(2);
  }
  fs.rmSync(site, { recursive: true, force: true });
  fs.mkdirSync(site, { recursive: true });

  const files = {};
  // The compiler's script keeps its local names; shortened they download 6 KB less.
  files["index.js"] = copyHashed(program, site, "index.js", minifyScript);
  for (const name of ["index.wasm", "index.data", "line_breaker.js"]) files[name] = copyHashed(program, site, name);
  // The files of a language (web/language_files.h), by their paths under the content folder.
  for (const folder of ["fonts", "localization"]) {
    const dir = path.join(program, folder);
    if (fs.existsSync(dir))
      for (const name of fs.readdirSync(dir).sort()) files[`${folder}/${name}`] = copyHashed(program, site, `${folder}/${name}`);
  }

  // The look of a first level: the first theme.
  const theme = JSON.parse(fs.readFileSync(path.join(content, "themes.json"), "utf8")).themes[0];
  for (const size of [192, 512]) fs.writeFileSync(path.join(site, `icon-${size}.png`), drawIcon(size, theme));
  const manifest = {
    id: "./",
    name: "Quarry Pop",
    short_name: "Quarry Pop",
    description: "Hold to smash the ball down the tower; let go before a wall.",
    start_url: "./",
    scope: "./",
    display: "fullscreen",
    display_override: ["fullscreen", "standalone"],
    orientation: "portrait",
    background_color: "#101018",
    theme_color: "#101018",
    icons: [192, 512].map((size) => ({ src: `icon-${size}.png`, sizes: `${size}x${size}`, type: "image/png", purpose: "any maskable" })),
  };
  fs.writeFileSync(path.join(site, "manifest.webmanifest"), JSON.stringify(manifest, null, 1) + "\n");

  let page = fs.readFileSync(path.join(program, "index.html"), "utf8");
  page = replaceOnce(page, "var qpSiteFiles = {};", `var qpSiteFiles = ${JSON.stringify(files)};`, "file table");
  // Their sizes, for the loading bar: what the first screen needs, in bytes as they arrive.
  const sizes = Object.fromEntries(Object.entries(files).map(([name, target]) => [name, fs.statSync(path.join(site, target)).size]));
  page = replaceOnce(page, "var qpSiteSizes = {};", `var qpSiteSizes = ${JSON.stringify(sizes)};`, "size table");
  page = replaceOnce(page, 'src="index.js"', `src="${files["index.js"]}"`, "program script");
  page = replaceOnce(page, 'src="line_breaker.js"', `src="${files["line_breaker.js"]}"`, "line breaker script");
  // The package downloads from the moment the head is read, not once the script has run.
  page = replaceOnce(page, "<!--QP_PRELOAD-->",
    `<link rel="preload" href="${files["index.data"]}" as="fetch" crossorigin="anonymous">`, "preload mark");
  fs.writeFileSync(path.join(site, "index.html"), page);

  const result = await writeServiceWorker(site);
  for (const warning of result.warnings) console.warn(`finish_site: ${warning}`);
  console.log(`finish_site: ${Object.keys(files).length} hashed files; the service worker precaches ${result.count} files, ${Math.round(result.size / 1024)} KiB`);
}

module.exports = { hashedName, writeServiceWorker };

if (require.main === module) {
  main().catch((err) => {
    console.error(`finish_site: ${err.stack || err}`);
    process.exit(1);
  });
}
