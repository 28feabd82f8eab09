// The static server of the built page (web/serve.sh, the end-to-end test and the benchmarks),
// on the loopback address only, sending what a host of the page must send (README, "Hosting
// the browser build"): each file's type; the precompressed .br or .gz beside it when the
// browser accepts that encoding, with Content-Encoding and Vary; files whose names carry their
// content hash cached for good, the rest (the page, the service worker, the manifest)
// revalidated on every load. Also the launch options of Debian's chromium (found on PATH or in
// QP_CHROMIUM; never downloaded) drawing WebGL2 in software.
//   node web/e2e/page_server.js DIR [PORT]      (serves DIR until stopped)
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".ttf": "font/ttf",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
};
// index.3f2a9c01be.wasm, fonts/NotoSansThai-Regular.0b1c2d3e4f.ttf: the build names them so.
const hashedName = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch (e) {
    return false;
  }
}

// The encodings the request accepts, by name ("br", "gzip"), q=0 meaning refused.
function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name.trim().toLowerCase());
  }
  return accepted;
}

// What to send for the file: the path on disk and the headers. Encodings: those the server
// may use, best first (a benchmark may offer gzip alone).
function response(file, acceptEncoding, encodings = ["br", "gzip"]) {
  const headers = {
    "Content-Type": types[path.extname(file)] || "application/octet-stream",
    "Cache-Control": hashedName.test(path.basename(file)) ? "public, max-age=31536000, immutable" : "no-cache",
    Vary: "Accept-Encoding",
  };
  const accepted = acceptedEncodings(acceptEncoding);
  const suffixes = { br: ".br", gzip: ".gz" };
  for (const encoding of encodings) {
    const suffix = suffixes[encoding];
    if (accepted.has(encoding) && isFile(file + suffix)) {
      headers["Content-Encoding"] = encoding;
      return { body: file + suffix, headers };
    }
  }
  return { body: file, headers };
}

// Serves DIR on 127.0.0.1 at PORT (0: a free one); resolves to the listening server.
function serve(dir, port = 0, { encodings } = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
    // Only files of the site, never the compressed twins asked for by name.
    if (!file.startsWith(root + path.sep) || /\.(br|gz)$/.test(file) || !isFile(file)) {
      res.writeHead(404).end();
      return;
    }
    const { body, headers } = response(file, req.headers["accept-encoding"], encodings);
    headers["Content-Length"] = fs.statSync(body).size;
    // The bytes of the bodies sent so far (benchmarks read it).
    server.sentBytes += req.method === "HEAD" ? 0 : headers["Content-Length"];
    res.writeHead(200, headers);
    if (req.method === "HEAD") res.end();
    else fs.createReadStream(body).pipe(res);
  });
  server.sentBytes = 0;
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

function chromiumPath() {
  if (process.env.QP_CHROMIUM) return process.env.QP_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch (e) {
      // not this name
    }
  }
  throw new Error("no chromium on PATH (apt-get install chromium)");
}

function launchOptions() {
  // No connections of the browser's own (updates, sync, field trials): the page's alone.
  const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return { executablePath: chromiumPath(), args };
}

// Stops serving now: close() alone waits for the browser's idle keep-alive connections.
function stop(server) {
  server.closeAllConnections();
  server.close();
}

module.exports = { serve, stop, launchOptions, response };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node web/e2e/page_server.js DIR [PORT]");
    process.exit(2);
  }
  serve(dir, Number(port || 8000)).then((server) => {
    console.log(`web: serving http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  }, (err) => {
    console.error(`web: cannot serve on port ${port || 8000}: ${err.message}`);
    process.exit(1);
  });
}
