// Bundles web/line_breaker.js with the npm packages it pulls in (linebreak and its own
// dependencies) into one small script for the page, opened by the licence notices of every
// package that went into it, as their MIT licences ask of a copy.
//   node web/bundle_line_breaker.js OUT_FILE
const esbuild = require("esbuild");
const fs = require("node:fs");
const path = require("node:path");

async function main() {
  const out = process.argv[2];
  if (!out) {
    console.error("usage: node web/bundle_line_breaker.js OUT_FILE");
    process.exit(2);
  }
  const result = await esbuild.build({
    entryPoints: [path.join(__dirname, "line_breaker.js")],
    bundle: true,
    minify: true,
    format: "iife",
    target: "es2019",
    legalComments: "none",
    metafile: true,
    write: false,
    logLevel: "warning",
  });
  // The package folders the bundle read from, each named once.
  const packages = new Set();
  for (const input of Object.keys(result.metafile.inputs)) {
    const m = /^(.*node_modules\/(?:@[^/]+\/)?[^/]+)\//.exec(input);
    if (m) packages.add(path.resolve(m[1]));
  }
  let notices = "";
  for (const dir of [...packages].sort()) {
    const meta = JSON.parse(fs.readFileSync(path.join(dir, "package.json"), "utf8"));
    const licence = fs.readdirSync(dir).find((f) => /^licen[cs]e/i.test(f));
    if (!licence) throw new Error(`bundle_line_breaker: ${meta.name} ships no licence file`);
    const text = fs.readFileSync(path.join(dir, licence), "utf8").trim().replaceAll("*/", "* /");
    notices += `\n${meta.name} ${meta.version} (${meta.license}):\n${text}\n`;
  }
  fs.mkdirSync(path.dirname(path.resolve(out)), { recursive: true });
  fs.writeFileSync(out, `/*${notices}*/\n${result.outputFiles[0].text}`);
}

main().catch((err) => {
  console.error(`bundle_line_breaker: ${err.stack || err}`);
  process.exit(1);
});
