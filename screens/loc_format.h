// Composite formats of the translated texts: "{0}", "{1}", ... stand for the arguments and
// "{{" / "}}" for single braces, so a translation may move the number where its grammar wants
// it ("SCORE: {0}" -> "{0} ПУНКТА" would be fine). Used by SimpleLocProc and the goal lines.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace qp {

// One argument as text: numbers in their shortest exact decimal form, strings as they are.
struct LocArg {
  std::string text;
  LocArg(int v);
  LocArg(long v);
  LocArg(long long v);
  LocArg(float v);
  LocArg(double v);
  LocArg(const char* v) : text(v ? v : "") {}
  LocArg(std::string v) : text(std::move(v)) {}
  LocArg(std::string_view v) : text(v) {}
};

// `format` with its placeholders filled. A placeholder past the last argument or a brace that
// opens no placeholder is kept as written (and logged once per call), so a faulty translation
// still shows readable text.
std::string CompositeFormat(std::string_view format, std::span<const LocArg> args);

}  // namespace qp
