// Designer level records from content/levels.json (its "road" member: "settings",
// "settingsLoop", "relaxLevel"), with built-in lists for a missing or broken file. The scene
// assembly loads them once into the tower builder. Every record that comes out can be built.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "tower/road_settings.h"

namespace qp {

// The built-in lists: a short ramp, a loop and a relax record. Leaves m_remoteInt alone.
void SetBuiltInRoadSettings(RoadSettingsSource& source);

// Replaces the three lists from a parsed levels document. A list that is absent or of the
// wrong type (or an empty loop) keeps the built-in one; a bad record is clamped. Each fault
// logs one line naming `origin`.
void ApplyRoadSettings(const nlohmann::json& levelsDoc, const std::string& origin, RoadSettingsSource& source);

// The same from a file; a file that is missing or not JSON gives the built-in lists.
void LoadRoadSettingsFile(const std::string& path, RoadSettingsSource& source);

}  // namespace qp
