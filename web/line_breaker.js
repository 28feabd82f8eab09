// The page's line breaker: the npm package linebreak (the Unicode line-breaking algorithm),
// bundled by web/CMakeLists.txt into line_breaker.js, which the page loads before the program.
// engine/ui/web_unicode_line_breaks.cpp calls qpLineBreaks with a text's code points; our own
// rules (Korean words, Japanese starters) are applied on top in C++, as natively.
import { LineBreaker } from "linebreak";

// out[i] becomes 1 where a line may end before code point i, 2 where it must; others stay 0.
globalThis.qpLineBreaks = function (cps, out) {
  let text = "";
  // The UTF-16 offset of each code point, to map the breaker's positions back.
  const cpAt = new Map();
  for (let i = 0; i < cps.length; ++i) {
    cpAt.set(text.length, i);
    const cp = cps[i];
    text += String.fromCodePoint(cp > 0x10ffff ? 0xfffd : cp);
  }
  const breaker = new LineBreaker(text);
  for (let bk = breaker.nextBreak(); bk; bk = breaker.nextBreak()) {
    const i = cpAt.get(bk.position);
    if (i !== undefined && i > 0) out[i] = bk.required ? 2 : 1;
  }
};
