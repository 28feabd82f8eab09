// The ring shapes: the list of ring templates the level number walks through in a cycle, and
// the parameters they were generated from (content/shapes.json, same order). A single scene
// component (Instance); the scene assembly loads the parameters, builds one template per shape
// (a Figure with one part carrying BuildRingPartMesh) and fills m_list.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/single_instance.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "tower/ring_mesh.h"

namespace qp {

class ShapeMan : public eng::Component, public SingleInstance<ShapeMan> {
  ENG_COMPONENT(ShapeMan)

 public:
  std::vector<eng::Ref<eng::Object>> m_list;  // ring templates, at least one
  std::vector<RingShape> m_shapes;            // what template k was made from

  // m_list[level mod count] (wrapping negative numbers too).
  eng::Object* GetShape(int level) const;
  // m_shapes[level mod count]: the parameters of GetShape(level) once the templates are made.
  const RingShape& GetShapeParams(int level) const;

  // Built-in shapes (6, 8 and 10 parts), used when the file is missing or broken.
  void SetBuiltInShapes();
  // Replaces m_shapes from a shapes document ("shapes": [...]); values out of range are
  // clamped with one log line per shape; an absent or empty list keeps the built-in shapes.
  void ApplyShapes(const nlohmann::json& doc, const std::string& origin);
  void LoadShapesFile(const std::string& path);
};

// One shape from designer JSON, members named as the RingShape fields; members of the wrong
// type keep the defaults and are named in `problems`. Not clamped.
RingShape RingShapeFromJson(const nlohmann::json& j, std::vector<std::string>& problems);

}  // namespace qp
