// The level-data resource "levels" (content/levels.json, member "levels"): a list of Level
// records kept by the RoadConfig scene component. Loaded when the component awakes; the tower
// generation does not read it. ToJSON writes the list back as a development tool.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace qp {

struct Level {
  int numCars = 6;
  int numSegments = 3;
  float carSpeed = 2.0f;
  float minCarDistance = 2.0f;
  float maxCarDistance = 5.0f;
  std::optional<std::vector<int>> listParts;        // absent: null in the file
  std::optional<std::vector<int>> listFinishParts;  // absent: null in the file

  bool operator==(const Level&) const = default;
};

struct LevelsJSON {
  std::vector<Level> levels;
};

// Members of the wrong type keep the defaults and are named in `problems`.
Level LevelFromJson(const nlohmann::json& j, std::vector<std::string>& problems);
nlohmann::json ToJson(const Level& level);
nlohmann::json ToJson(const LevelsJSON& levels);

class RoadConfig : public eng::Component {
  ENG_COMPONENT(RoadConfig)

 public:
  RoadConfig() = default;
  explicit RoadConfig(std::string resourcePath) : m_resourcePath(std::move(resourcePath)) {}

  std::vector<Level> m_levels;  // designer list, replaced by the resource's when it has one
  std::string m_resourcePath;   // the "levels" resource file

  void Awake() override { LoadJSON(); }

  // A missing or empty resource keeps m_levels; text that is not JSON, or has no "levels"
  // list, keeps it too and logs one line.
  void LoadJSON();
  void LoadText(const std::string& text, const std::string& origin);

  // The level at `i`, or null outside the list.
  const Level* GetLevel(int i) const;

  // Writes m_levels as the "levels" member of the resource file, indented, keeping the other
  // members (the tower's level records live beside it). False when the file cannot be written.
  bool ToJSON() const;
};

}  // namespace qp
