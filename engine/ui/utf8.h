// UTF-8 decoding for the text code: text arrives as UTF-8 (content, translations, numbers) and
// shaping works on code points. Invalid bytes decode as U+FFFD, one per bad byte, so a broken
// translation string still shows where it is broken instead of vanishing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Appends the code points of text to out; byteOffsets (when given) receives the byte offset of
// each code point in text.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out, std::vector<uint32_t>* byteOffsets = nullptr);
std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace eng
