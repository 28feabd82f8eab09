// 3D text: glyph quads in world units, rebuilt only when the text changes, one mesh per copy.
#include <gtest/gtest.h>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text_mesh_3d.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace {

TEST(UiTextMesh, BuildsCentredQuadsAndRebuildsOnlyOnChange) {
  Scene scene;
  MainLoop loop(scene);
  UISystem ui(std::string(QP_CONTENT_DIR) + "/fonts.json");
  Object* cup = scene.CreateObject("counter");
  auto* text = cup->AddComponent<TextMesh3D>("10", 0.5f);
  ASSERT_EQ(text->RebuildCount(), 1);  // built on Awake
  const MeshData& m = text->BuiltMesh();
  ASSERT_EQ(m.positions.size(), 8u);  // two glyphs
  ASSERT_EQ(m.indices.size(), 12u);
  Vec3 lo(1e9f), hi(-1e9f);
  for (const Vec3& p : m.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Centred on the object, about one character size tall (digits stand ~0.7 em).
  EXPECT_NEAR(lo.x + hi.x, 0, 0.05f);
  EXPECT_NEAR(lo.y + hi.y, 0, 0.12f);
  EXPECT_GT(hi.y - lo.y, 0.3f);
  EXPECT_LT(hi.y - lo.y, 0.5f);
  EXPECT_GT(text->Size().x, 0.4f);
  auto* renderer = cup->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->SharedMaterial(), nullptr);
  EXPECT_EQ(renderer->SharedMaterial()->Kind(), ShaderKind::Text);
  EXPECT_EQ(renderer->GetMesh()->Data().positions.size(), 8u);

  loop.Frame(0.02f);
  text->SetText("10");
  loop.Frame(0.02f);
  EXPECT_EQ(text->RebuildCount(), 1);
  text->SetText("11");
  EXPECT_EQ(text->RebuildCount(), 1);  // not before the frame's late update
  loop.Frame(0.02f);
  EXPECT_EQ(text->RebuildCount(), 2);

  // Seen from a camera looking along +z, +x is on the left: the first digit is at +x, and left
  // alignment puts the start of the text at the origin.
  float firstX = 0, lastX = 0;
  for (int i = 0; i < 4; ++i) {
    firstX += text->BuiltMesh().positions[i].x / 4;
    lastX += text->BuiltMesh().positions[4 + i].x / 4;
  }
  EXPECT_GT(firstX, lastX);
  text->SetAlignment(TextAlign::Left);
  text->Rebuild();
  float maxX = -1e9f;
  for (const Vec3& p : text->BuiltMesh().positions) maxX = std::max(maxX, p.x);
  EXPECT_NEAR(maxX, 0, 0.06f);

  // A copy (a brick from its template) gets a mesh of its own.
  Object* brick = scene.Instantiate(cup);
  auto* copy = brick->GetComponent<TextMesh3D>();
  ASSERT_NE(copy, nullptr);
  copy->SetText("2");
  copy->Rebuild();
  EXPECT_NE(brick->GetComponent<MeshRenderer>()->GetMesh(), renderer->GetMesh());
  EXPECT_EQ(renderer->GetMesh()->Data().positions.size(), 8u);
  EXPECT_EQ(brick->GetComponent<MeshRenderer>()->GetMesh()->Data().positions.size(), 4u);

  // An empty text hides the renderer rather than drawing an empty mesh.
  copy->SetText("");
  copy->Rebuild();
  EXPECT_FALSE(brick->GetComponent<MeshRenderer>()->IsVisible());
}

}  // namespace
}  // namespace eng
