/*
 * Converts between UTF-8 bytes and code points. Decoding takes a length from the lead byte, checks
 * the continuation bytes and then the value, and puts U+FFFD where any of these fails, so it
 * accepts any input and advances at least one byte per step.
 */
#include "engine/ui/utf8.h"

namespace eng {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out, std::vector<uint32_t>* byteOffsets) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const unsigned char c = s[i];
    char32_t cp = kReplacement;
    size_t len = 1;
    // C0 and C1 could only start overlong forms, so they stay at length 1 as bad bytes.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      len = 4;
    }
    if (len > 1) {
      // The length check comes first and stops the loop from reading past the end of a truncated
      // sequence.
      bool ok = i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) ok = IsContinuation(s[i + k]);
      if (ok) {
        // The mask keeps the lead byte's payload: for E2 82 AC it is 0x0F, giving 2, then 0x82,
        // then 0x20AC.
        cp = c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
      } else {
        cp = kReplacement;
        // Only the lead byte is consumed, so E2 41 yields U+FFFD and then "A".
        len = 1;
      }
    }
    out.push_back(cp);
    if (byteOffsets) byteOffsets->push_back(static_cast<uint32_t>(start));
    i += len;
  }
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so this is enough room.
  out.reserve(text.size());
  DecodeUtf8(text, out);
  return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace eng
