/*
 * Turns a level number into a ring template and its parameters by cycling through two parallel
 * lists. Loading puts the built-in shapes in place first, then swaps in the document's list once
 * every entry has been parsed, clamped and logged. Only m_shapes is written here; m_list has to be
 * filled separately, in the same order, before GetShape is called.
 */
#include "tower/shape_man.h"

#include "base/content_json.h"
#include "engine/core/log.h"
#include "engine/services/json_value.h"

namespace qp {
namespace {

// The second modulo handles negative numbers: -1 with 3 entries gives -1, then 2, then 2. A count
// of 0 would divide by zero, so both callers assert a non-empty list first.
size_t Wrap(int i, size_t count) {
  const int n = static_cast<int>(count);
  return static_cast<size_t>(((i % n) + n) % n);
}

// Fields not passed in, such as the radii and the thickness, keep the RingShape defaults.
RingShape Shape(const char* name, int parts, float gap) {
  RingShape s;
  s.name = name;
  s.parts = parts;
  s.gapDegrees = gap;
  return s;
}

}  // namespace

eng::Object* ShapeMan::GetShape(int level) const {
  ENG_ASSERT(!m_list.empty(), "fill ShapeMan::m_list with ring templates before building a level");
  return m_list[Wrap(level, m_list.size())].Get();
}

const RingShape& ShapeMan::GetShapeParams(int level) const {
  ENG_ASSERT(!m_shapes.empty(), "load ShapeMan::m_shapes (content/shapes.json) before asking for them");
  return m_shapes[Wrap(level, m_shapes.size())];
}

void ShapeMan::SetBuiltInShapes() {
  m_shapes = {Shape("six", 6, 2.0f), Shape("eight", 8, 1.5f), Shape("ten", 10, 1.2f)};
}

void ShapeMan::ApplyShapes(const nlohmann::json& doc, const std::string& origin) {
  SetBuiltInShapes();
  auto list = doc.find("shapes");
  if (list == doc.end() || !list->is_array() || list->empty()) {
    eng::LogWarning("shape", origin + ": no \"shapes\" list, using the built-in shapes");
    return;
  }
  std::vector<RingShape> shapes;
  for (size_t k = 0; k < list->size(); ++k) {
    std::vector<std::string> problems;
    RingShape s = RingShapeFromJson((*list)[k], problems);
    if (ClampRingShape(s)) problems.push_back("values out of range clamped");
    if (!problems.empty()) {
      eng::LogWarning("shape",
                      origin + " shapes[" + std::to_string(k) + "] \"" + s.name + "\": " + JoinNotes(problems));
    }
    // A faulty entry is stored in its repaired form, not dropped: dropping it would shift later
    // shapes and change which level gets which one.
    shapes.push_back(std::move(s));
  }
  // Replacing the vector ends the life of references handed out by GetShapeParams, so they must
  // not be held across a reload.
  m_shapes = std::move(shapes);
}

void ShapeMan::LoadShapesFile(const std::string& path) {
  if (auto doc = LoadContentJson(path))
    ApplyShapes(*doc, path);
  else
    SetBuiltInShapes();
}

RingShape RingShapeFromJson(const nlohmann::json& j, std::vector<std::string>& problems) {
  RingShape s;
  // The caller still gets a usable default shape, which ApplyShapes clamps and stores like the
  // rest.
  if (!j.is_object()) {
    problems.push_back("shape is not an object");
    return s;
  }
  if (auto it = j.find("name"); it != j.end() && it->is_string()) s.name = it->get<std::string>();
  ReadJsonMember(j, "parts", s.parts, eng::JsonAsInt, problems);
  ReadJsonMember(j, "innerRadius", s.innerRadius, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "outerRadius", s.outerRadius, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "thickness", s.thickness, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "gapDegrees", s.gapDegrees, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "segmentDegrees", s.segmentDegrees, eng::JsonAsFloat, problems);
  return s;
}

}  // namespace qp
