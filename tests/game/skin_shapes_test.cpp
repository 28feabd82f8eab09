// Ring shapes: the generated part meshes and the shapes file.
#include <gtest/gtest.h>

#include <cmath>

#include "base/content_json.h"
#include "tests/game/tower_log_capture.h"
#include "tower/shape_man.h"

namespace qp {
namespace {

// Ring parts are built from RingShape values and measured: radii, angles, normals, winding and
// enclosed volume are compared with figures worked out from the shape itself. The geometry test
// runs once for each shape loaded from the shapes file, while the plain tests cover loading,
// clamping and the fallback to built-in shapes. Expected values come from the parameters, so
// editing the file needs no change to the geometry test, only to the test that names the part
// counts.
constexpr float kPi = 3.14159265358979f;
const std::string kShapesFile = std::string(QP_CONTENT_DIR) + "/shapes.json";

// Angle of a point about the vertical axis, in degrees, measured from +x towards -z and
// brought near `around` (so parts across 180 degrees read continuously).
float AngleDegrees(const eng::Vec3& p, float around) {
  // In a six-part ring part 5 is centred on 300 degrees, where atan2 gives -60. That is below 300
  // - 180 = 120, so one turn is added.
  float a = std::atan2(-p.z, p.x) * 180.0f / kPi;
  while (a < around - 180.0f) a += 360.0f;
  while (a > around + 180.0f) a -= 360.0f;
  return a;
}

// Volume enclosed by a closed, outward-wound triangle mesh (divergence theorem).
float SignedVolume(const eng::MeshData& m) {
  // Each triangle and the origin span a tetrahedron whose signed volume is a sixth of the triple
  // product. Over a closed mesh the parts outside the solid cancel; a missing or flipped face
  // shifts the sum, and inward winding makes it negative.
  float v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    v += glm::dot(m.positions[m.indices[t]], glm::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]]));
  return v / 6.0f;
}

std::vector<RingShape> ShippedShapes() {
  ShapeMan shapes;
  // A file that fails to load would leave the built-in shapes here; the empty-log check in
  // ShippedFileHasSixEightAndTenPartRingsAndLoadsCleanly is what reveals that.
  shapes.LoadShapesFile(kShapesFile);
  return shapes.m_shapes;
}

class RingMeshGeometry : public ::testing::TestWithParam<RingShape> {};

TEST_P(RingMeshGeometry, PartsAreClosedFlatShadedSectorsInsideTheRadiiWithTheGapBetween) {
  const RingShape shape = GetParam();
  const std::vector<eng::MeshData> parts = BuildRingMeshes(shape);
  ASSERT_EQ(static_cast<int>(parts.size()), shape.parts);
  // Part k is centred on k * share. With six parts and a gap of 4 degrees, part 3 is centred on
  // 180 and spans 56, from 152 to 208.
  const float share = 360.0f / static_cast<float>(shape.parts);
  const float span = shape.SpanDegrees();
  const float eps = 1e-3f;

  std::vector<std::pair<float, float>> extents;
  for (int k = 0; k < shape.parts; ++k) {
    const eng::MeshData& m = parts[k];
    ASSERT_FALSE(m.Empty());
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    const float centre = share * static_cast<float>(k);
    float lo = 1e9f, hi = -1e9f;
    for (size_t v = 0; v < m.positions.size(); ++v) {
      const eng::Vec3& p = m.positions[v];
      const float r = std::hypot(p.x, p.z);
      // Only vertices are held to the radii: the middle of an inner chord lies closer to the axis
      // than innerRadius.
      ASSERT_GE(r, shape.innerRadius - eps) << "part " << k;
      ASSERT_LE(r, shape.outerRadius + eps) << "part " << k;
      ASSERT_LE(std::abs(p.y), shape.thickness * 0.5f + eps);
      ASSERT_NEAR(glm::length(m.normals[v]), 1.0f, 1e-5f);
      const float a = AngleDegrees(p, centre);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    EXPECT_NEAR(lo, centre - span / 2, eps) << "part " << k;
    EXPECT_NEAR(hi, centre + span / 2, eps) << "part " << k;
    extents.push_back({lo, hi});

    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
      const eng::Vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
      // This has to come before the normalize below, which would divide by zero for a triangle
      // without area.
      ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle";
      ASSERT_EQ(m.normals[i0], m.normals[i1]) << "flat shading";
      ASSERT_EQ(m.normals[i0], m.normals[i2]) << "flat shading";
      ASSERT_NEAR(glm::dot(glm::normalize(face), m.normals[i0]), 1.0f, 1e-4f)
          << "the normal is the face's own, and the face winds counter-clockwise seen from outside";
    }

    // Facets are chords, so the enclosed volume is that of the polygonal sector.
    const int segments = static_cast<int>(std::ceil(span / shape.segmentDegrees));
    // A span of 56 degrees at 5 degrees a segment gives ceil(11.2) = 12 segments, each a little
    // narrower than asked.
    const float step = span * kPi / 180.0f / static_cast<float>(segments);
    // A chord triangle with two sides r and the angle step between them has area r * r * sin(step)
    // / 2; the inner triangles are taken off the outer ones.
    const float area = 0.5f * std::sin(step) * segments *
                       (shape.outerRadius * shape.outerRadius - shape.innerRadius * shape.innerRadius);
    EXPECT_NEAR(SignedVolume(m), area * shape.thickness, 1e-4f) << "closed and wound outwards";
  }
  for (int k = 0; k < shape.parts; ++k) {
    // The last part's neighbour is part 0, one turn further on. With six parts and a gap of 4,
    // part 5 ends at 328 and part 0 starts at -28 + 360 = 332.
    const float nextStart = extents[(k + 1) % shape.parts].first + (k + 1 == shape.parts ? 360.0f : 0.0f);
    EXPECT_NEAR(nextStart - extents[k].second, shape.gapDegrees, eps) << "gap after part " << k;
  }

  const eng::MeshData single = BuildRingPartMesh(shape);
  EXPECT_EQ(single.positions, parts[0].positions) << "the template's part is part 0";
}

// GoogleTest accepts only unique, non-empty names of letters, digits and underscores here, so a
// shape's name in the file has to keep to that.
INSTANTIATE_TEST_SUITE_P(Shipped, RingMeshGeometry, ::testing::ValuesIn(ShippedShapes()),
                         [](const ::testing::TestParamInfo<RingShape>& info) { return info.param.name; });

TEST(SkinShapesTest, ShippedFileHasSixEightAndTenPartRingsAndLoadsCleanly) {
  ShapeMan shapes;
  testing::LogCapture log;
  shapes.LoadShapesFile(kShapesFile);
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
  std::vector<int> counts;
  for (const RingShape& s : shapes.m_shapes) {
    counts.push_back(s.parts);
    EXPECT_LT(s.thickness, 0.28f) << s.name << ": rings must not touch at the builder's spacing";
    RingShape copy = s;
    EXPECT_FALSE(ClampRingShape(copy)) << s.name;
  }
  // Order matters as well as content, since a level picks its shape by index: 16 % 3 = 1 is the
  // eight-part ring.
  EXPECT_EQ(counts, (std::vector<int>{6, 8, 10}));
  EXPECT_EQ(shapes.GetShapeParams(16).parts, 8) << "level 16 with three shapes uses shape 1";
}

TEST(SkinShapesTest, ValuesOutOfRangeAreClampedToAShapeThatStillMeshes) {
  RingShape bad;
  bad.parts = 14;
  bad.innerRadius = -1;
  // NaN fails every ordered comparison, so a clamp built on less-than tests alone could let it
  // through.
  bad.outerRadius = std::nanf("");
  bad.thickness = 0;
  // Ten parts leave 36 degrees each, so an unclamped gap of 500 would make the span negative.
  bad.gapDegrees = 500;
  bad.segmentDegrees = 0;
  ASSERT_TRUE(ClampRingShape(bad));
  EXPECT_EQ(bad.parts, 10);
  EXPECT_GT(bad.outerRadius, bad.innerRadius);
  EXPECT_GT(bad.innerRadius, 0);
  EXPECT_GT(bad.SpanDegrees(), 0);
  const eng::MeshData m = BuildRingPartMesh(bad);
  ASSERT_FALSE(m.Empty());
  for (const eng::Vec3& p : m.positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));

  RingShape few;
  few.parts = 0;
  ClampRingShape(few);
  EXPECT_EQ(few.parts, 2);
}

TEST(SkinShapesTest, BrokenShapesFileGivesTheBuiltInShapesAndBadShapesOneLineEach) {
  ShapeMan builtIn;
  builtIn.SetBuiltInShapes();
  {
    ShapeMan shapes;
    testing::LogCapture log;
    shapes.LoadShapesFile("/nonexistent/shapes.json");
    EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
    EXPECT_EQ(shapes.m_shapes.size(), builtIn.m_shapes.size());
  }
  ShapeMan shapes;
  testing::LogCapture log;
  // The first shape leaves out most fields and must load silently with defaults. The last has two
  // values out of range but still costs one line.
  auto doc = ParseContentJson(R"({"shapes": [{"name": "ok", "parts": 6}, {"name": "text", "parts": "six"},
                                             {"name": "wide", "parts": 40, "gapDegrees": -3}]})",
                              "test");
  ASSERT_TRUE(doc);
  shapes.ApplyShapes(*doc, "test");
  ASSERT_EQ(shapes.m_shapes.size(), 3u);
  EXPECT_EQ(log.lines.size(), 2u) << log.Joined();
  // A value of the wrong type falls back to the default, while a number out of range is moved to
  // the nearest limit.
  EXPECT_EQ(shapes.m_shapes[1].parts, RingShape{}.parts);
  EXPECT_EQ(shapes.m_shapes[2].parts, 10);
  EXPECT_EQ(shapes.m_shapes[2].gapDegrees, 0);
}

}  // namespace
}  // namespace qp
