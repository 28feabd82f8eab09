// The translation lists of content/localization: one JSON file per language, or per group of
// languages that read the same text (Chinese and Chinese Simplified), each mapping the keys to
// their texts. The English file defines the keys and groups them by screen. Read once at
// start-up by the scene assembly, which hands Pairs() to SimpleLocProc and EntriesFor(scene
// text) to each translated widget; bad files and entries are logged and left out.
#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/system_language.h"
#include "screens/loc_pair.h"

namespace qp {

struct LocLanguage {
  std::vector<eng::SystemLanguage> languages;  // served by this file, first one names it
  std::map<std::string, std::string> texts;    // key -> text, never empty
  std::string origin;                          // file name, for messages

  // Their codes as the entries carry them ("ZH", "zh-CN"), in the order of `languages`.
  std::vector<std::string> Codes() const;
  const std::string* Find(const std::string& key) const;
};

class LocTable {
 public:
  // Reads every *.json of the folder; returns whether any language was read.
  bool LoadFolder(const std::string& dir);
  // One language document {"languages": [names], "texts": {key: text}, "screens": {...}};
  // false, with one log line, when it names no known language or has no texts. A language
  // that an earlier document already serves is dropped from this one.
  bool AddDocument(const nlohmann::json& doc, const std::string& origin);

  // In the order of the language table (by each file's first language).
  const std::vector<LocLanguage>& Languages() const { return m_languages; }
  const LocLanguage* ForLanguage(eng::SystemLanguage language) const;

  // Every key of every file: the English ones first.
  std::vector<std::string> Keys() const;
  // Screen name -> its keys, as the English file lists them.
  const std::map<std::string, std::vector<std::string>>& Screens() const { return m_screens; }

  // "CODE:text" for every language that has `key`, in table order.
  std::vector<std::string> EntriesFor(const std::string& key) const;
  // One pair per key with its entries.
  std::vector<LocPair> Pairs() const;

 private:
  std::vector<LocLanguage> m_languages;
  std::map<std::string, std::vector<std::string>> m_screens;
};

}  // namespace qp
