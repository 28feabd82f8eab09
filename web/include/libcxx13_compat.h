// Included first in every C++ file of the browser build: what Emscripten's C++ library
// (libc++ 13) lacks of C++17's <charconv>, the floating-point to_chars and from_chars. The
// shortest form that reads back to the same value, fixed or scientific whichever is shorter
// (fixed on a tie), as the standard asks; parsing by strtod on a bounded copy.
// The conversions themselves are plain functions (tested natively against the real ones); the
// std overloads exist only where the library lacks them.
#pragma once
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qp_libcxx_compat {

template <class T>
std::to_chars_result ShortestToChars(char* first, char* last, T value) {
  char out[64];
  size_t length = 0;
  if (std::isnan(value)) {
    length = size_t(std::snprintf(out, sizeof out, "%s", std::signbit(value) ? "-nan" : "nan"));
  } else if (std::isinf(value)) {
    length = size_t(std::snprintf(out, sizeof out, "%s", value < 0 ? "-inf" : "inf"));
  } else if (value == 0) {
    length = size_t(std::snprintf(out, sizeof out, "%s", std::signbit(value) ? "-0" : "0"));
  } else {
    const int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char sci[64];
    int digits = 1;
    for (; digits < maxDigits; ++digits) {
      std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
      if (T(std::strtod(sci, nullptr)) == value) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
    // sci is [-]d[.ddd]e(+|-)XX: take its digits and exponent apart.
    const bool negative = sci[0] == '-';
    std::string mantissa;
    const char* p = sci + (negative ? 1 : 0);
    for (; *p && *p != 'e'; ++p)
      if (*p != '.') mantissa += *p;
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    const int exponent = std::atoi(p + 1);
    std::string scientific = (negative ? "-" : "") + mantissa.substr(0, 1);
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    scientific += exp;
    std::string fixed = negative ? "-" : "";
    const int n = int(mantissa.size());
    if (exponent >= n - 1) {
      // A whole number: of the texts of this length, the exact value is the closest one.
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", double(value < 0 ? -value : value));
      fixed += whole;
    } else if (exponent >= 0) {
      fixed += mantissa.substr(0, size_t(exponent + 1)) + "." + mantissa.substr(size_t(exponent + 1));
    } else {
      fixed += "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
    }
    const std::string& best = fixed.size() <= scientific.size() ? fixed : scientific;
    length = best.size();
    std::memcpy(out, best.data(), length);
  }
  if (length > size_t(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, out, length);
  return {first + length, std::errc()};
}

template <class T>
std::from_chars_result StrtodFromChars(const char* first, const char* last, T& value, std::chars_format fmt) {
  // No leading blanks or '+'; hex digits only when asked for (the "0" of "0x1" is a number).
  if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+' ||
      fmt == std::chars_format::hex)
    return {first, std::errc::invalid_argument};
  std::string text(first, last);
  const size_t sign = text[0] == '-' ? 1 : 0;
  if (text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X'))
    text.resize(sign + 1);
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE || (std::isfinite(parsed) && !std::isfinite(T(parsed))))
    return {ptr, std::errc::result_out_of_range};
  value = T(parsed);
  return {ptr, std::errc()};
}

}  // namespace qp_libcxx_compat

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

inline to_chars_result to_chars(char* first, char* last, float value) {
  return qp_libcxx_compat::ShortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return qp_libcxx_compat::ShortestToChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
  return qp_libcxx_compat::StrtodFromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
  return qp_libcxx_compat::StrtodFromChars(first, last, value, fmt);
}

}  // namespace std
#endif
