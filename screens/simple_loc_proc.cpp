/*
 * Finds run-time texts by scanning m_pairs for an exact key, and falls back to the key itself. The
 * format overloads translate first and then fill the placeholders, so a translation can reorder
 * them.
 */
#include "screens/simple_loc_proc.h"

#include <array>

#include "screens/loc_report.h"
#include "screens/loc_table.h"
#include "screens/simple_localization.h"

namespace qp {

void SimpleLocProc::Awake() { CheckNewLines(); }

void SimpleLocProc::CheckNewLines() {
  for (LocPair& pair : m_pairs) pair.CheckNewLine();
}

std::string SimpleLocProc::GetLocalize(const std::string& key) const {
  const std::string code = SimpleLocalization::GetLang2();
  for (const LocPair& pair : m_pairs) {
    if (pair.m_key != key) continue;
    // Only the first pair of a key counts, even when it has no entry for the language.
    if (!IsEnglishCode(code) && !FindLocEntry(pair.m_locs, code)) ReportMissingTranslation(key);
    // FindTranslate already returns the key when no entry matches; the next line covers an empty
    // result.
    std::string t = pair.FindTranslate(code);
    return t.empty() ? key : t;
  }
  return key;
}

std::string SimpleLocProc::GetLocalizeFormat(const std::string& key, const LocArg& p1) const {
  const std::array<LocArg, 1> args{p1};
  return CompositeFormat(GetLocalize(key), args);
}

std::string SimpleLocProc::GetLocalizeFormat(const std::string& key, const LocArg& p1, const LocArg& p2) const {
  const std::array<LocArg, 2> args{p1, p2};
  return CompositeFormat(GetLocalize(key), args);
}

bool SimpleLocProc::LoadFolder(const std::string& dir) {
  LocTable table;
  const bool any = table.LoadFolder(dir);
  // The old pairs go even when nothing was read, after which look-ups return their keys.
  m_pairs = table.Pairs();
  // Awake may repeat this pass harmlessly, since converted text holds no more escapes.
  CheckNewLines();
  return any;
}

std::string SimpleLocProc::Localize(const std::string& key) {
  const SimpleLocProc* proc = Instance();
  return proc ? proc->GetLocalize(key) : key;
}

}  // namespace qp
