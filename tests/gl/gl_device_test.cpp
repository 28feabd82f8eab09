// The GL device against a real context (SDL's off-screen driver, or the display when there is
// one): the device sets GL state only when it changes, so a draw must still get the state,
// texture and target it asks for whatever the draws before it left behind. Skips where no
// OpenGL 3.3 context can be made.
#include "engine/render/gl_device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

namespace {

constexpr int kW = 64, kH = 64;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// An overlay draw with no depth; opaque unless told.
eng::DrawParams Overlay(eng::BlendMode blend = eng::BlendMode::Opaque) {
  eng::DrawParams p;
  p.shader = eng::ShaderKind::Overlay;
  p.blend = blend;
  p.cull = eng::CullMode::None;
  p.depthTest = false;
  p.depthWrite = false;
  return p;
}
eng::DrawParams Scissored(int x, int y, int w, int h) {
  eng::DrawParams p = Overlay();
  p.scissor = true;
  p.scissorRect[0] = x;
  p.scissorRect[1] = y;
  p.scissorRect[2] = w;
  p.scissorRect[3] = h;
  return p;
}

class GlDeviceTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Off-screen first: it needs no display; a machine without it may still have one.
    for (const char* driver : {"offscreen", ""}) {
      if (*driver)
        setenv("SDL_VIDEODRIVER", driver, 1);
      else
        unsetenv("SDL_VIDEODRIVER");
      if (SDL_Init(SDL_INIT_VIDEO) != 0) continue;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      m_window = SDL_CreateWindow("gl_device_test", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (m_window) m_context = SDL_GL_CreateContext(m_window);
      if (m_context) break;
      if (m_window) SDL_DestroyWindow(m_window);
      m_window = nullptr;
      SDL_Quit();
    }
    if (!m_context) GTEST_SKIP() << "no OpenGL 3.3 context here: " << SDL_GetError();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w != kW || h != kH) GTEST_SKIP() << "the drawable is " << w << "x" << h;
    device = std::make_unique<eng::GlDevice>();
    ASSERT_TRUE(device->Ok());
    eng::RenderDevice::SetActive(device.get());
  }
  void TearDown() override {
    device.reset();
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_context) SDL_Quit();
  }

  // A frame: the scene pass of that size and samples cleared to `clear`, then overlay draws.
  template <typename Draws>
  void Frame(int sceneW, int sceneH, int samples, eng::Color clear, Draws draws) {
    device->BeginFrame(kW, kH);
    device->BeginScenePass(sceneW, sceneH, samples, clear);
    device->EndScenePass();
    device->BeginOverlayPass();
    eng::FrameParams frame;
    frame.targetSize = eng::Vec2(kW, kH);
    device->SetFrameParams(frame);
    draws();
    device->EndFrame();
  }
  void Frame(
      eng::Color clear, std::function<void()> draws = [] {}) {
    Frame(kW, kH, 0, clear, draws);
  }

  // A rectangle of the overlay in pixels from the top left.
  void Quad(float x0, float y0, float x1, float y1, eng::Vec4 color, eng::DrawParams p = Overlay()) {
    const eng::DynamicVertex v[6] = {{{x0, y0, 0}, {0, 0}, color}, {{x1, y0, 0}, {1, 0}, color},
                                     {{x1, y1, 0}, {1, 1}, color}, {{x0, y0, 0}, {0, 0}, color},
                                     {{x1, y1, 0}, {1, 1}, color}, {{x0, y1, 0}, {0, 1}, color}};
    device->DrawVertices(p, v, 6);
  }
  Rgb At(int x, int y) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(device->ReadPixels(kW, kH, rgba));
    if (rgba.size() < size_t(kW * kH * 4)) return {-1, -1, -1};
    const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<eng::GlDevice> device;

 private:
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
};

std::shared_ptr<eng::Texture> Filled(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t rgba[4] = {r, g, b, 255};
  return eng::Texture::CreateFilled(4, 4, rgba);
}

bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

const eng::Color kBlack{0, 0, 0, 1};
const eng::Vec4 kWhite{1, 1, 1, 1};

// GL hands a released texture's name out again: the new texture must still be bound for its draw.
TEST_F(GlDeviceTest, ATextureMadeAfterOneWasReleasedIsTheOneDrawn) {
  auto red = Filled(255, 0, 0);
  Frame(kBlack, [&] {
    eng::DrawParams p = Overlay();
    p.texture = red.get();
    Quad(0, 0, kW, kH, kWhite, p);
  });
  EXPECT_EQ(At(32, 32), (Rgb{255, 0, 0}));
  red.reset();
  auto green = Filled(0, 255, 0);
  auto blue = Filled(0, 0, 255);
  Frame(kBlack, [&] {
    eng::DrawParams p = Overlay();
    for (auto* t : {green.get(), blue.get(), green.get()}) {
      p.texture = t;
      Quad(t == blue.get() ? 0 : kW / 2, 0, t == blue.get() ? kW / 2 : kW, kH, kWhite, p);
    }
  });
  EXPECT_EQ(At(16, 32), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(48, 32), (Rgb{0, 255, 0}));
}

// Each draw gets the blend and scissor it asks for, whatever the draw before it set.
TEST_F(GlDeviceTest, ADrawGetsItsOwnStateAfterAnyOther) {
  const eng::Vec4 halfWhite{1, 1, 1, 0.5f};
  struct Case {
    const char* name;
    std::function<void(GlDeviceTest&)> draws;
    int x, y;
    Rgb expected;
  };
  const std::vector<Case> cases = {
      {"opaque after alpha writes its colour as it is",
       [&](GlDeviceTest& t) {
         t.Quad(0, 0, kW, kH, halfWhite, Overlay(eng::BlendMode::Alpha));
         t.Quad(0, 0, kW, kH, eng::Vec4(0, 0, 1, 0.5f), Overlay());
       },
       32,
       32,
       {0, 0, 255}},
      {"alpha after opaque blends",
       [&](GlDeviceTest& t) {
         t.Quad(0, 0, kW, kH, eng::Vec4(0, 0, 0, 1), Overlay());
         t.Quad(0, 0, kW, kH, halfWhite, Overlay(eng::BlendMode::Alpha));
       },
       32,
       32,
       {128, 128, 128}},
      {"additive after alpha adds",
       [&](GlDeviceTest& t) {
         t.Quad(0, 0, kW, kH, eng::Vec4(0.25f, 0, 0, 1), Overlay(eng::BlendMode::Alpha));
         t.Quad(0, 0, kW, kH, eng::Vec4(0.25f, 0, 0, 1), Overlay(eng::BlendMode::Additive));
       },
       32,
       32,
       {128, 0, 0}},
      {"an unscissored draw after a scissored one covers all",
       [&](GlDeviceTest& t) {
         t.Quad(0, 0, kW, kH, eng::Vec4(1, 0, 0, 1), Scissored(0, 0, 8, 8));
         t.Quad(0, 0, kW, kH, eng::Vec4(0, 1, 0, 1), Overlay());
       },
       60,
       60,
       {0, 255, 0}},
      {"a second scissor rectangle replaces the first",
       [&](GlDeviceTest& t) {
         t.Quad(0, 0, kW, kH, eng::Vec4(1, 0, 0, 1), Scissored(0, 0, 8, 8));
         t.Quad(0, 0, kW, kH, eng::Vec4(0, 1, 0, 1), Scissored(48, 48, 16, 16));
       },
       60,
       60,
       {0, 255, 0}},
  };
  for (const Case& c : cases) {
    Frame(kBlack, [&] { c.draws(*this); });
    EXPECT_TRUE(Near(At(c.x, c.y), c.expected)) << c.name << ": " << At(c.x, c.y);
  }
  // The frame after a scissored draw clears all of the screen.
  Frame(kBlack, [&] { Quad(0, 0, kW, kH, eng::Vec4(1, 0, 0, 1), Scissored(0, 0, 8, 8)); });
  Frame(eng::Color{0, 0, 1, 1});
  EXPECT_EQ(At(2, 2), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(60, 60), (Rgb{0, 0, 255}));
}

// A quality change makes the scene's targets again at another size and sample count; every
// frame still reaches the window, the first after each change included.
TEST_F(GlDeviceTest, EachQualityLevelsTargetsReachTheWindow) {
  struct Level {
    int w, h, samples;
    eng::Color clear;
    Rgb expected;
  };
  const Level levels[] = {
      {kW, kH, 4, {1, 0, 0, 1}, {255, 0, 0}},                    // full size, multisampled
      {kW * 8 / 10, kH * 8 / 10, 2, {0, 1, 0, 1}, {0, 255, 0}},  // scaled and multisampled
      {kW * 6 / 10, kH * 6 / 10, 0, {0, 0, 1, 1}, {0, 0, 255}},  // scaled
      {kW, kH, 0, {1, 1, 0, 1}, {255, 255, 0}},                  // straight to the window
      {kW, kH, 4, {0, 1, 1, 1}, {0, 255, 255}},
  };
  for (const Level& l : levels) {
    Frame(l.w, l.h, l.samples, l.clear, [&] { Quad(0, 0, 8, 8, eng::Vec4(1, 1, 1, 1)); });
    EXPECT_EQ(At(40, 40), l.expected) << l.w << "x" << l.h << " with " << l.samples << " samples";
    EXPECT_EQ(At(4, 4), (Rgb{255, 255, 255})) << "the overlay over " << l.w << "x" << l.h;
  }
}

}  // namespace
