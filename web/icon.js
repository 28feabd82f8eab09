// The app icon of the installed page, drawn from the game's look: a theme's sky, the tower's
// pillar through three platform rings, the ball bouncing above them. Full bleed, the picture
// inside the middle 80 % so that launchers may cut it to a circle (a maskable icon). Written as
// an 8-bit RGBA PNG; every pixel is the mean of 4x4 samples.
const zlib = require("node:zlib");

function rgb(hex) {
  const v = parseInt(hex.replace("#", ""), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}
const mix = (a, b, t) => a.map((x, i) => x + (b[i] - x) * t);
const shade = (c, f) => c.map((x) => Math.max(0, Math.min(255, x * f)));

// The colour at a point of the unit square (y down).
function painter(theme) {
  const bg1 = rgb(theme.colBG1), bg2 = rgb(theme.colBG2), wall = rgb(theme.colWall), ball = rgb(theme.colBall);
  const rings = (theme.objColors || [theme.colObj2, theme.colObj3, theme.colObj2]).map(rgb);
  const inEllipse = (x, y, cx, cy, rx, ry) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
  const ringYs = [0.5, 0.64, 0.78];
  return (x, y) => {
    let c = mix(bg1, bg2, y);
    if (Math.abs(x - 0.5) < 0.055 && y > 0.3 && y < 0.92) c = shade(wall, 1.25);
    ringYs.forEach((ry, i) => {
      const top = rings[i % rings.length];
      // The ring's edge, then its top face; a wall piece on the left of the face.
      if (inEllipse(x, y, 0.5, ry + 0.03, 0.3, 0.08) && y > ry) c = shade(top, 0.72);
      if (inEllipse(x, y, 0.5, ry, 0.3, 0.08)) {
        const angle = Math.atan2((y - ry) / 0.08, (x - 0.5) / 0.3);
        c = angle > 2.2 || angle < -2.6 ? wall : top;
      }
      if (inEllipse(x, y, 0.5, ry, 0.055, 0.018)) c = shade(wall, 1.25);
    });
    // The ball, lit from the upper left.
    const bx = 0.5, by = 0.3, r = 0.1;
    const d2 = ((x - bx) ** 2 + (y - by) ** 2) / (r * r);
    if (d2 <= 1) {
      const light = Math.max(0, 1 - Math.hypot(x - (bx - 0.035), y - (by - 0.04)) / (1.4 * r));
      c = mix(shade(ball, 0.8 + 0.2 * (1 - d2)), [255, 255, 255], 0.55 * light * light);
    }
    // The ball's shadow on the top ring.
    else if (inEllipse(x, y, 0.5, 0.5, 0.085, 0.022) && !inEllipse(x, y, 0.5, 0.5, 0.055, 0.018)) c = shade(c, 0.8);
    return c;
  };
}

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// One row's PNG filters (none, sub, up, average, Paeth) over 3-byte pixels; the one whose bytes
// sum smallest as signed values is kept, the usual guess at what deflate packs best.
function filterRow(row, prev) {
  const bpp = 3;
  const paeth = (a, b, c) => {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  let best = null, bestCost = Infinity;
  for (let type = 0; type < 5; type++) {
    const out = Buffer.alloc(row.length + 1);
    out[0] = type;
    let cost = 0;
    for (let i = 0; i < row.length; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prev ? prev[i] : 0, c = prev && i >= bpp ? prev[i - bpp] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][type];
      out[i + 1] = (row[i] - predicted) & 0xff;
      cost += out[i + 1] < 128 ? out[i + 1] : 256 - out[i + 1];
    }
    if (cost < bestCost) [best, bestCost] = [out, cost];
  }
  return best;
}

// The icon at size x size pixels as PNG bytes (opaque RGB), in the colours of a theme of
// content/themes.json. The small one is fetched on a first visit, so it is packed tight.
function drawIcon(size, theme) {
  const paint = painter(theme);
  const n = 4;
  const filtered = [];
  let prev = null;
  for (let py = 0; py < size; py++) {
    const row = Buffer.alloc(size * 3);
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) {
          const c = paint((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          sum[0] += c[0]; sum[1] += c[1]; sum[2] += c[2];
        }
      for (let i = 0; i < 3; i++) row[px * 3 + i] = Math.round(sum[i] / (n * n));
    }
    filtered.push(filterRow(row, prev));
    prev = row;
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(filtered), { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

module.exports = { drawIcon };
