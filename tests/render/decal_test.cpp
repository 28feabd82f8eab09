/*
 * Checks that projecting a decal cuts a mesh down to the part inside an oriented box, lifts it
 * slightly and assigns texture coordinates from the position in that box. The static functions are
 * tested on a flat plate whose clipped area is easy to work out, with the inverse of `BoxMatrix`
 * taking results back into box space. The component test then goes through the scene: `Build`
 * projects onto the parent object's mesh, fills the renderer beside it, and the frame must draw
 * the decal after its surface.
 */
#include "engine/render/decal.h"

#include "engine/render/mesh_shapes.h"
#include "render_fixture.h"

namespace rt {
namespace {

// Adds up half the cross product length of each triangle. An empty mesh gives 0, and indices left
// over after the last full triangle are ignored. Overlapping triangles would count twice, so a
// match with the expected area also speaks against duplicated pieces.
float Area(const eng::MeshData& m) {
  float a = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const eng::Vec3 &p0 = m.positions[m.indices[i]], &p1 = m.positions[m.indices[i + 1]],
                    &p2 = m.positions[m.indices[i + 2]];
    a += 0.5f * glm::length(glm::cross(p1 - p0, p2 - p0));
  }
  return a;
}

// A 4 × 4 plate facing up, finely cut so the box clips across many triangles.
eng::MeshData Plate() {
  eng::MeshData m;
  const int n = 8;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      // Nine points a side, 0.5 apart: x = 0 lands on -2 and x = 8 on 2.
      m.positions.emplace_back(-2 + 4.0f * float(x) / n, 0, -2 + 4.0f * float(z) / n);
      m.normals.emplace_back(0, 1, 0);
    }
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) {
      const uint32_t a = z * (n + 1) + x;
      // One row further in z is n + 1 indices on. Both triangles of a cell wind so that their
      // cross product points to +y, in agreement with the stored normals; change the order and the
      // two would disagree.
      m.indices.insert(m.indices.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
    }
  return m;
}

// One projection and the area it should leave: size squared where the box lies wholly over the
// plate, such as 0.3 * 0.3 = 0.09. At the edge the border runs through the centre of the square,
// which halves it at any angle: 0.64 / 2 = 0.32.
struct DecalCase {
  const char* name;
  eng::Vec3 position;
  float size;
  float expectedArea;
};

class DecalProjection : public ::testing::TestWithParam<DecalCase> {};

TEST_P(DecalProjection, TrianglesStayInsideTheBoxWithUvsInRange) {
  const DecalCase& c = GetParam();
  // Moves the plate to x from -1 to 3 at height 0.5; the case positions are in world space and
  // rely on this.
  const eng::Mat4 plateWorld = glm::translate(eng::Mat4(1), eng::Vec3(1, 0.5f, 0));
  const eng::MeshData dot = eng::Decal::Project(Plate(), plateWorld, c.position, {0, 1, 0}, c.size, 0.7f);
  ASSERT_GT(dot.TriangleCount(), 0u);
  EXPECT_NEAR(Area(dot), c.expectedArea, 1e-3f);
  // Must get the same arguments as Project above, or the points would be checked against a
  // different box.
  const eng::Mat4 box = eng::Decal::BoxMatrix(c.position, {0, 1, 0}, c.size, 0.7f);
  const eng::Mat4 toBox = glm::inverse(box);
  for (size_t i = 0; i < dot.positions.size(); ++i) {
    const eng::Vec3 local = eng::Vec3(toBox * eng::Vec4(dot.positions[i], 1));
    EXPECT_LE(std::abs(local.x), 0.5f + 1e-4f);
    EXPECT_LE(std::abs(local.y), 0.5f + 1e-4f);
    EXPECT_LE(std::abs(local.z), 0.5f + 1e-2f);
    EXPECT_NEAR(dot.positions[i].y, 0.5f + 0.004f, 1e-4f) << "lifted just off the plate";
    EXPECT_GE(dot.uvs[i].x, -1e-4f);
    EXPECT_LE(dot.uvs[i].x, 1 + 1e-4f);
    EXPECT_GE(dot.uvs[i].y, -1e-4f);
    EXPECT_LE(dot.uvs[i].y, 1 + 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecalProjection,
                         ::testing::Values(DecalCase{"inside", {1.3f, 0.5f, 0.2f}, 1.0f, 1.0f},
                                           DecalCase{"small", {0.2f, 0.5f, -1.1f}, 0.3f, 0.09f},
                                           // Straddling the plate's +x edge (x = 3): half is left.
                                           DecalCase{"edge", {3.0f, 0.5f, 0}, 0.8f, 0.32f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decal, SkipsSurfacesFacingAwayAndThoseOutsideTheBox) {
  const eng::MeshData plate = Plate();
  EXPECT_EQ(eng::Decal::Project(plate, eng::Mat4(1), {0, 0, 0}, {0, -1, 0}, 1).TriangleCount(), 0u)
      << "projected onto the underside";
  EXPECT_EQ(eng::Decal::Project(plate, eng::Mat4(1), {0, 2, 0}, {0, 1, 0}, 1).TriangleCount(), 0u)
      << "too far above the plate";
  // The unmoved plate ends at x = 2, well short of a box of size 1 centred on 5.
  EXPECT_EQ(eng::Decal::Project(plate, eng::Mat4(1), {5, 0, 0}, {0, 1, 0}, 1).TriangleCount(), 0u);
}

TEST(Decal, UvsFollowThePositionInTheBox) {
  const eng::MeshData dot = eng::Decal::Project(Plate(), eng::Mat4(1), {0, 0, 0}, {0, 1, 0}, 2, 0);
  const eng::Mat4 toBox = glm::inverse(eng::Decal::BoxMatrix({0, 0, 0}, {0, 1, 0}, 2, 0));
  for (size_t i = 0; i < dot.positions.size(); ++i) {
    const eng::Vec3 local = eng::Vec3(toBox * eng::Vec4(dot.positions[i], 1));
    // Box space runs from -0.5 to 0.5, so u is x moved by a half, while v runs against y: the edge
    // at y = 0.5 has v = 0.
    EXPECT_NEAR(dot.uvs[i].x, local.x + 0.5f, 1e-4f);
    EXPECT_NEAR(dot.uvs[i].y, 0.5f - local.y, 1e-4f);
  }
}

class MeshDecalTest : public RenderFixture {};

TEST_F(MeshDecalTest, BuildProjectsOntoTheParentAndShowsTransparently) {
  eng::Object* plate = scene.CreateObject("plate");
  plate->GetTransform().SetPosition({0, 0, 10});
  auto plateMat = eng::Material::Create();
  plate->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(Plate()), plateMat);
  eng::Object* dot = scene.CreateObject("dot", plate);
  dot->GetTransform().SetLocalPosition({0.5f, 0, 0.5f});
  dot->GetTransform().SetLocalEulerAngles({90, 0, 0});  // projects downwards onto the plate
  dot->GetTransform().SetLocalScale(eng::Vec3(0.5f));
  auto ink = eng::Material::Create(eng::ShaderKind::Unlit);
  ink->SetBlend(eng::BlendMode::Alpha);
  // The renderer starts without a mesh; Build supplies it, as the check after it confirms.
  auto* r = dot->AddComponent<eng::MeshRenderer>(nullptr, ink);
  auto* decal = dot->AddComponent<eng::MeshDecal>();
  EXPECT_GT(decal->Build(), 0u);
  ASSERT_TRUE(r->GetMesh());
  eng::MeshData world = r->GetMesh()->Data();
  // The built mesh is in the dot's own space, where the scale of 0.5 is not yet applied. In world
  // space the unit square becomes 0.5 * 0.5 = 0.25.
  for (eng::Vec3& p : world.positions) p = eng::Vec3(dot->GetTransform().WorldMatrix() * eng::Vec4(p, 1));
  EXPECT_NEAR(Area(world), 0.25f, 1e-3f);

  camera->GetTransform().SetPosition({0, 5, 0});
  // From a height of 5 this direction points straight at the plate's centre, (0, 0, 10). At the
  // plate's own height the camera would see it edge-on.
  camera->GetTransform().SetRotation(eng::LookRotation({0, -5, 10}));
  system.Render();
  ASSERT_EQ(device.Records().size(), 2u);
  EXPECT_EQ(device.Records()[1].blend, eng::BlendMode::Alpha) << "the dot is drawn after the plate";
}

}  // namespace
}  // namespace rt
