// The finish: landing with and without glass, the plate bounce and shatter, fire mode at the
// finish, the multiplier plates, and the ink dots' fade. A small finish is built here the way
// the scene assembly builds the real one.
#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/render/mesh_shapes.h"
#include "tests/game/ball_rig.h"
#include "tower/finish_line.h"
#include "tower/finish_plate.h"
#include "tower/rotate_spin.h"
#include "tower/sector_mult.h"

namespace ball_test {
namespace {

// Builds the ball rig's scene plus one small finish. The two counters tell the outcomes apart:
// finishes rises when the ball wins on a plate without glass, finishFirsts when it breaks through
// the glass. The glass flag picks which of the two a test gets.
struct FinishRig : BallRig {
  explicit FinishRig(bool glass) {
    root = scene.CreateObject("tower_root");
    finishObj = scene.CreateObject("finish", root);
    // Held inactive until all children and references are set, so the components do not wake up
    // half wired. SetActive(true) further down ends this.
    finishObj->SetActive(false);
    // The box below is 0.2 thick and centred here, so its top face lies at y = -0.5, half a unit
    // under the ball's start at 0.
    finishObj->GetTransform().SetPosition(eng::Vec3(0, -0.6f, 0));
    line = finishObj->AddComponent<qp::FinishLine>();
    finishObj->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(3, 0.2f, 3));
    line->m_onFinish = [this] { ++finishes; };
    line->m_onFinishFirst = [this] { ++finishFirsts; };

    eng::Object* body = scene.CreateObject("body", finishObj);
    body->AddComponent<qp::EffectProc>();
    line->m_coreObj = body;
    eng::Object* plateObj = scene.CreateObject("plate", body);
    plate = plateObj->AddComponent<qp::FinishPlate>();
    auto mat = eng::Material::Create();
    auto mesh = eng::Mesh::Create(eng::MakeCylinder(1.5f, 0.2f));
    eng::Object* core = scene.CreateObject("core", plateObj);
    core->AddComponent<eng::MeshRenderer>(mesh, mat);
    eng::Object* parts = scene.CreateObject("parts", plateObj);
    // The core and all four pieces share one material object, so a colour read from one piece
    // stands for the whole plate.
    for (int i = 0; i < 4; ++i) scene.CreateObject("piece", parts)->AddComponent<eng::MeshRenderer>(mesh, mat);
    parts->SetActive(false);
    plate->m_core = core;
    plate->m_parts = parts;
    line->m_finishPlate = plate;

    eng::Object* glassObj = scene.CreateObject("glass", finishObj);
    spin = glassObj->AddComponent<qp::RotateSpin>();
    spin->m_speed = 1;
    for (int i = 0; i < 3; ++i) scene.CreateObject("look", glassObj);
    line->m_objGlass = glassObj;
    // DebrisCount finds the spawned copies by this name, so the two must stay the same.
    line->m_prefParts = scene.CreateTemplate("debris");
    finishObj->SetActive(true);
    if (!glass) line->DisableGlass();
    Frame();
  }
  // Drops the ball from just above the finish until it lands.
  void Land() {
    mover->Reset(eng::Vec3(0, 0, 0));
    // Despite its name this starts the drop; 0.3 s is enough for the ball to fall the short way
    // and be handled by the finish.
    mover->MoveUp(true);
    RunFor(0.3);
  }
  // Looks at direct children of the finish only; debris parented elsewhere would not be counted.
  int DebrisCount() const {
    int n = 0;
    for (eng::Object* c : finishObj->Children()) n += c->Name() == "debris";
    return n;
  }

  eng::Object* root = nullptr;
  eng::Object* finishObj = nullptr;
  qp::FinishLine* line = nullptr;
  qp::FinishPlate* plate = nullptr;
  qp::RotateSpin* spin = nullptr;
  int finishes = 0;
  int finishFirsts = 0;
};

TEST(FinishGlass, ExactlyOneLookIsShown) {
  FinishRig rig(true);
  int shown = 0;
  // All three looks were created active, so a sum of 1 means two were switched off. Which one
  // stays is left open.
  for (eng::Object* look : rig.line->m_objGlass->Children()) shown += look->ActiveSelf();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(rig.line->HasGlass());
}

TEST(FinishLanding, WithoutGlassWinsOnceBouncesAndLeavesAFlatDot) {
  FinishRig rig(false);
  // Land() is not used here because it would run on past the landing. Stepping frame by frame
  // stops at the very frame of the win, when the queued bounce can still be read whole; the 1 s
  // limit keeps a ball that never lands from hanging the test.
  rig.mover->Reset(eng::Vec3(0));
  rig.mover->MoveUp(true);
  while (rig.finishes == 0 && rig.Now() < 1) rig.Frame();
  auto* proc = rig.line->m_coreObj->GetComponent<qp::EffectProc>();
  EXPECT_EQ(proc->EffectCount(), 4u);
  EXPECT_NEAR(proc->TotalRestTime(), 0.51f, 0.02f);
  rig.RunFor(0.3);
  EXPECT_EQ(rig.finishes, 1);
  EXPECT_EQ(rig.finishFirsts, 0);
  EXPECT_FALSE(rig.mover->isMoved());  // the landing lets go of the drop
  EXPECT_EQ(rig.DebrisCount(), 1);
  std::vector<qp::InqDot*> dots;
  rig.plate->GetObject()->GetComponentsInChildren(dots);
  ASSERT_EQ(dots.size(), 1u);
  // Laid flat: the dot's projector (+z) points down onto the plate.
  EXPECT_NEAR(dots[0]->GetTransform().Forward().y, -1.0f, 1e-4f);

  // Bouncing on it again changes nothing.
  rig.RunFor(1.5);
  // A second drop onto a finish already won: both counts below must stay at the values from the
  // first landing.
  rig.mover->MoveUp(true);
  rig.RunFor(0.5);
  EXPECT_EQ(rig.finishes, 1);
  EXPECT_EQ(rig.DebrisCount(), 1);
}

TEST(FinishLanding, WithGlassBreaksThroughIntoTheBonusStage) {
  FinishRig rig(true);
  rig.Land();
  // The reverse of the landing without glass: here only the first-stage callback fires, and the
  // win is left to the bonus stage.
  EXPECT_EQ(rig.finishFirsts, 1);
  EXPECT_EQ(rig.finishes, 0);
  EXPECT_TRUE(rig.mover->isKilled());  // falling freely
  EXPECT_FALSE(rig.plate->m_core->ActiveSelf());
  // The plate's collider has to be off, or the ball would be stopped by it again instead of
  // falling on.
  EXPECT_FALSE(rig.finishObj->GetComponent<eng::Collider>()->Enabled());
  EXPECT_TRUE(rig.spin->m_stopByFX);
  // The shatter pieces moved three levels up and go 2 s later.
  EXPECT_TRUE(rig.plate->m_parts->Children().empty());
  rig.RunFor(2.1);
  // Far below the plate at -0.6, so the ball really went through. The killed state set by the
  // break is not a loss: crashes stays 0.
  EXPECT_LT(rig.Height(), -3.0f);
  EXPECT_EQ(rig.crashes, 0);
}

TEST(FinishLanding, KilledBallDoesNotFinish) {
  FinishRig rig(false);
  rig.mover->Reset(eng::Vec3(0));
  rig.mover->MoveUp(true);
  // Set after the drop has started, so the ball is already on its way to the plate when it is
  // killed.
  rig.mover->m_kill = true;
  rig.RunFor(0.3);
  EXPECT_EQ(rig.finishes, 0);
}

TEST(FinishLanding, BurningBallLosesFireThenLands) {
  FinishRig rig(false);
  // Losing the fire must not use up the landing: within the one Land() call the fire goes out and
  // the win is still counted.
  rig.body->SetFireMode(true);
  rig.Land();
  EXPECT_FALSE(rig.body->IsFireMode());
  EXPECT_EQ(rig.finishes, 1);
}

TEST(FinishPlate, SeeThroughOnlyWithGlass) {
  FinishRig rig(true);
  const auto& mat = rig.plate->m_parts->Children().front()->GetComponent<eng::MeshRenderer>()->SharedMaterial();
  // The alpha passed in is ignored: 0.2 becomes 0.65 with glass and 1 without, while red, green
  // and blue go through unchanged.
  rig.plate->SetColor(eng::Color(0.4f, 0.5f, 0.6f, 0.2f), true);
  EXPECT_EQ(mat->GetColor(), eng::Color(0.4f, 0.5f, 0.6f, 0.65f));
  EXPECT_TRUE(mat->IsTransparent());
  rig.plate->SetColor(eng::Color(0.4f, 0.5f, 0.6f, 0.2f), false);
  EXPECT_EQ(mat->GetColor(), eng::Color(0.4f, 0.5f, 0.6f, 1.0f));
}

TEST(FinishPlate, ShatterFlingsEachPieceOutwardsAndUp) {
  FinishRig rig(true);
  eng::Object* src = rig.plate->m_parts.Get();
  src->SetActive(true);
  // With null as the second argument the pieces stay under src, which is where the loop below
  // reads them.
  qp::FinishPlate::Kill(src, nullptr);
  const auto& pieces = src->Children();
  ASSERT_EQ(pieces.size(), 4u);
  for (size_t n = 0; n < pieces.size(); ++n) {
    auto* rb = pieces[n]->GetComponent<eng::RigidBody>();
    ASSERT_TRUE(rb);
    const eng::Vec3 v = rb->Velocity();
    // The speed is drawn per piece, so it is read back from y and the other axes are checked
    // against it. The direction is (sin a, 1, cos a): piece 1 of 4 has a = pi/2, giving a velocity
    // of (k, k, 0).
    const float k = v.y;  // the up component is 1 times the speed
    EXPECT_GE(k, 3.0f);
    EXPECT_LE(k, 7.0f);
    const float a = 2 * 3.14159265f * float(n) / 4;
    EXPECT_NEAR(v.x, std::sin(a) * k, 1e-3f);
    EXPECT_NEAR(v.z, std::cos(a) * k, 1e-3f);
    const eng::Vec3 w = rb->AngularVelocity();
    EXPECT_NEAR(w.y, 0, 1e-5f);
    // For piece 1 this is 90, and the cosine of 90 radians is about -0.448, so w.x is about 0.448
    // r. Converting to radians first would give 0 and fail the check.
    const float turn = 360.0f * float(n) / 4;  // taken as radians
    const float r = std::hypot(w.x, w.z);
    EXPECT_NEAR(w.x, -std::cos(turn) * r, 1e-3f);
    EXPECT_EQ(pieces[n]->GetComponent<qp::EffectProc>()->EffectCount(), 1u);
  }
}

// A multiplier plate two units under the ball, nested as plate, wheel, sector. The depth matters:
// broken pieces go to the sector's grandparent, which is plateObj. Splits are recorded through the
// callback, and the new balls gather in the cup.
struct MultRig : BallRig {
  MultRig() {
    plateObj = scene.CreateObject("x5");
    eng::Object* wheel = scene.CreateObject("wheel", plateObj);
    wheel->GetTransform().SetPosition(eng::Vec3(0, -2, 0));
    sector = scene.CreateObject("sector", wheel);
    // Inactive for the same reason as the finish above: the sector wakes up only after its label,
    // parts and callback are set.
    sector->SetActive(false);
    auto* box = sector->AddComponent<eng::BoxCollider>();
    box->SetSize(eng::Vec3(1, 0.1f, 1));
    // A trigger reports the ball without stopping it, so the ball can fall on through the sector.
    box->SetTrigger(true);
    mult = sector->AddComponent<qp::SectorMult>();
    mult->m_multiply = 5;
    mult->m_onSplit = [this](int n) { waits.push_back(n); };
    mult->m_text = scene.CreateObject("label", sector);
    eng::Object* parts = scene.CreateObject("parts", sector);
    for (int i = 0; i < 3; ++i) {
      eng::Object* p = scene.CreateObject("piece", parts);
      // Deliberately flat, so that the rescaling on a break shows in y.
      p->GetTransform().SetLocalScale(eng::Vec3(2, 0.5f, 2));
      scene.CreateObject("mesh", p);
    }
    parts->SetActive(false);
    mult->m_parts = parts;
    sector->SetActive(true);
    container = scene.CreateObject("cup");
    body->m_ballsContainer = container;
  }
  eng::Object* plateObj = nullptr;
  eng::Object* sector = nullptr;
  qp::SectorMult* mult = nullptr;
  eng::Object* container = nullptr;
  std::vector<int> waits;
};

TEST(SectorMult, FallingBallBecomesFiveBallsOnce) {
  MultRig rig;
  rig.mover->FallMode();
  rig.RunFor(1.0);
  EXPECT_TRUE(rig.mult->m_crashed);
  // One entry holding 5: the callback runs once for the whole split, not once per new ball.
  EXPECT_EQ(rig.waits, std::vector<int>{5});
  EXPECT_EQ(rig.container->Children().size(), 5u);
  EXPECT_FALSE(rig.mult->m_text->ActiveSelf());
  // The pieces left the plate for its grandparent, square in x, their mesh keeping its height.
  EXPECT_TRUE(rig.mult->m_parts->Children().empty());
  // An extra ball (no Ball component) passing later changes nothing.
  rig.RunFor(1.0);
  EXPECT_EQ(rig.waits.size(), 1u);
}

TEST(SectorMult, BreakRescalesThePieces) {
  MultRig rig;
  // Called directly, so the break is tested without a ball or a split.
  rig.mult->CrashEffect();
  int seen = 0;
  for (eng::Object* p : rig.plateObj->Children()) {
    if (p->Name() != "piece") continue;
    ++seen;
    // The piece goes from (2, 0.5, 2) to 2 on each axis, and its mesh takes 0.5 / 2 = 0.25 in y.
    // The product is still 0.5, so the visible height does not jump.
    EXPECT_EQ(p->GetTransform().LocalScale(), eng::Vec3(2));
    EXPECT_FLOAT_EQ(p->Children().front()->GetTransform().LocalScale().y, 0.25f);
    EXPECT_TRUE(p->GetComponent<eng::RigidBody>());
  }
  EXPECT_EQ(seen, 3);
  rig.RunFor(1.1);
  for (eng::Object* p : rig.plateObj->Children()) EXPECT_NE(p->Name(), "piece");
}

TEST(InqDot, FadesLinearlyAndGoesAfterItsLife) {
  BallRig rig;
  eng::Object* wall = rig.scene.CreateObject("wall");
  eng::Object* dotObj = rig.scene.Instantiate(rig.dotTemplate, wall);
  auto* dot = dotObj->GetComponent<qp::InqDot>();
  EXPECT_GE(dot->m_lifeTime, 15.0f);
  EXPECT_LE(dot->m_lifeTime, 25.0f);
  dot->Build(eng::Color(1, 0, 0, 1));
  // A 20 s life, as the Awake draw would give; destruction was scheduled from the draw.
  const float drawn = dot->m_lifeTime;
  // Changes only the fade, whose alpha after 10 of 20 s is 0.5. The removal keeps to the drawn
  // time.
  dot->m_lifeTime = 20;
  rig.RunFor(10.0);
  EXPECT_NEAR(dot->mr->GetMaterial()->GetColor().a, 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(dot->mr->GetMaterial()->GetColor().r, 1.0f);
  // A Ref turns false once its object is destroyed, whereas the raw pointer could not be asked.
  eng::Ref<eng::Object> alive = dotObj;
  // Takes off the 10 s already run, so the two checks fall at drawn + 0.05 s and drawn + 0.15 s,
  // and the removal must lie between them.
  rig.RunFor(drawn + 0.05 - 10.0);
  EXPECT_TRUE(alive);
  rig.RunFor(0.1);
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace ball_test
