// Ball body, skins and fire charge: the charge table, shatter and burst, fire mode on the
// collider and trail, custom colours, the wobble, and the shipped skin content.
#include <gtest/gtest.h>

#include <set>

#include "ball/fire_ball_proc.h"
#include "base/content_json.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "tests/game/ball_rig.h"

namespace ball_test {
namespace {

// Three groups of checks, from small to large. The fire charge is driven by bare calls on a
// FireBallProc, with time passed in by hand through Drain. The ball body lives in a BallRig scene,
// where calls act at once but destruction, physics and effects need frames, so many tests step the
// rig before they look. The skin content is read from JSON, built into templates and compared with
// meshes made on worker threads. This helper counts live objects by name through the whole tree,
// leaving out template roots and objects already marked for destruction.
int CountNamed(const eng::Scene& scene, const std::string& name) {
  int n = 0;
  std::function<void(const eng::Object*)> walk = [&](const eng::Object* o) {
    if (o->Name() == name && !o->IsDestroyRequested()) ++n;
    for (const eng::Object* c : o->Children()) walk(c);
  };
  for (const eng::Object* r : scene.Roots())
    if (!r->IsTemplate()) walk(r);
  return n;
}

// --- fire charge -------------------------------------------------------------------------

TEST(FireBallProc, ChargeStartsAfterFiveRingsAndTheStarterCountsTwice) {
  qp::FireBallProc fire;
  // Five rings only arm the charge. The sixth starts it and counts double, 2 x 0.05 = 0.1, and the
  // seventh adds a single 0.05 to reach 0.15.
  for (int i = 0; i < 5; ++i) fire.onKillBrick();
  EXPECT_FLOAT_EQ(fire.GetFill(), 0);
  EXPECT_FALSE(fire.IsAccFire());
  fire.onKillBrick();
  EXPECT_FLOAT_EQ(fire.GetFill(), 0.1f);
  EXPECT_TRUE(fire.IsAccFire());
  fire.onKillBrick();
  EXPECT_FLOAT_EQ(fire.GetFill(), 0.15f);
}

TEST(FireBallProc, FullChargeBurnsTwoSecondsAndSmashesDoNotExtendIt) {
  qp::FireBallProc fire;
  // The fields are set directly to stand one ring short of full: 0.95 + 0.05 = 1, which turns the
  // charging state into fire.
  fire.m_numKills = 10;
  fire.m_accFire = true;
  fire.m_fireFill = 0.95f;
  fire.onKillBrick();
  EXPECT_TRUE(fire.IsFire());
  EXPECT_FALSE(fire.IsAccFire());
  EXPECT_FLOAT_EQ(fire.GetFill(), 1.0f);
  for (int i = 0; i < 99; ++i) fire.Drain(0.02f);  // 1.98 s
  // Rings smashed during fire must not refill the charge. A two second burn has 1 - 1.98 / 2 =
  // 0.01 left here, and two counted rings would have lifted it well above that.
  fire.onKillBrick();
  fire.onKillBrick();
  EXPECT_TRUE(fire.IsFire());
  EXPECT_NEAR(fire.GetFill(), 0.01f, 1e-4f);
  // 0.03 s is more than the 0.02 s that remain, so the burn ends. The ring count must be zero
  // afterwards, or the next charge would start before five new rings.
  fire.Drain(0.03f);
  EXPECT_FALSE(fire.IsFire());
  EXPECT_EQ(fire.m_numKills, 0);
}

// While filling, the charge leaks 0.3 a second. A drain below zero cancels charging and clears the
// ring count, so the whole run of five has to be earned again before the sixth ring gives 0.1.
TEST(FireBallProc, ChargeDrainedWhileFillingNeedsFiveMoreRings) {
  qp::FireBallProc fire;
  for (int i = 0; i < 6; ++i) fire.onKillBrick();
  fire.Drain(0.5f);  // 0.1 - 0.15 < 0
  EXPECT_FALSE(fire.IsAccFire());
  EXPECT_EQ(fire.m_numKills, 0);
  for (int i = 0; i < 5; ++i) fire.onKillBrick();
  EXPECT_FLOAT_EQ(fire.GetFill(), 0);
  fire.onKillBrick();
  EXPECT_FLOAT_EQ(fire.GetFill(), 0.1f);
}

// With nothing in the charge yet, time has nothing to drain and must not clear the count. Three
// rings survive ten seconds, and it takes Reset to forget them.
TEST(FireBallProc, EmptyChargeKeepsCountingAcrossTime) {
  qp::FireBallProc fire;
  for (int i = 0; i < 3; ++i) fire.onKillBrick();
  fire.Drain(10);
  EXPECT_EQ(fire.m_numKills, 3);
  fire.Reset();
  EXPECT_EQ(fire.m_numKills, 0);
}

// --- ball body ---------------------------------------------------------------------------

TEST(BallBody, ShowsTheStoredSkinInTheLevelColour) {
  BallRig rig;
  ASSERT_TRUE(rig.body->m_skin);
  EXPECT_EQ(rig.body->m_skin->GetObject()->Parent(), rig.ball);
  // The default skin has no colour of its own, so the level colour from the rig's callback shows.
  // Its blue of 0.9 passes through, but the alpha of 1 comes out as 0.8.
  const eng::Color c = rig.body->GetColor();
  EXPECT_FLOAT_EQ(c.b, 0.9f);
  EXPECT_FLOAT_EQ(c.a, 0.8f);
  EXPECT_EQ(qp::Ball::Instance(), rig.body);
}

TEST(BallBody, SkinBeyondTheListKeepsTheModelAndRecolours) {
  BallRig rig;
  qp::BallSkin* before = rig.body->m_skin.Get();
  // The rig's list holds one skin, so index 5 has no entry. The current model must stay in place
  // and still take the new level colour, rather than leave the ball without a skin.
  rig.selectedSkin = 5;
  rig.body->m_levelColor = [] { return eng::Color(1, 0, 0, 1); };
  rig.body->ChangeSkin();
  EXPECT_EQ(rig.body->m_skin.Get(), before);
  EXPECT_FLOAT_EQ(rig.body->GetColor().r, 1.0f);
}

TEST(BallBody, ChangeSkinReplacesTheModel) {
  qp::BallSkinDesc second;
  second.name = "second";
  second.color = eng::Color(0, 1, 0, 1);
  BallRig rig;
  rig.AddSkin(second);
  // A Ref rather than a raw pointer, because it reads false once its object is destroyed. The old
  // model is replaced at once, but the check for its end waits until a frame has run.
  eng::Ref<eng::Object> old = rig.body->m_skin->GetObject();
  rig.selectedSkin = 1;
  rig.body->ChangeSkin();
  EXPECT_NE(rig.body->m_skin->GetObject(), old.Get());
  rig.Frame();
  EXPECT_FALSE(old);
  EXPECT_FLOAT_EQ(rig.body->GetColor().g, 1.0f);  // its own colour
}

TEST(BallBody, KillTwiceShattersOnceAndPuffsFourTimes) {
  BallRig rig;
  // The puff is a template, and CountNamed skips template roots, so the four counted below are the
  // copies spawned by the first Kill. A second Kill that was not ignored would raise the number.
  rig.body->m_particles = rig.scene.CreateTemplate("puff");
  rig.body->m_particles->AddComponent<eng::ParticleSystem>();
  rig.body->Kill();
  rig.body->Kill();
  EXPECT_EQ(CountNamed(rig.scene, "puff"), 4);
  int shatters = 0;
  for (eng::Object* c : rig.body->m_skin->GetObject()->Children())
    if (c == rig.body->m_skin->m_objParts.Get()) ++shatters;
  EXPECT_EQ(shatters, 1);
  EXPECT_FALSE(rig.body->m_skin->m_objCore->ActiveSelf());
  EXPECT_FALSE(rig.body->m_skin->m_trail->ActiveSelf());
  // Pieces fly up and towards -z, and go after 5 s.
  eng::Object* piece = rig.body->m_skin->m_objParts->Children().front();
  // Read before a frame runs, so gravity has not yet changed the launch velocity and z can be
  // compared exactly.
  const eng::Vec3 v = piece->GetComponent<eng::RigidBody>()->Velocity();
  EXPECT_FLOAT_EQ(v.z, -1.0f);
  EXPECT_GE(v.y, 0.2f);
  rig.RunFor(5.1);
  EXPECT_TRUE(rig.body->m_skin->m_objParts->Children().empty());
}

TEST(BallBody, ResetRevivesAfterAShatter) {
  BallRig rig;
  rig.body->Kill();
  rig.Frame();
  rig.body->Reset();
  EXPECT_FALSE(rig.body->IsKilled());
  EXPECT_TRUE(rig.body->m_skin->m_objCore->ActiveSelf());
  EXPECT_TRUE(rig.body->m_skin->m_trail->ActiveSelf());
  // Reset shows the core and trail again at once, while the shattered pieces are gone after the
  // next frame. Testing m_objParts before that frame would be too early.
  rig.Frame();
  EXPECT_FALSE(rig.body->m_skin->m_objParts);
}

// Both effects of fire mode have to be undone by switching it off. A collider left as a trigger
// would no longer bounce off the rings.
TEST(BallBody, FireModeMakesTheColliderATriggerAndHidesTheTrail) {
  BallRig rig;
  auto* collider = rig.ball->GetComponent<eng::Collider>();
  rig.body->SetFireMode(true);
  EXPECT_TRUE(rig.body->IsFireMode());
  EXPECT_TRUE(collider->IsTrigger());
  EXPECT_FALSE(rig.body->m_skin->m_trail->ActiveSelf());
  rig.body->SetFireMode(false);
  EXPECT_FALSE(collider->IsTrigger());
  EXPECT_TRUE(rig.body->m_skin->m_trail->ActiveSelf());
}

TEST(BallBody, FireModeBreaksAWallRingInsteadOfDying) {
  BallRig rig;
  // The mask puts a wall at part 4, the one under the ball, so an ordinary landing there would
  // kill it. Half a second lets the scene settle before fire mode is switched on.
  rig.Ring(0, BallRig::WallUnderBall());
  rig.RunFor(0.5);
  rig.body->SetFireMode(true);
  rig.mover->MoveUp(true);
  rig.RunFor(0.3);
  // The rig counts calls of onBrickCrash, so this shows that the ring broke once, and the mover's
  // own killed flag shows that the ball came through.
  EXPECT_EQ(rig.bricks, 1);
  EXPECT_FALSE(rig.mover->isKilled());
}

TEST(BallBody, CustomColourSurvivesSetColorAndKillButAlphaAndTrailFollow) {
  qp::BallSkinDesc gold;
  gold.name = "gold";
  gold.color = eng::Color(1.0f, 0.8f, 0.2f, 1);
  BallRig rig(1.0f / 60.0f, gold);
  // Blue is asked for, but red must stay 1 and the core's blue must stay 0.2, both from gold. The
  // trail has to match the resulting colour, its alpha of 0.8 included.
  rig.body->SetColor(eng::Color(0, 0, 1, 1));
  qp::BallSkin* skin = rig.body->m_skin.Get();
  const eng::Color c = skin->GetColor();
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.a, 0.8f);
  auto* core = skin->m_objCore->GetComponent<eng::MeshRenderer>();
  EXPECT_FLOAT_EQ(core->SharedMaterial()->GetColor().b, 0.2f);
  EXPECT_EQ(skin->m_trail->GetComponent<eng::TrailRenderer>()->StartColor(), c);
  // The pieces are made at the shatter, so their material is checked separately. It must carry the
  // skin's own colour, not the blue set before.
  rig.body->Kill();
  auto* piece = skin->m_objParts->Children().front()->GetComponent<eng::MeshRenderer>();
  EXPECT_FLOAT_EQ(piece->SharedMaterial()->GetColor().b, 0.2f);
}

// The counterpart for a skin without its own colour: the pieces take the green passed to SetColor,
// with no red left in them.
TEST(BallBody, LevelColourTintsThePieces) {
  BallRig rig;
  rig.body->SetColor(eng::Color(0, 1, 0, 1));
  rig.body->Kill();
  auto* piece = rig.body->m_skin->m_objParts->Children().front()->GetComponent<eng::MeshRenderer>();
  EXPECT_FLOAT_EQ(piece->SharedMaterial()->GetColor().g, 1.0f);
  EXPECT_FLOAT_EQ(piece->SharedMaterial()->GetColor().r, 0.0f);
}

TEST(BallBody, BornBallsMakesThatManyFallingBalls) {
  BallRig rig;
  eng::Object* cup = rig.scene.CreateObject("cup");
  rig.body->m_ballsContainer = cup;
  rig.body->BornBalls(6);
  EXPECT_TRUE(rig.body->IsKilled());
  // The player's model is hidden while the new balls stand in for it.
  EXPECT_FALSE(rig.body->m_skin->GetObject()->ActiveSelf());
  ASSERT_EQ(cup->Children().size(), 6u);
  for (eng::Object* b : cup->Children()) {
    const eng::Vec3 v = b->GetComponent<eng::RigidBody>()->Velocity();
    EXPECT_LE(v.y, 0.0f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    const float speed = glm::length(v);
    // A mix of two perpendicular unit vectors is shortest halfway, at 0.707. With a slowest launch
    // of 4 that gives about 2.83, and the bound of 2.8 leaves room for rounding.
    EXPECT_GE(speed, 4.0f * 0.7f);  // between straight down and sideways: |down + (side - down) t| >= 0.707
    EXPECT_LE(speed, 10.0f + 1e-3f);
    EXPECT_FLOAT_EQ(b->GetComponent<eng::SphereCollider>()->Radius(), 0.2f);
    // At 10 units a second a ball covers its own radius of 0.2 in 0.02 s, so continuous collision
    // keeps it from slipping through thin walls between steps.
    EXPECT_TRUE(b->GetComponent<eng::RigidBody>()->ContinuousCollision());
  }
}

TEST(BallSkin, WobbleAboutYQueuesOneAtATimeOtherwiseAlwaysAdds) {
  qp::BallSkinDesc y;
  y.name = "y";
  y.justRotateY = true;
  BallRig rig(1.0f / 60.0f, y);
  // The wobble runs on the core's EffectProc. No frame passes in this test, so nothing finishes
  // and the counts are exact: one after two jumps about y, then 1 + 2 = 3.
  auto* proc = rig.body->m_skin->m_objCore->GetComponent<qp::EffectProc>();
  rig.body->m_skin->onJump();
  rig.body->m_skin->onJump();
  EXPECT_EQ(proc->EffectCount(), 1u);
  rig.body->m_skin->m_justRotateY = false;
  rig.body->m_skin->onJump();
  rig.body->m_skin->onJump();
  EXPECT_EQ(proc->EffectCount(), 3u);
}

// --- the shipped skins -------------------------------------------------------------------

TEST(BallSkinContent, TwentyFourDistinctSkinsLoadCleanly) {
  auto doc = qp::LoadContentJson(std::string(QP_CONTENT_DIR) + "/ball_skins.json");
  ASSERT_TRUE(doc);
  std::vector<std::string> problems;
  const auto skins = qp::BallSkinsFromJson(*doc, problems);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(skins.size(), 24u);
  std::set<std::string> names, looks;
  int custom = 0, accessories = 0, faces = 0;
  for (const auto& s : skins) {
    names.insert(s.name);
    // Colour is left out of the key on purpose: two skins that differ in colour alone count as the
    // same look and fail the check.
    looks.insert(s.pattern + "/" + s.face + "/" + s.accessory + "/" + s.surface);
    custom += s.color.has_value();
    accessories += s.accessory != "none";
    faces += s.face != "none";
  }
  EXPECT_EQ(names.size(), 24u);
  EXPECT_EQ(looks.size(), 24u) << "two skins share pattern, face, accessory and surface";
  EXPECT_GE(custom, 8);
  EXPECT_GE(accessories, 8);
  EXPECT_GE(faces, 5);

  eng::Scene scene;
  for (const auto& s : skins) {
    const qp::BallSkinTemplate t = qp::BuildBallSkinTemplate(scene, s);
    auto* skin = t.model->GetComponent<qp::BallSkin>();
    ASSERT_TRUE(skin) << s.name;
    EXPECT_TRUE(skin->m_objCore) << s.name;
    EXPECT_TRUE(skin->m_trail) << s.name;
    EXPECT_EQ(skin->m_prefParts.Get(), t.parts);
    EXPECT_EQ(int(t.parts->Children().size()), s.shatterPieces) << s.name;
    // m_glasses holds whatever accessory the skin has, so it must be set for each kind other than
    // "none".
    EXPECT_EQ(bool(skin->m_glasses), s.accessory != "none") << s.name;
  }
}

// Made on worker threads from the app's start, the models are the ones made in place.
TEST(BallSkinContent, PreparedOnWorkersAreTheModelsMadeInPlace) {
  const std::string path = std::string(QP_CONTENT_DIR) + "/ball_skins.json";
  // Compares floats exactly, with no tolerance, so the threaded path has to produce the very same
  // numbers as the direct one.
  const auto same = [](const eng::MeshData& a, const eng::MeshData& b) {
    return a.positions == b.positions && a.normals == b.normals && a.uvs == b.uvs && a.colors == b.colors &&
           a.indices == b.indices;
  };
  // No workers, fewer workers than the 24 skins, and more workers than skins. Take has to deliver
  // the full list in each case.
  for (int workers : {0, 3, 40}) {
    SCOPED_TRACE(workers);
    qp::BallSkinPreparation prepared(path, workers);
    const auto skins = prepared.Take();
    ASSERT_EQ(skins.size(), 24u);
    for (const auto& s : skins) {
      const qp::BallSkinMeshes here = qp::MakeBallSkinMeshes(s.desc);
      EXPECT_TRUE(same(s.meshes.core, here.core)) << s.desc.name;
      EXPECT_TRUE(same(s.meshes.face, here.face)) << s.desc.name;
      EXPECT_TRUE(same(s.meshes.accessory, here.accessory)) << s.desc.name;
      EXPECT_TRUE(same(s.meshes.halo, here.halo)) << s.desc.name;
      // Stops the test on a mismatch, since the loop below indexes both lists by the same counter.
      ASSERT_EQ(s.meshes.pieces.size(), here.pieces.size()) << s.desc.name;
      for (size_t i = 0; i < here.pieces.size(); ++i) EXPECT_TRUE(same(s.meshes.pieces[i], here.pieces[i]));
      EXPECT_EQ(s.meshes.face.Empty(), s.desc.face == "none") << s.desc.name;
      EXPECT_EQ(s.meshes.halo.Empty(), s.desc.surface != "glow") << s.desc.name;
    }
  }
}

TEST(BallSkinContent, FaultyRecordsAreRepairedAndNamed) {
  // Wrong words, a wrong type, a piece count that comes back as 8, and a record that is not an
  // object at all.
  const auto doc = nlohmann::json::parse(R"({"skins": [
      {"name": "a", "pattern": "zigzag", "color": "nope", "shatterPieces": 5},
      {"name": "b", "accessory": "jetpack", "trailTime": "long"},
      7]})");
  std::vector<std::string> problems;
  const auto skins = qp::BallSkinsFromJson(doc, problems);
  ASSERT_EQ(skins.size(), 3u);
  // Bad values outnumber the problems: the first record holds several, yet the three records give
  // three entries.
  EXPECT_EQ(problems.size(), 3u);
  EXPECT_EQ(skins[0].pattern, "plain");
  EXPECT_FALSE(skins[0].color);
  EXPECT_EQ(skins[0].shatterPieces, 8);
  EXPECT_EQ(skins[1].accessory, "none");
  EXPECT_FLOAT_EQ(skins[1].trailTime, 0.3f);
  // The bare 7 still yields a skin, named after its index 2, so the positions of later skins in
  // the list would not shift.
  EXPECT_EQ(skins[2].name, "skin2");
  std::vector<std::string> none;
  EXPECT_TRUE(qp::BallSkinsFromJson(nlohmann::json::object(), none).empty());
  EXPECT_EQ(none.size(), 1u);
}

}  // namespace
}  // namespace ball_test
