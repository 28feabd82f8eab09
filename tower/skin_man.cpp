/*
 * Chooses a theme by level number and fills the theme lists from a document. Loading starts from
 * the built-in themes, then replaces the normal list and the relax theme independently. Each theme
 * goes through ReadTheme and SkinFromJson, which repair faults instead of rejecting the theme, so
 * a list keeps the length and order it has in the document.
 */
#include "tower/skin_man.h"

#include "base/content_json.h"
#include "base/hex_color.h"
#include "engine/core/log.h"
#include "tower/road_settings.h"

namespace qp {
namespace {

// An absent optional colour is silently white, while an absent required one is reported and gets
// the fallback. A colour that is present but unreadable is reported in both cases.
eng::Color ReadColor(const nlohmann::json& j, const char* name, bool required, std::vector<std::string>& problems) {
  auto it = j.find(name);
  if (it == j.end()) {
    if (required) problems.push_back(std::string(name) + " missing");
    return required ? kHexFallbackColor : eng::Color::White();
  }
  if (it->is_string())
    if (auto c = ParseHexColor(it->get<std::string>())) return *c;
  problems.push_back(std::string(name) + " is not a hex colour");
  return kHexFallbackColor;
}

// Returns at least two stops whatever the input. Unreadable stops are dropped, so the rest spread
// over the whole tower: of three stops with a bad middle one, the outer two remain. A single good
// stop is doubled into a flat colour, and with none left a light grey gradient stands in.
std::vector<eng::Color> ReadStops(const nlohmann::json& j, std::vector<std::string>& problems) {
  std::vector<eng::Color> stops;
  auto it = j.find("objColors");
  if (it != j.end() && it->is_array()) {
    for (const auto& v : *it) {
      auto c = v.is_string() ? ParseHexColor(v.get<std::string>()) : std::nullopt;
      if (c)
        stops.push_back(*c);
      else
        problems.push_back("a ring colour is not a hex colour");
    }
  }
  if (stops.size() >= 2) return stops;
  problems.push_back("fewer than 2 ring colours");
  if (stops.size() == 1) return {stops[0], stops[0]};
  return {eng::Color(0.95f, 0.95f, 0.95f), eng::Color(0.75f, 0.75f, 0.78f)};
}

// Leaves texture empty, so the built-in themes show their two background colours and need no
// picture file.
Skin Theme(const char* name, const char* bg1, const char* bg2, const char* wall, const char* ball,
           std::vector<const char*> stops) {
  Skin s;
  s.name = name;
  s.colBG1 = HexToColor(bg1);
  s.colBG2 = HexToColor(bg2);
  s.colWall = HexToColor(wall);
  s.colBall = HexToColor(ball);
  for (const char* stop : stops) s.objColors.push_back(HexToColor(stop));
  return s;
}

Skin ReadTheme(const nlohmann::json& j, const std::string& where) {
  std::vector<std::string> problems;
  Skin s = SkinFromJson(j, problems);
  if (!problems.empty()) {
    eng::LogWarning("skin", where + " \"" + s.name + "\": " + JoinNotes(problems) + "; repaired");
  }
  return s;
}

}  // namespace

// The reference points into m_list, so it must not be kept across ApplySkins or SetBuiltInSkins,
// which replace the list.
const Skin& SkinMan::GetSkin(int i) const {
  ENG_ASSERT(!m_list.empty(), "give SkinMan::m_list at least one theme (content/themes.json)");
  const int n = static_cast<int>(m_list.size());
  return m_list[static_cast<size_t>(((i % n) + n) % n)];
}

// A relax level still uses up its turn in the cycle. With 4 themes, level 5 gets theme 1, level 6
// the relax theme and level 7 theme 3, so theme 2 is passed over.
const Skin& SkinMan::SkinForLevel(int level) const { return IsRelaxLevel(level) ? m_relaxSkin : GetSkin(level); }

void SkinMan::SetBuiltInSkins() {
  m_list = {
      Theme("Peach", "#FFD3A5", "#FD6585", "#2E1A47", "#6A3093", {"#FFF1C1", "#FFC48C", "#FF8C94"}),
      Theme("Lagoon", "#A8EDEA", "#2BC0E4", "#0B3D4F", "#FF6B6B", {"#E0FFF4", "#9BF0D4", "#4FD1C5"}),
  };
  m_relaxSkin = Theme("Calm", "#E0EAFC", "#CFDEF3", "#34495E", "#3A7BD5", {"#FFFFFF", "#E8F0FF", "#D0E2FF"});
}

void SkinMan::ApplySkins(const nlohmann::json& doc, const std::string& origin) {
  SetBuiltInSkins();
  auto themes = doc.find("themes");
  if (themes != doc.end() && themes->is_array() && !themes->empty()) {
    // Built aside and moved in whole, so m_list keeps the built-in themes until the last entry has
    // been read.
    std::vector<Skin> list;
    for (size_t k = 0; k < themes->size(); ++k)
      list.push_back(ReadTheme((*themes)[k], origin + " themes[" + std::to_string(k) + "]"));
    m_list = std::move(list);
  } else {
    eng::LogWarning("skin", origin + ": no \"themes\" list, using the built-in themes");
  }
  // A "relax" member of the wrong type still replaces the built-in theme, with the fallback
  // colours from SkinFromJson; only its absence keeps the built-in one.
  if (auto relax = doc.find("relax"); relax != doc.end())
    m_relaxSkin = ReadTheme(*relax, origin + " relax");
  else
    eng::LogWarning("skin", origin + ": no \"relax\" theme, using the built-in one");
}

void SkinMan::LoadSkinsFile(const std::string& path) {
  if (auto doc = LoadContentJson(path))
    ApplySkins(*doc, path);
  else
    SetBuiltInSkins();
}

Skin SkinFromJson(const nlohmann::json& j, std::vector<std::string>& problems) {
  Skin s;
  if (!j.is_object()) {
    problems.push_back("theme is not an object");
    s.colBG1 = s.colBG2 = s.colWall = s.colBall = kHexFallbackColor;
    // An empty object sends this case through the normal repair path, which supplies the neutral
    // gradient and adds its own note about missing stops.
    s.objColors = ReadStops(nlohmann::json::object(), problems);
    return s;
  }
  if (auto it = j.find("name"); it != j.end() && it->is_string()) s.name = it->get<std::string>();
  if (auto it = j.find("texture"); it != j.end() && it->is_string()) s.texture = it->get<std::string>();
  s.colBG1 = ReadColor(j, "colBG1", true, problems);
  s.colBG2 = ReadColor(j, "colBG2", true, problems);
  s.colWall = ReadColor(j, "colWall", true, problems);
  s.colBall = ReadColor(j, "colBall", true, problems);
  s.colObj1 = ReadColor(j, "colObj1", false, problems);
  s.colObj2 = ReadColor(j, "colObj2", false, problems);
  s.colObj3 = ReadColor(j, "colObj3", false, problems);
  s.objColors = ReadStops(j, problems);
  return s;
}

}  // namespace qp
