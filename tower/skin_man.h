// The colour themes: the normal list the level number walks through in a cycle and the relax
// theme. A single scene component (Instance), filled from content/themes.json at start-up by
// the scene assembly; the game controller asks it for a level's theme when a level starts.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/single_instance.h"
#include "engine/core/component.h"
#include "tower/skin.h"

namespace qp {

class SkinMan : public eng::Component, public SingleInstance<SkinMan> {
  ENG_COMPONENT(SkinMan)

 public:
  std::vector<Skin> m_list;  // at least one theme
  Skin m_relaxSkin;

  // m_list[i mod count] (wrapping negative numbers too).
  const Skin& GetSkin(int i) const;
  const Skin& GetRelaxSkin() const { return m_relaxSkin; }
  // The theme of level `level`: the relax theme on relax levels, else GetSkin(level).
  const Skin& SkinForLevel(int level) const;

  // Built-in themes, used when the file is missing or broken.
  void SetBuiltInSkins();
  // Replaces the lists from a themes document ("themes": [...], "relax": {...}); a bad
  // theme is repaired and logged in one line, an absent or empty list keeps the built-in one.
  void ApplySkins(const nlohmann::json& doc, const std::string& origin);
  void LoadSkinsFile(const std::string& path);
};

// One theme from designer JSON: hex colours under the Skin field names, "objColors" a list of
// them, optional "name" and "texture". Faults (missing or bad colours, fewer than 2 stops) are
// repaired (magenta for a colour, a neutral gradient for the stops) and named in `problems`.
Skin SkinFromJson(const nlohmann::json& j, std::vector<std::string>& problems);

}  // namespace qp
