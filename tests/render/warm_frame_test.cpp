// A frame drawn again once the renderer is warm allocates nothing: every path of Render (culling,
// instanced draws, CPU-merged small meshes, transparent items, particles and trails, textured and
// clipped overlay batches) reuses what the frames before it grew. The program's operator new
// counts the allocations made while a frame is drawn.
#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/render/background.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "render_fixture.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size, std::size_t align = 0) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t))
    p = std::malloc(size);
  else if (posix_memalign(&p, align, size) != 0)
    p = nullptr;
  return p;
}

void* AllocateOrThrow(std::size_t size, std::size_t align = 0) {
  if (void* p = Allocate(size, align)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateOrThrow(size, std::size_t(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateOrThrow(size, std::size_t(align)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(align));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace rt {
namespace {

using eng::Color;
using eng::Vec3;

class WarmFrameTest : public RenderFixture {
 protected:
  WarmFrameTest() {
    scene.CreateObject("sun")->AddComponent<eng::DirectionalLight>();
    scene.CreateObject("background")->AddComponent<eng::Background>();
  }
  ~WarmFrameTest() override { eng::Overlay::Clear(); }

  // Allocations made while one frame is drawn.
  long CountFrameAllocations() {
    device.SetRecording(false);  // the null device's records are the test's, not the renderer's
    g_allocations = 0;
    g_counting = true;
    system.Render();
    g_counting = false;
    return g_allocations.load();
  }

  // The same overlay every frame: plain and textured quads, and a clipped run.
  void SubmitHud() {
    for (int i = 0; i < 6; ++i) {
      const float x = float(40 + i * 150);
      eng::Overlay::SubmitQuad(nullptr, {x, 60}, {x + 120, 120}, {0, 0}, {1, 1}, Color(1, 1, 1, 0.8f));
      eng::Overlay::SubmitQuad(icon, {x + 10, 70}, {x + 50, 110}, {0, 0}, {1, 1}, Color::White());
    }
    eng::Overlay::SetClip({100, 300, 400, 200});
    for (int i = 0; i < 4; ++i)
      eng::Overlay::SubmitQuad(icon, {float(80 + i * 120), 280}, {float(180 + i * 120), 380}, {0, 0}, {1, 1},
                               Color::White());
    eng::Overlay::ClearClip();
  }

  eng::TexturePtr icon = eng::Texture::Create(8, 8);
};

TEST_F(WarmFrameTest, AFrameDrawnAgainAllocatesNothing) {
  // Big meshes drawn instanced, small ones of one state merged, transparent quads back to front.
  auto sphere = eng::Mesh::Create(eng::MakeSphere(0.5f, 24, 48));
  eng::MeshPtr bricks[2] = {eng::Mesh::Create(eng::MakeAnnularSector(0.6f, 1.6f, 0.4f, 2, 41, 6)),
                            eng::Mesh::Create(eng::MakeAnnularSector(0.6f, 1.6f, 0.4f, 47, 41, 6))};
  auto quad = eng::Mesh::Create(eng::MakePlane(0.3f, 0.3f));
  auto lit = eng::Material::Create(eng::ShaderKind::Lit);
  auto glass = eng::Material::Create(eng::ShaderKind::Lit);
  glass->SetBlend(eng::BlendMode::Alpha);
  eng::Object* stack = scene.CreateObject("stack");
  stack->GetTransform().SetPosition({0, 0, 10});
  for (int k = 0; k < 8; ++k) {
    AddRenderer("ball", sphere, lit, {0.8f * float(k) - 3, 2, 10}, stack);
    AddRenderer("brick", bricks[k % 2], lit, {0.8f * float(k) - 3, 0, 10}, stack);
    AddRenderer("pane", quad, glass, {0.8f * float(k) - 3, -1, 10 + float(k) * 0.1f}, stack);
  }
  // Particles and a trail, with tinted materials (the tint goes into their vertices).
  eng::Object* fx = scene.CreateObject("fx");
  fx->GetTransform().SetPosition({0, 0, 8});
  auto* puff = fx->AddComponent<eng::ParticleSystem>();
  puff->Settings().lifetime = {5, 5};
  puff->Stop();
  puff->Emit(30);
  puff->Simulate(0.1f);
  auto* trail = fx->AddComponent<eng::TrailRenderer>();
  auto trailMaterial = eng::Material::Create(eng::ShaderKind::Particle);
  trailMaterial->SetColor(Color(1, 0.5f, 0.2f));
  trail->SetMaterial(trailMaterial);
  for (int k = 0; k < 5; ++k) trail->Record({0, float(k) * 0.2f, 8}, 0.02 * k);

  for (int frame = 0; frame < 3; ++frame) {
    SubmitHud();
    system.Render();
  }
  // The frame takes every path: instanced, merged (a mesh of none of the renderers), effects.
  EXPECT_EQ(system.LastFrameStats().visibleRenderers, 24);
  bool merged = false, instanced = false;
  for (const auto& r : device.Records()) {
    merged |= r.mesh && r.mesh != sphere.get() && r.mesh != quad.get() && r.mesh != bricks[0].get() &&
              r.mesh != bricks[1].get();
    instanced |= r.mesh == sphere.get() && r.instances == 8;
  }
  EXPECT_TRUE(merged);
  EXPECT_TRUE(instanced);
  EXPECT_EQ(CountDraws(eng::ShaderKind::Particle), 2) << "the puff and the trail";
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    stack->GetTransform().SetLocalEulerAngles({0, 10.0f * float(frame + 1), 0});  // world matrices change
    SubmitHud();
    EXPECT_EQ(CountFrameAllocations(), 0);
  }
}

}  // namespace
}  // namespace rt
