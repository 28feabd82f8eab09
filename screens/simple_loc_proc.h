// The scene-wide dictionary of run-time texts: a key (the English text a screen passes, such
// as "PLEASE WAIT!") and its translations, looked up for the device language on every call.
// One component in the scene, reachable as Instance() from its construction on; the scene
// assembly fills m_pairs from content/localization (LoadFolder) before the object goes live.
#pragma once
#include <string>
#include <vector>

#include "base/single_instance.h"
#include "engine/core/component.h"
#include "screens/loc_format.h"
#include "screens/loc_pair.h"

namespace qp {

class SimpleLocProc : public eng::Component, public SingleInstance<SimpleLocProc> {
  ENG_COMPONENT(SimpleLocProc)

 public:
  SimpleLocProc() = default;
  explicit SimpleLocProc(std::vector<LocPair> pairs) : m_pairs(std::move(pairs)) {}

  std::vector<LocPair> m_pairs;

  // Turns the "\n" sequences of the pairs into line breaks, so keys written with them equal
  // keys passed with real line breaks.
  void Awake() override;

  // The translation of `key` for the device language; `key` itself when the key has no pair
  // or the translation is empty.
  std::string GetLocalize(const std::string& key) const;
  // GetLocalize(key) used as a composite format ("{0}", "{1}").
  std::string GetLocalizeFormat(const std::string& key, const LocArg& p1) const;
  std::string GetLocalizeFormat(const std::string& key, const LocArg& p1, const LocArg& p2) const;

  // Replaces m_pairs with the translation lists of a content folder (LocTable); returns
  // whether any language was read. Faulty files are logged and skipped.
  bool LoadFolder(const std::string& dir);

  // GetLocalize through Instance(), or `key` unchanged while the scene has no dictionary.
  static std::string Localize(const std::string& key);

 private:
  void CheckNewLines();
};

}  // namespace qp
