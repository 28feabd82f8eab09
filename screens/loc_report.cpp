/*
 * Sends localization warnings to the log, each at most once per run for the same device language,
 * kind of problem and key. Both reporters pass through one mutex-guarded set that lives as long as
 * the process, so a scene reload does not repeat them.
 */
#include "screens/loc_report.h"

#include <mutex>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/device_info.h"
#include "engine/platform/system_language.h"
#include "engine/ui/ui_text.h"

namespace qp {

namespace {

std::string DeviceLanguageName() { return eng::LanguageName(eng::DeviceInfo::Instance().Language()); }

// True the first time a (language, what, key) is seen in this run.
bool FirstTime(const std::string& what, const std::string& key) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard lock(mutex);
  // The language is part of the entry, so the same key is reported again after a language change.
  return seen.insert(DeviceLanguageName() + '\x1f' + what + '\x1f' + key).second;
}

}  // namespace

void ReportMissingTranslation(const std::string& key) {
  if (key.empty() || !FirstTime("missing", key)) return;
  eng::LogWarning("loc", DeviceLanguageName() + " has no text for \"" + key + "\"; the English text is shown");
}

void InstallTextOverflowReport() {
  eng::UIText::SetOverflowReporter([](const eng::UIText& text, const std::string& drawn) {
    // SimpleLocalization stores the source key before it swaps the text, so the report names the
    // key and not the translation.
    if (!FirstTime("long", text.SourceKey())) return;
    eng::LogWarning("loc", DeviceLanguageName() + " text of \"" + text.SourceKey() +
                               "\" does not fit its box even at the floor size; drawn as \"" + drawn + "\"");
  });
}

}  // namespace qp
