// Texture passes: queued pictures are drawn once, before the scene, on the null device with no
// pixels; a newer pass for a texture replaces the queued one; a device that cannot draw into
// textures (a lost context) draws nothing and empties the queue; premultiplied pictures on the
// overlay blend as such.
#include "engine/render/texture_pass.h"

#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;

class TexturePassTest : public RenderFixture {
 protected:
  TexturePassTest() { eng::TexturePasses::Clear(); }
  ~TexturePassTest() override { eng::TexturePasses::Clear(); }

  eng::TexturePass Pass(const eng::TexturePtr& target, std::initializer_list<eng::MaterialPtr> materials) {
    eng::TexturePass pass;
    pass.target = target;
    float z = 0;
    for (const eng::MaterialPtr& m : materials) {
      eng::Mat4 model(1);
      model[3] = eng::Vec4(0, 0, z, 1);
      z -= 1;  // each further away
      pass.items.push_back({ball, m, model, Color(1, 0, 0, 1)});
    }
    return pass;
  }

  eng::MeshPtr ball = eng::Mesh::Create(eng::MakeSphere(0.5f, 8, 12));
  eng::MaterialPtr lit = eng::Material::Create(eng::ShaderKind::Lit, "lit");
};

TEST_F(TexturePassTest, QueuedPicturesAreDrawnOnceBeforeTheSceneWithNoPixels) {
  AddRenderer("scene ball", ball, lit, {0, 0, 5});
  auto a = eng::Texture::CreateTarget(64, 64);
  auto b = eng::Texture::CreateTarget(32, 32);
  EXPECT_TRUE(a->Pixels().empty());
  EXPECT_TRUE(a->PremultipliedAlpha());
  eng::TexturePasses::Queue(Pass(a, {lit, lit}));
  eng::TexturePasses::Queue(Pass(b, {lit}));
  system.Render();
  EXPECT_EQ(device.TexturePasses(), 2);
  EXPECT_EQ(a->DrawCount(), 1);
  EXPECT_EQ(b->DrawCount(), 1);
  EXPECT_TRUE(a->Pixels().empty());
  EXPECT_TRUE(eng::TexturePasses::Pending().empty());
  // The pictures in queue order (a's two balls in one instanced call), then the scene's ball.
  const auto& r = device.Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].instances, 2u);
  EXPECT_EQ(r[1].instances, 1u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(r[k].mesh, ball.get());
    EXPECT_EQ(r[k].colors[0], eng::Vec4(1, 0, 0, 1));
  }
  EXPECT_EQ(r[2].positions[0], eng::Vec3(0, 0, 5));
  // Drawn pictures are not drawn again.
  system.Render();
  EXPECT_EQ(device.TexturePasses(), 2);
  EXPECT_EQ(a->DrawCount(), 1);
}

TEST_F(TexturePassTest, ANewerPassForATextureReplacesTheQueuedOne) {
  auto a = eng::Texture::CreateTarget(16, 16);
  // A picture redrawn every frame where no renderer drains the queue stays one pass.
  for (int k = 0; k < 100; ++k) eng::TexturePasses::Queue(Pass(a, {lit}));
  eng::TexturePasses::Queue(Pass(a, {lit, lit, lit}));
  ASSERT_EQ(eng::TexturePasses::Pending().size(), 1u);
  system.Render();
  ASSERT_EQ(device.Records().size(), 1u);
  EXPECT_EQ(device.Records()[0].instances, 3u);
  EXPECT_EQ(a->DrawCount(), 1);
}

TEST_F(TexturePassTest, TransparentItemsFollowTheOpaqueOnesFarToNear) {
  auto glass = eng::Material::Create(eng::ShaderKind::Lit, "glass");
  glass->SetBlend(eng::BlendMode::Alpha);
  auto near = glass->Clone();
  auto a = eng::Texture::CreateTarget(16, 16);
  eng::TexturePass pass = Pass(a, {near, lit, glass});  // z 0, -1, -2
  pass.frame.viewProj = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -8.0f, 8.0f);
  eng::TexturePasses::Queue(std::move(pass));
  system.Render();
  const auto& r = device.Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].blend, eng::BlendMode::Opaque);
  EXPECT_EQ(r[1].positions[0].z, -2);  // the far glass first
  EXPECT_EQ(r[2].positions[0].z, 0);
}

// A device that refuses texture passes, as the GL device does after losing its context.
class NoTargetsDevice : public eng::NullDevice {
 public:
  bool BeginTexturePass(eng::Texture&, int, const Color&) override { return false; }
};

TEST(TexturePassDevice, ADeviceThatCannotDrawIntoTexturesDrawsNothingAndEmptiesTheQueue) {
  eng::TexturePasses::Clear();
  NoTargetsDevice device;
  device.SetRecording(true);
  eng::RenderSystem system(device);
  system.SetDrawableSize(100, 100);
  auto a = eng::Texture::CreateTarget(16, 16);
  eng::TexturePass pass;
  pass.target = a;
  pass.items.push_back(
      {eng::Mesh::Create(eng::MakeSphere(0.5f, 8, 12)), eng::Material::Create(), eng::Mat4(1), Color::White()});
  eng::TexturePasses::Queue(std::move(pass));
  system.Render();
  EXPECT_TRUE(device.Records().empty());
  EXPECT_TRUE(eng::TexturePasses::Pending().empty());
  EXPECT_EQ(a->DrawCount(), 1);  // asked for: the picture is not asked for again every frame
}

TEST_F(TexturePassTest, APictureOnTheOverlayBlendsPremultipliedAndOtherTexturesDoNot) {
  auto picture = eng::Texture::CreateTarget(16, 16);
  eng::Overlay::SubmitQuad(picture, {0, 0}, {10, 10}, {0, 1}, {1, 0}, Color(1, 1, 1, 0.5f));
  eng::Overlay::SubmitQuad(nullptr, {0, 0}, {10, 10}, {0, 0}, {1, 1}, Color(1, 1, 1, 0.5f));
  system.Render();
  const auto& r = device.Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].blend, eng::BlendMode::Premultiplied);
  EXPECT_EQ(r[1].blend, eng::BlendMode::Alpha);
}

}  // namespace
}  // namespace rt
