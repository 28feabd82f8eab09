/*
 * Reads translation files into a list of languages sorted by each file's first language, and turns
 * that list into the key and entry pairs the dictionary uses. LoadFolder passes each parsed file
 * to AddDocument, which fills a local record and inserts it only when it has both a language and a
 * text. The first document to claim a language keeps it, so the order of loading decides which
 * texts are used.
 */
#include "screens/loc_table.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/content_json.h"
#include "engine/core/log.h"
#include "screens/simple_localization.h"

namespace qp {
namespace {

bool Serves(const LocLanguage& l, eng::SystemLanguage language) {
  return std::find(l.languages.begin(), l.languages.end(), language) != l.languages.end();
}

// Values of the wrong type are skipped, and a screen without a single string key gets no entry in
// the map.
std::map<std::string, std::vector<std::string>> ReadScreens(const nlohmann::json& doc) {
  std::map<std::string, std::vector<std::string>> screens;
  auto it = doc.find("screens");
  if (it == doc.end() || !it->is_object()) return screens;
  for (const auto& [screen, keys] : it->items()) {
    if (!keys.is_array()) continue;
    for (const auto& key : keys)
      if (key.is_string()) screens[screen].push_back(key.get<std::string>());
  }
  return screens;
}

}  // namespace

std::vector<std::string> LocLanguage::Codes() const {
  std::vector<std::string> codes;
  for (eng::SystemLanguage l : languages) codes.push_back(SimpleLocalization::Get2LetterISOCode(l));
  return codes;
}

const std::string* LocLanguage::Find(const std::string& key) const {
  auto it = texts.find(key);
  return it == texts.end() ? nullptr : &it->second;
}

bool LocTable::LoadFolder(const std::string& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With the error_code form, a folder that cannot be opened gives an empty loop and a set ec
  // instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  if (ec) {
    eng::LogWarning("loc", dir + ": cannot list the translation folder (" + ec.message() + "); texts stay English");
    return false;
  }
  // The directory is listed in no particular order; sorting makes it repeatable which file wins a
  // language that two of them name.
  std::sort(files.begin(), files.end());
  bool any = false;
  // AddDocument stands left of the ||, so it still runs for the later files once any is true.
  for (const auto& path : files)
    if (auto doc = LoadContentJson(path.string())) any = AddDocument(*doc, path.filename().string()) || any;
  return any;
}

bool LocTable::AddDocument(const nlohmann::json& doc, const std::string& origin) {
  LocLanguage lang;
  lang.origin = origin;
  std::vector<std::string> notes;
  if (auto it = doc.find("languages"); it != doc.end() && it->is_array()) {
    for (const auto& name : *it) {
      auto l = name.is_string() ? eng::LanguageFromName(name.get<std::string>()) : std::nullopt;
      // ForLanguage checks the documents already stored and Serves checks this one, so a name
      // repeated within one file is dropped too.
      if (!l || *l == eng::SystemLanguage::Unknown) {
        notes.push_back("unknown language " + name.dump());
      } else if (ForLanguage(*l) || Serves(lang, *l)) {
        notes.push_back(std::string(eng::LanguageName(*l)) + " is served by an earlier file");
      } else {
        lang.languages.push_back(*l);
      }
    }
  }
  if (auto it = doc.find("texts"); it != doc.end() && it->is_object()) {
    for (const auto& [key, text] : it->items()) {
      if (!text.is_string() || text.get<std::string>().empty())
        notes.push_back("\"" + key + "\" has no text");
      else
        lang.texts[key] = text.get<std::string>();
    }
  }
  // Also reached when earlier files serve all the languages named here. Past this point
  // languages.front() is valid, which the ranking below relies on.
  if (lang.languages.empty() || lang.texts.empty()) {
    eng::LogWarning("loc", origin + ": no usable language or no texts; skipped");
    return false;
  }
  if (!notes.empty()) eng::LogWarning("loc", origin + ": " + JoinNotes(notes) + "; left out");
  if (Serves(lang, eng::SystemLanguage::English)) m_screens = ReadScreens(doc);

  auto rank = [](const LocLanguage& l) { return static_cast<int>(l.languages.front()); };
  // Ranks are enum values: a file that starts with Chinese (6) goes before English (10), even if
  // it also serves Chinese Simplified (40).
  auto at = std::upper_bound(m_languages.begin(), m_languages.end(), lang,
                             [&](const LocLanguage& a, const LocLanguage& b) { return rank(a) < rank(b); });
  m_languages.insert(at, std::move(lang));
  return true;
}

// The pointer refers to an element of m_languages, so a later AddDocument can invalidate it.
const LocLanguage* LocTable::ForLanguage(eng::SystemLanguage language) const {
  for (const LocLanguage& l : m_languages)
    if (Serves(l, language)) return &l;
  return nullptr;
}

std::vector<std::string> LocTable::Keys() const {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  auto add = [&](const LocLanguage& l) {
    for (const auto& [key, text] : l.texts)
      if (seen.insert(key).second) keys.push_back(key);
  };
  // English is visited again in the loop below, where seen filters out its keys. Without an
  // English file the keys simply come in table order.
  if (const LocLanguage* en = ForLanguage(eng::SystemLanguage::English)) add(*en);
  for (const LocLanguage& l : m_languages) add(l);
  return keys;
}

// A file that serves two languages yields two entries with the same text, one per code. An unknown
// key gives an empty list.
std::vector<std::string> LocTable::EntriesFor(const std::string& key) const {
  std::vector<std::string> entries;
  for (const LocLanguage& l : m_languages)
    if (const std::string* text = l.Find(key))
      for (const std::string& code : l.Codes()) entries.push_back(code + ":" + *text);
  return entries;
}

std::vector<LocPair> LocTable::Pairs() const {
  std::vector<LocPair> pairs;
  for (const std::string& key : Keys()) pairs.push_back({key, EntriesFor(key)});
  return pairs;
}

}  // namespace qp
