/*
 * Builds small scenes, renders them through a recording device and checks how many draw calls
 * result and what each carries. Renderers go from the scene through `system.Render()` into
 * `device.Records()`, where each record holds the positions and colours of its instances, while
 * `LastFrameStats()` gives the totals. Opaque renderers are expected to share a call when only
 * their colour differs; transparent ones may do so only while back-to-front order holds. Records
 * cover the latest frame alone, so a test can change a material, render again and count afresh.
 */
#include <algorithm>

#include "engine/render/mesh_shapes.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;

// A tower seen from the side: rings 0.28 apart downwards; only the top ones are in view.
class BatchingTest : public RenderFixture {
 protected:
  // Adds ten parts to each ring, turned in steps of 36 degrees, and appends them in order, so part
  // k of ring r is `parts[r * 10 + k]`. The part with k == 3 gets the wall material: 200 rings
  // give 2000 renderers, 200 of them walls.
  void BuildTower(int rings) {
    camera->GetTransform().SetPosition({0, 2, -20});
    plain->SetColor(Color(1, 0.4f, 0.5f));
    wall->SetColor(Color(0.1f, 0.1f, 0.15f));
    for (int r = 0; r < rings; ++r) {
      eng::Object* ring = scene.CreateObject("ring" + std::to_string(r));
      ring->GetTransform().SetPosition({0, -0.28f * float(r), 0});
      for (int k = 0; k < 10; ++k) {
        eng::Object* p = scene.CreateObject("part", ring);
        p->GetTransform().SetLocalEulerAngles({0, 36.0f * float(k), 0});
        parts.push_back(p->AddComponent<eng::MeshRenderer>(part, k == 3 ? wall : plain));
      }
    }
  }

  eng::MeshPtr part = eng::Mesh::Create(eng::MakeAnnularSector(0.6f, 2.0f, 0.2f, -17, 34));
  eng::MaterialPtr plain = eng::Material::Create(eng::ShaderKind::Lit, "plain");
  eng::MaterialPtr wall = eng::Material::Create(eng::ShaderKind::Lit, "wall");
  std::vector<eng::MeshRenderer*> parts;
};

// The two materials differ only in colour, which travels with each instance.
TEST_F(BatchingTest, ThirtyVisibleRingsOfTwoColoursCostOneInstancedCall) {
  BuildTower(200);
  system.Render();
  const eng::RenderStats& s = system.LastFrameStats();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 1);
  EXPECT_EQ(s.drawCalls, 1);
  EXPECT_GE(s.visibleRenderers, 300) << "at least 30 rings are in view";
  EXPECT_LT(s.visibleRenderers, 2000) << "rings far below the view are culled";
  // Each renderer is counted as either visible or culled, so the two add up to the 200 * 10 built.
  EXPECT_EQ(s.visibleRenderers + s.culledRenderers, 2000);
  EXPECT_EQ(s.instances, size_t(s.visibleRenderers));
  int walls = 0, plains = 0;
  for (const auto& r : device.Records()) {
    EXPECT_EQ(r.mesh, part.get());
    for (const eng::Vec4& c : r.colors) {
      // Each comparison adds 0 or 1. Together the two sums must equal the visible count, so an
      // instance with any other colour would be noticed.
      walls += c == wall->GetColor().ToVec4();
      plains += c == plain->GetColor().ToVec4();
    }
  }
  EXPECT_GE(walls, 30) << "the wall part of every ring in view keeps its own colour";
  EXPECT_EQ(walls + plains, s.visibleRenderers);
}

TEST_F(BatchingTest, ColourOverrideStaysInTheBatchAndCarriesItsColour) {
  BuildTower(3);
  // Index 4 is a plain part of the top ring. Three rings have 3 walls and 27 plain parts, so one
  // override leaves 26 pink and 1 green.
  parts[4]->SetColorOverride(Color(0, 1, 0));
  system.Render();
  ASSERT_EQ(CountDraws(eng::ShaderKind::Lit), 1);
  int green = 0, pink = 0;
  for (const auto& r : device.Records())
    for (const eng::Vec4& c : r.colors) {
      green += c == eng::Vec4(0, 1, 0, 1);
      pink += c == eng::Vec4(1, 0.4f, 0.5f, 1);
    }
  EXPECT_EQ(green, 1);
  EXPECT_EQ(pink, 26);
}

TEST_F(BatchingTest, OwnMaterialsSplitBatchesOnlyWhenMoreThanTheColourDiffers) {
  BuildTower(3);
  parts[0]->GetMaterial()->SetColor(Color(0, 0, 1));  // one part coloured on its own
  // Indices 10 to 19 all have the middle ring as parent, so this switches off one object ten times
  // over and leaves 20 of the 30 parts.
  for (int k = 10; k < 20; ++k) parts[size_t(k)]->GetObject()->Parent()->SetActive(false);
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 1);
  EXPECT_EQ(system.LastFrameStats().visibleRenderers, 20);
  // A texture cannot travel with an instance as a colour does, so this one part needs a second
  // call.
  parts[1]->GetMaterial()->SetTexture("_MainTex", eng::Texture::Create(2, 2));
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 2);
}

TEST_F(BatchingTest, TransparentObjectsFollowTheOpaqueOnesBackToFront) {
  auto quad = eng::Mesh::Create(eng::MakePlane(1, 1));
  std::vector<eng::MaterialPtr> glass;
  // Deliberately unsorted, so neither the order of creation nor its reverse gives the expected
  // result.
  const float depths[] = {5, 15, 10, 12};
  for (float z : depths) {
    auto m = eng::Material::Create(eng::ShaderKind::Unlit);
    m->SetBlend(eng::BlendMode::Alpha);
    glass.push_back(m);
    AddRenderer("glass", quad, m, {0, 0, z});
  }
  AddRenderer("solid", quad, plain, {0, 0, 20});
  system.Render();
  std::vector<float> order;
  bool sawTransparent = false;
  for (const auto& r : device.Records()) {
    if (r.blend == eng::BlendMode::Opaque) {
      EXPECT_FALSE(sawTransparent) << "opaque after transparent";
      continue;
    }
    sawTransparent = true;
    // Instances are listed in drawing order, so joining the lists gives the overall order however
    // many calls were used.
    for (const eng::Vec3& p : r.positions) order.push_back(p.z);
  }
  EXPECT_EQ(order, (std::vector<float>{15, 12, 10, 5}));
}

TEST_F(BatchingTest, NeighbouringTransparentCopiesMergeWithoutBreakingTheOrder) {
  auto quad = eng::Mesh::Create(eng::MakePlane(1, 1));
  auto a = eng::Material::Create(eng::ShaderKind::Unlit);
  auto b = eng::Material::Create(eng::ShaderKind::Unlit);
  a->SetBlend(eng::BlendMode::Alpha);
  b->SetBlend(eng::BlendMode::Alpha);
  b->SetColor(Color(0, 1, 0, 0.5f));
  AddRenderer("a1", quad, a, {0, 0, 9});
  AddRenderer("a2", quad, a, {0, 0, 8});
  AddRenderer("b", quad, b, {0, 0, 7});
  AddRenderer("a3", quad, a, {0, 0, 6});
  system.Render();
  ASSERT_EQ(device.Records().size(), 1u) << "b differs only in colour";
  const auto& merged = device.Records()[0];
  EXPECT_EQ(merged.instances, 4u);
  ASSERT_EQ(merged.positions.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(merged.positions[k].z, 9 - float(k)) << "back to front";
  EXPECT_EQ(merged.colors[2], eng::Vec4(0, 1, 0, 0.5f));

  // Now b needs a call of its own. The nearer a3 cannot join a1 and a2 without being drawn before
  // b, which lies behind it, hence 2, 1, 1.
  b->SetBlend(eng::BlendMode::Additive);
  system.Render();
  std::vector<size_t> sizes;
  for (const auto& r : device.Records()) sizes.push_back(r.instances);
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 1}));
}

}  // namespace
}  // namespace rt
