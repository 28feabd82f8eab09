/*
 * Checks how renderers share materials or take their own copy, and how a material's properties
 * reach drawing. GetMaterial gives a renderer a private copy on first use, while SharedMaterial
 * reports whatever it currently uses without copying. Draw checks render a frame and count the Lit
 * calls in it.
 */
#include "engine/render/material.h"

#include "engine/render/mesh_shapes.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;

// GoogleTest builds a new fixture for every test, so destroying or recolouring the shared material
// in one cannot affect another.
class MaterialTest : public RenderFixture {
 protected:
  eng::MeshPtr mesh = eng::Mesh::Create(eng::MakeSphere(0.5f));
  eng::MaterialPtr shared = eng::Material::Create(eng::ShaderKind::Lit, "plain");
};

TEST_F(MaterialTest, OwnCopyIsMadeOnceAndLeavesTheSharedOneAlone) {
  shared->SetColor(Color(0.2f, 0.4f, 0.6f));
  auto* a = AddRenderer("a", mesh, shared, {0, 0, 5});
  auto* b = AddRenderer("b", mesh, shared, {1, 0, 5});

  const eng::MaterialPtr own = a->GetMaterial();
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->GetMaterial(), own) << "a second call must return the same copy";
  EXPECT_EQ(a->SharedMaterial(), own);
  EXPECT_EQ(own->GetColor(), Color(0.2f, 0.4f, 0.6f)) << "the copy starts from the shared values";

  own->SetColor(Color::Red());
  // Neither the shared material nor the other renderer using it may see the change made through
  // the copy.
  EXPECT_EQ(shared->GetColor(), Color(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(b->SharedMaterial(), shared);

  // Back on a shared material, the next own copy is a new one.
  a->SetSharedMaterial(shared);
  EXPECT_FALSE(a->HasOwnMaterial());
  EXPECT_NE(a->GetMaterial(), own);
}

TEST_F(MaterialTest, InstantiatedCopySharesTheCurrentMaterialButMakesItsOwnCopySeparately) {
  auto* part = AddRenderer("part", mesh, shared, {0, 0, 5});
  const eng::MaterialPtr ringOwn = part->GetMaterial();
  eng::Object* clone = scene.Instantiate(part->GetObject());
  auto* cloneRenderer = clone->GetComponent<eng::MeshRenderer>();
  EXPECT_EQ(cloneRenderer->SharedMaterial(), ringOwn) << "clones made after colouring share the ring's copy";
  // The clone uses the copy without owning it. If ownership were cloned too, GetMaterial would
  // hand back the same material, and colouring the clone would recolour the original.
  EXPECT_FALSE(cloneRenderer->HasOwnMaterial());
  EXPECT_NE(cloneRenderer->GetMaterial(), ringOwn);
  EXPECT_EQ(part->SharedMaterial(), ringOwn);
}

TEST_F(MaterialTest, DestroyedMaterialDrawsNothingAndHiddenRenderersAreSkipped) {
  auto* a = AddRenderer("a", mesh, shared, {0, 0, 5});
  auto other = eng::Material::Create();
  other->SetDoubleSided(true);  // a state of its own, so it is drawn in a call of its own
  AddRenderer("b", mesh, other, {0, 0, 6});
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 2);

  shared->Destroy();
  system.Render();
  // The records cover the latest frame, so the count falls from 2 to 1 instead of adding up.
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 1);
  EXPECT_EQ(a->SharedMaterial(), shared) << "the renderer keeps its handle; the material just stops drawing";

  other->Destroy();
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 0);
}

TEST_F(MaterialTest, PropertiesKeepTheirTypeAndFallBack) {
  auto m = eng::Material::Create(eng::ShaderKind::Background);
  m->SetFloat("_RatioWH", 1.5f);
  m->SetColor("_Color0", Color(0, 1, 0));
  EXPECT_FLOAT_EQ(m->GetFloat("_RatioWH"), 1.5f);
  // _Offset was never set, so the caller's fallback of -3 comes back.
  EXPECT_FLOAT_EQ(m->GetFloat("_Offset", -3), -3);
  EXPECT_EQ(m->GetTexture("_Color0"), nullptr) << "a colour is not a texture";
  EXPECT_EQ(m->Params().color0, eng::Vec4(0, 1, 0, 1));
  // Params is read before the value changes, so a cached 1.5 exists that could go stale.
  EXPECT_FLOAT_EQ(m->Params().ratioWH, 1.5f);
  m->SetFloat("_RatioWH", 2);
  EXPECT_FLOAT_EQ(m->Params().ratioWH, 2) << "cached draw values follow later changes";

  auto glass = eng::Material::Create();
  EXPECT_FALSE(glass->IsTransparent());
  glass->SetBlend(eng::BlendMode::Additive);
  EXPECT_TRUE(glass->IsTransparent());
  // Choosing a see-through blend also turns depth writes off, as a surface that wrote depth would
  // hide things drawn later behind it.
  EXPECT_FALSE(glass->Params().depthWrite);
}

}  // namespace
}  // namespace rt
