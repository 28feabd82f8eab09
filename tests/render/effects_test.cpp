/*
 * Checks quality levels, particles, trails, background fades, the overlay and texture updates on
 * the null device. Time is passed in by hand, through Simulate, Advance or the time given to
 * Record, so the expected counts and colours follow from the numbers in each test. Where drawing
 * matters, system.Render() fills the device's records and CountDraws picks them out by shader.
 * Quality and the overlay queue are reached through static calls, not the fixture's objects: the
 * fixture puts quality back to High, and a rendered frame empties the queue.
 */
#include "engine/render/background.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;

// Blended colours carry float rounding, so channels are compared within 1e-4 rather than with ==.
void ExpectColorNear(const Color& a, const Color& b) {
  EXPECT_NEAR(a.r, b.r, 1e-4f);
  EXPECT_NEAR(a.g, b.g, 1e-4f);
  EXPECT_NEAR(a.b, b.b, 1e-4f);
  EXPECT_NEAR(a.a, b.a, 1e-4f);
}

class EffectsTest : public RenderFixture {};

TEST_F(EffectsTest, QualityLevelsChangeSceneSizeSamplesAndParticleCaps) {
  auto* ps = scene.CreateObject("fx")->AddComponent<eng::ParticleSystem>();
  ps->Settings().maxParticles = 200;
  struct Case {
    int level;
    int width, height, samples, cap;
  };
  // Medium is 0.8 of the drawable size and 0.65 of the 200 particles (864 x 1536, 130); Low is 0.6
  // and 0.35 (648 x 1152, 70).
  const Case cases[] = {{eng::RenderQuality::High, 1080, 1920, 4, 200},
                        {eng::RenderQuality::Medium, 864, 1536, 2, 130},
                        {eng::RenderQuality::Low, 648, 1152, 0, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(eng::RenderQuality::Name(c.level));
    eng::RenderQuality::Set(c.level);
    system.Render();
    EXPECT_EQ(device.SceneWidth(), c.width);
    EXPECT_EQ(device.SceneHeight(), c.height);
    EXPECT_EQ(device.SceneSamples(), c.samples);
    EXPECT_EQ(ps->MaxParticles(), c.cap);
    // The 200 particles left from High would already exceed Medium's 130, so each level starts
    // from none. Emitting 1000 overshoots all three caps, which makes the count equal the cap.
    ps->Clear();
    ps->Emit(1000);
    EXPECT_EQ(int(ps->Particles().size()), c.cap);
  }
}

TEST_F(EffectsTest, QualityClampsAndReportsEachChangeOnce) {
  std::vector<int> seen;
  eng::RenderQuality::SetListener([&](int level) { seen.push_back(level); });
  // The fixture starts at High, which is 2, so this reports 1. Later, 0 - 1 clamps to 0 and stays
  // silent, while 99 clamps to 2 and is reported.
  eng::RenderQuality::Set(eng::RenderQuality::Get() - 1);
  eng::RenderQuality::Set(eng::RenderQuality::Medium);  // no change
  eng::RenderQuality::Set(eng::RenderQuality::Get() - 1);
  eng::RenderQuality::Set(eng::RenderQuality::Get() - 1);  // already the lowest
  eng::RenderQuality::Set(99);
  // The listener is held statically and captures the local vector by reference, so it must be
  // removed before the test returns; the next quality change would otherwise write to a dead
  // vector.
  eng::RenderQuality::SetListener(nullptr);
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));
}

TEST_F(EffectsTest, BurstsLoopsStopAndLifetimes) {
  auto* ps = scene.CreateObject("fx")->AddComponent<eng::ParticleSystem>();
  auto& s = ps->Settings();
  s.rateOverTime = 0;
  s.bursts = {{0.0f, 5}, {0.25f, 3}};
  s.duration = 0.5f;
  s.lifetime = {0.3f, 0.3f};
  ps->Play();
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->Particles().size(), 5u);
  ps->Simulate(0.2f);  // t = 0.3: the second burst has joined
  EXPECT_EQ(ps->Particles().size(), 8u);
  ps->Simulate(0.15f);  // t = 0.45: the first burst has lived its 0.3 s
  EXPECT_EQ(ps->Particles().size(), 3u);
  ps->Simulate(0.1f);   // t = 0.55: the cycle wraps...
  ps->Simulate(0.01f);  // ...and bursts again
  EXPECT_TRUE(ps->IsPlaying());
  // Five from the new cycle plus the three that joined in the step ending at t = 0.3, which are
  // only 0.26 s old here. The new cycle's own second burst is not due until t = 0.75.
  EXPECT_EQ(ps->Particles().size(), 8u);
  ps->Stop();
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsAlive()) << "stopping lets live particles finish";
  ps->Simulate(0.3f);
  EXPECT_FALSE(ps->IsAlive());

  s.looping = false;
  s.bursts = {};
  s.rateOverTime = 100;
  s.lifetime = {5, 5};
  ps->Play();
  // One second of steps against a duration of 0.5 s: 100 per second for half of it gives 50, with
  // one either way for step rounding. The 5 s lifetime keeps any from expiring before the count.
  for (int i = 0; i < 60; ++i) ps->Simulate(1.0f / 60);
  EXPECT_FALSE(ps->IsPlaying()) << "a one-shot system stops after its duration";
  EXPECT_NEAR(double(ps->Particles().size()), 50.0, 1.0);
  // With true, Stop also removes the live particles, unlike the plain Stop() above.
  ps->Stop(true);
  EXPECT_TRUE(ps->Particles().empty());
}

TEST_F(EffectsTest, GravityPullsWorldParticlesAndEachSystemIsOneCall) {
  eng::Object* o = scene.CreateObject("fx");
  o->GetTransform().SetPosition({0, 0, 10});
  auto* ps = o->AddComponent<eng::ParticleSystem>();
  // No starting speed, so any movement comes from gravity alone.
  ps->Settings().speed = {0, 0};
  ps->Settings().gravity = {0, -10, 0};
  ps->Settings().lifetime = {2, 2};
  ps->Settings().space = eng::SimulationSpace::World;
  ps->Stop();
  ps->Emit(20);
  ps->Simulate(0.5f);
  for (const eng::Particle& p : ps->Particles()) {
    EXPECT_NEAR(p.position.z, 10, 1e-4);
    // Velocity is updated before position: one 0.5 s step gives v = -10 * 0.5 = -5, then y = -5 *
    // 0.5 = -2.5. The exact curve would give -1.25, so splitting the step would change this
    // number.
    EXPECT_NEAR(p.position.y, -2.5, 1e-3) << "v = g t, integrated per step";
  }
  auto* trail = scene.CreateObject("trail")->AddComponent<eng::TrailRenderer>();
  trail->Record({0, 0, 8}, 0);
  trail->Record({0, 1, 8}, 0.1);
  trail->Record({0, 2, 8}, 0.2);
  system.Render();
  // One call for all 20 particles and one for the trail, which draws with the same shader kind.
  EXPECT_EQ(CountDraws(eng::ShaderKind::Particle), 2);
  for (const auto& r : device.Records())
    if (r.shader == eng::ShaderKind::Particle) {
      EXPECT_GT(r.vertices, 0u);
    }
}

TEST_F(EffectsTest, TrailPointsAgeOutAndStopWhileNotEmitting) {
  auto* trail = scene.CreateObject("trail")->AddComponent<eng::TrailRenderer>();
  trail->SetTime(0.5f);
  for (int i = 0; i <= 10; ++i) trail->Record({0, -0.2f * float(i), 0}, 0.1 * i);  // t = 0 .. 1
  // At t = 1 the points from 0.5 to 1.0 remain; the one exactly 0.5 s old still counts.
  EXPECT_EQ(trail->PointCount(), 6u) << "points older than 0.5 s are gone";
  trail->SetEmitting(false);
  // Adds no point while not emitting, but still ages the old ones: the limit is now 0.85, leaving
  // those of 0.9 and 1.0. Two points make one segment, hence the 6 vertices below.
  trail->Record({0, -5, 0}, 1.35);
  EXPECT_EQ(trail->PointCount(), 2u);
  std::vector<eng::DynamicVertex> v;
  trail->BuildVertices({0, 0, -10}, 1.35, v);
  EXPECT_EQ(v.size(), 6u);
  trail->Clear();
  EXPECT_EQ(trail->PointCount(), 0u);
}

TEST_F(EffectsTest, BackgroundFadeReachesTheNewColoursAtTheEnd) {
  auto* bg = scene.CreateObject("bg")->AddComponent<eng::Background>();
  bg->GetMaterial()->SetColor("_Color0", Color(1, 0, 0));
  bg->GetMaterial()->SetColor("_Color1", Color(0, 0, 0));
  bg->FadeToColors(Color(0, 0, 1), Color(1, 1, 1), 2.0f);
  // Height 1 shows _Color0 and height 0 shows _Color1. Starting a fade must not change either
  // until time advances.
  ExpectColorNear(bg->ShownColor(1), Color(1, 0, 0));
  ExpectColorNear(bg->ShownColor(0), Color(0, 0, 0));
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Background), 2) << "the old look, then the new one over it";

  bg->Advance(1.0f);
  ExpectColorNear(bg->ShownColor(1), Color(0.5f, 0, 0.5f));
  // Halfway in time the ends are (0.5, 0, 0.5) and (0.5, 0.5, 0.5); halfway up is their mean.
  ExpectColorNear(bg->ShownColor(0.5f), Color(0.5f, 0.25f, 0.5f));
  bg->Advance(0.99f);
  EXPECT_TRUE(bg->IsFading());
  bg->Advance(0.02f);
  EXPECT_FALSE(bg->IsFading());
  ExpectColorNear(bg->ShownColor(1), Color(0, 0, 1));
  ExpectColorNear(bg->ShownColor(0), Color(1, 1, 1));
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Background), 1);
}

TEST_F(EffectsTest, FadeRestartedMidwayStartsFromWhatIsShown) {
  auto* bg = scene.CreateObject("bg")->AddComponent<eng::Background>();
  bg->FadeToColors(Color(0, 0, 0), Color(0, 0, 0), 0);
  bg->FadeToColors(Color(1, 1, 1), Color(1, 1, 1), 1);
  bg->Advance(0.5f);
  // Taken by value before the restart, so it stays the half-faded colour to compare with.
  const Color shown = bg->ShownColor(1);
  bg->FadeToColors(Color(0, 1, 0), Color(0, 1, 0), 1);
  ExpectColorNear(bg->ShownColor(1), shown);
  bg->Advance(1.01f);
  ExpectColorNear(bg->ShownColor(1), Color(0, 1, 0));
}

TEST_F(EffectsTest, OverlayBatchesByTextureInOrderAndEmptiesAfterTheFrame) {
  auto atlas = eng::Texture::Create(4, 4);
  auto icon = eng::Texture::Create(2, 2);
  const eng::Vec2 a(0, 0), b(10, 10);
  eng::Overlay::SubmitQuad(atlas, a, b, a, {1, 1}, Color::White());
  eng::Overlay::SubmitQuad(atlas, a, b, a, {1, 1}, Color::White());
  eng::Overlay::SubmitQuad(icon, a, b, a, {1, 1}, Color::White());
  eng::Overlay::SetClip({0, 0, 5, 5});
  eng::Overlay::SubmitQuad(icon, a, b, a, {1, 1}, Color::White());
  eng::Overlay::ClearClip();
  eng::Overlay::SubmitQuad(nullptr, a, b, a, {1, 1}, Color::White());
  // Same texture as the first batch, but joining it would draw this quad beneath the icon and
  // white ones, so it opens a fifth batch.
  eng::Overlay::SubmitQuad(atlas, a, b, a, {1, 1}, Color::White());
  ASSERT_EQ(eng::Overlay::Batches().size(), 5u);
  EXPECT_EQ(eng::Overlay::Batches()[0].count, 12u);
  EXPECT_TRUE(eng::Overlay::Batches()[2].clipped);
  EXPECT_EQ(eng::Overlay::Batches()[3].texture, eng::Texture::White());
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Overlay), 5);
  EXPECT_TRUE(eng::Overlay::Batches().empty());
  EXPECT_EQ(eng::Overlay::DrawableSize(), eng::Vec2(1080, 1920));
}

TEST_F(EffectsTest, TextureUpdatesMarkOnlyTheChangedRows) {
  auto t = eng::Texture::Create(8, 8);
  // Clears the dirty range left by creation, so the rows below come from Update alone.
  t->MarkUploaded();
  const uint8_t px[2 * 3 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  t->Update(6, 2, 2, 3, px);  // the right edge, rows 2..4
  EXPECT_EQ(t->DirtyBegin(), 2);
  // The end is exclusive: rows 2, 3 and 4 give 2..5.
  EXPECT_EQ(t->DirtyEnd(), 5);
  EXPECT_EQ(t->Pixels()[(2 * 8 + 6) * 4], 255);
  EXPECT_EQ(t->Pixels()[(4 * 8 + 7) * 4 + 3], 12);
  // Clipping has to come before the copy, since px holds 2 x 3 pixels and not the 4 x 4 named
  // here.
  t->Update(7, 7, 4, 4, px);  // clipped to the one corner pixel
  EXPECT_EQ(t->DirtyEnd(), 8);
  EXPECT_EQ(t->Pixels()[(7 * 8 + 7) * 4], 255);
}

}  // namespace
}  // namespace rt
