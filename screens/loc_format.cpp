/*
 * Copies a format text from left to right, swapping numbered placeholders for the texts held by
 * LocArg. Numbers become text earlier, in the LocArg constructors, through to_chars, so the result
 * does not depend on the locale.
 */
#include "screens/loc_format.h"

#include <charconv>
#include <cstdio>

#include "engine/core/log.h"

namespace qp {
namespace {

template <class T>
std::string NumberText(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

LocArg::LocArg(int v) : text(NumberText(v)) {}
LocArg::LocArg(long v) : text(NumberText(v)) {}
LocArg::LocArg(long long v) : text(NumberText(v)) {}
LocArg::LocArg(float v) : text(NumberText(v)) {}
LocArg::LocArg(double v) : text(NumberText(v)) {}

std::string CompositeFormat(std::string_view format, std::span<const LocArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  bool faulty = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are tested before placeholders, so "{{0}}" gives the literal "{0}".
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = format.find('}', i + 1);
      size_t index = 0;
      bool digits = close != std::string_view::npos && close > i + 1;
      for (size_t k = i + 1; digits && k < close; ++k) {
        // The bound stops a long run of digits before index can overflow; "{}" has already failed
        // for lack of digits.
        if (format[k] < '0' || format[k] > '9' || index > 1000)
          digits = false;
        else
          index = index * 10 + size_t(format[k] - '0');
      }
      if (digits && index < args.size()) {
        out += args[index].text;
        i = close;
        continue;
      }
      faulty = true;
    } else if (c == '}') {
      faulty = true;
    }
    // A faulty "{" is copied alone and scanning goes on right behind it, so "{5}" with one
    // argument comes out as "{5}".
    out += c;
  }
  if (faulty) eng::LogWarning("loc", "format \"" + std::string(format) + "\" has a placeholder without an argument");
  return out;
}

}  // namespace qp
