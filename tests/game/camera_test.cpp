// The camera rig: following the target height per fixed step, framing changes from the rest
// pose, the tall-screen field of view and device-size queries, and the free camera's keys.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "ball/camera_proc.h"
#include "ball/camera_scaler.h"
#include "ball/fp_camera.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/device_info.h"
#include "engine/platform/input.h"
#include "fx/effect_proc.h"

namespace {

// Checks camera behaviour on a real main loop with fixed frame lengths. CameraRig puts a camera
// under a parent with a CameraProc: the parent follows a target height in fixed steps, while
// framing changes run as effects on the child's local pose, so the two can be tested apart. The
// scaler tests feed screen sizes into the shared DeviceInfo and wake a fresh camera for each. The
// free camera test injects keys and pointer positions through the input system and measures the
// resulting movement.
struct CameraRig {
  CameraRig() {
    eng::Time::Reset();
    loop.AddSystem(&effects);
    rig = scene.CreateObject("rig");
    // Kept inactive until the camera has its pose and m_camera is set, because the rest framing
    // that offsets and Reset rely on is taken from that camera.
    rig->SetActive(false);
    camera = scene.CreateObject("camera", rig);
    camera->GetTransform().SetLocalPosition(eng::Vec3(0, 3, 6));
    camera->GetTransform().SetLocalEulerAngles(eng::Vec3(25, 180, 0));
    proc = rig->AddComponent<qp::CameraProc>();
    proc->m_camera = camera;
    rig->SetActive(true);
  }
  void Step() {
    // A frame of 1/60 s can pass without a fixed step, so frames are run until one has happened.
    // Following is done per fixed step, and a single frame might show no movement.
    do loop.Frame(1.0f / 60.0f);
    while (loop.LastFixedSteps() == 0);
  }
  void RunFor(double s) {
    // The small margin absorbs rounding in the summed time. Without it, a clock a hair short of
    // the end would run one frame too many.
    const double end = eng::Time::GameTime() + s;
    while (eng::Time::GameTime() + 1e-9 < end) loop.Frame(1.0f / 60.0f);
  }
  // Declared before the loop, which is constructed from it. The scene owns the objects behind the
  // raw pointers below.
  eng::Scene scene;
  eng::MainLoop loop{scene};
  qp::EffectSystem effects;
  eng::Object* rig = nullptr;
  eng::Object* camera = nullptr;
  qp::CameraProc* proc = nullptr;
};

TEST(CameraProc, FollowsOnlyTheHeightByTheLerpSpeedPerStep) {
  struct Case {
    float speed;
    float expectY;  // after one fixed step towards y = -10 from 0
  };
  // The speed acts as a share of the distance, clamped to 0..1: 0.1 moves 1 of the 10 units, 3
  // arrives exactly without overshooting, and -0.5 stays put instead of moving away.
  for (const Case c : {Case{1.0f, -10.0f}, Case{0.1f, -1.0f}, Case{-0.5f, 0.0f}, Case{3.0f, -10.0f}}) {
    CameraRig r;
    r.rig->GetTransform().SetPosition(eng::Vec3(2, 0, 5));
    r.proc->SetBallPos(eng::Vec3(7, -10, 9), c.speed);
    EXPECT_EQ(r.rig->GetTransform().Position().y, 0.0f);  // nothing moves at once
    r.Step();
    const eng::Vec3 p = r.rig->GetTransform().Position();
    EXPECT_NEAR(p.y, c.expectY, 1e-4f) << "speed " << c.speed;
    // The target's x of 7 and z of 9 are ignored. The rig's own x of 2 becomes 0, while its z of 5
    // is kept.
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 5.0f);
  }
}

TEST(CameraProc, ResetRestoresTheRestFramingAndOrigin) {
  CameraRig r;
  const eng::Vec3 restPos = r.camera->GetTransform().LocalPosition();
  const eng::Quat restRot = r.camera->GetTransform().LocalRotation();
  r.proc->SetBallPos(eng::Vec3(0, -4, 0), 0.5f);
  // The offset takes 0.2 s and the run lasts 0.5 s, so Reset starts from a finished framing change
  // and a partly followed height.
  r.proc->SetOffset(1, -6, -15, 0.2f);
  r.RunFor(0.5);
  r.proc->Reset();
  EXPECT_EQ(r.rig->GetTransform().Position(), eng::Vec3(0));
  EXPECT_EQ(r.camera->GetTransform().LocalPosition(), restPos);
  // Reset also drops the speed of 0.5 passed to SetBallPos and returns to 0.1.
  EXPECT_FLOAT_EQ(r.proc->m_lerpSpeed, 0.1f);
  EXPECT_NEAR(glm::dot(r.camera->GetTransform().LocalRotation(), restRot), 1.0f, 1e-5f);
}

TEST(CameraProc, SecondOffsetReplacesTheFirstAndIsMeasuredFromRest) {
  CameraRig r;
  const eng::Vec3 rest = r.proc->m_defPosition;
  r.proc->SetOffset(0, -6, -15, 0.6f);
  r.RunFor(0.3);
  const eng::Vec3 midway = r.camera->GetTransform().LocalPosition();
  EXPECT_GT(midway.z, rest.z) << "a negative zoom backs the camera off the tower";
  // Called halfway through the first change, when the camera is in neither the rest pose nor the
  // target pose.
  r.proc->SetOffset(-0.5f, 0, 0, 0.5f);
  // The first call's effects must be gone by now. Left running beside the new ones, they would
  // keep pulling the camera towards the old framing.
  EXPECT_EQ(r.camera->GetComponent<qp::EffectProc>()->EffectCount(), 2u);
  r.RunFor(0.6);
  // The result is rest plus -0.5 in height, with the earlier zoom and tilt gone. Measuring from
  // the midway pose would leave part of them in.
  EXPECT_NEAR(glm::distance(r.camera->GetTransform().LocalPosition(), rest + eng::Vec3(0, -0.5f, 0)), 0, 1e-4f);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped.
  EXPECT_NEAR(std::fabs(glm::dot(r.camera->GetTransform().LocalRotation(), r.proc->m_defRotation)), 1.0f, 1e-5f);
  r.proc->SetOffset(0, 0, 0, 0.2f);
  r.RunFor(0.3);
  EXPECT_NEAR(glm::distance(r.camera->GetTransform().LocalPosition(), rest), 0, 1e-4f);
}

TEST(CameraProc, OffsetTiltsAboutX) {
  CameraRig r;
  r.proc->SetOffset(0, 0, -15, 0.1f);
  r.RunFor(0.2);
  // Multiplying on the right turns about the camera's own x. On the left it would be the parent's
  // x, which with the yaw of 180 tips the view the other way.
  const eng::Quat want = r.proc->m_defRotation * glm::angleAxis(glm::radians(-15.0f), eng::Vec3(1, 0, 0));
  EXPECT_NEAR(std::fabs(glm::dot(r.camera->GetTransform().LocalRotation(), want)), 1.0f, 1e-5f);
}

struct ScreenCase {
  int w, h;
  const char* device;  // the query that must be true, or ""
  float fov;
};

TEST(CameraScaler, DeviceSizesAndTallScreens) {
  using S = qp::CameraScaler;
  const std::pair<const char*, bool (*)()> queries[] = {{"X", S::isIPhoneX},           {"XR", S::isIPhoneXR},
                                                        {"XSMax", S::isIPhoneXSMax},   {"12", S::isIPhone12},
                                                        {"12Mini", S::isIPhone12Mini}, {"12Max", S::isIPhone12Max},
                                                        {"15", S::isIPhone15},         {"15Max", S::isIPhone15Max}};
  // The field of view follows the shape of the screen, not the device: 1080 x 2400 matches no
  // query yet gets 69. Screens of 16:9, about 1.78, keep 60, and the tall ones here start at about
  // 2.16. One size appears in both orientations and must be recognised either way.
  const ScreenCase cases[] = {{1125, 2436, "X", 69},     {828, 1792, "XR", 69},      {1242, 2688, "XSMax", 69},
                              {1170, 2532, "12", 69},    {1080, 2340, "12Mini", 69}, {2340, 1080, "12Mini", 69},
                              {1284, 2778, "12Max", 69}, {1179, 2556, "15", 69},     {1290, 2796, "15Max", 69},
                              {1080, 1920, "", 60},      {1080, 2400, "", 69},       {1440, 2560, "", 60}};
  auto& device = eng::DeviceInfo::Instance();
  for (const ScreenCase& c : cases) {
    device.Reset();
    device.SetScreenSize(c.w, c.h);
    for (const auto& [name, query] : queries)
      EXPECT_EQ(query(), std::string(name) == c.device) << c.w << "x" << c.h << " " << name;
    EXPECT_EQ(S::isIPhoneXSeries(), std::string(c.device) != "") << c.w << "x" << c.h;
    // The width is the shorter side, so 2340 x 1080 still reports 1080.
    EXPECT_EQ(S::ScreenWidth(), std::min(c.w, c.h));
    eng::Scene scene;
    eng::Object* cam = scene.CreateObject("cam");
    // Inactive until the field of view is 60, so that the scaler wakes to a camera with a known
    // starting value.
    cam->SetActive(false);
    cam->AddComponent<eng::Camera>()->SetFieldOfView(60);
    cam->AddComponent<S>();
    cam->SetActive(true);
    EXPECT_FLOAT_EQ(cam->GetComponent<eng::Camera>()->FieldOfView(), c.fov) << c.w << "x" << c.h;
  }
  // DeviceInfo is shared by the whole process, so a size left behind would leak into later tests.
  device.Reset();
}

TEST(FPCamera, KeysMoveAlongItsOwnAxesAndRTurnsWithTheMouse) {
  eng::Time::Reset();
  eng::Scene scene;
  eng::MainLoop loop(scene);
  eng::Input input;
  loop.AddSystem(&input);
  eng::Object* cam = scene.CreateObject("free");
  cam->GetTransform().SetEulerAngles(eng::Vec3(0, 90, 0));  // looking along +x
  auto* fp = cam->AddComponent<qp::FPCamera>();
  loop.Frame(1.0f / 60.0f);
  input.InjectKey(eng::Key::W, true);
  for (int i = 0; i < 60; ++i) loop.Frame(1.0f / 60.0f);
  // Sixty frames make one second at a speed of 3. The tolerance of 0.06 allows for one frame more
  // or less, which is 3 / 60 = 0.05.
  EXPECT_NEAR(cam->GetTransform().Position().x, 3.0f, 0.06f);
  input.InjectKey(eng::Key::W, false);
  input.InjectKey(eng::Key::E, true);
  for (int i = 0; i < 30; ++i) loop.Frame(1.0f / 60.0f);
  input.InjectKey(eng::Key::E, false);
  EXPECT_NEAR(cam->GetTransform().Position().y, 1.5f, 0.06f);

  // Without R the mouse does nothing; with R a large downward drag tips the view at most 60.
  const eng::Quat before = cam->GetTransform().Rotation();
  input.InjectPointer(100, 100, false);
  loop.Frame(1.0f / 60.0f);
  // A drag of 300 with R up. The earlier pointer position gives it a starting point, so the
  // unchanged rotation comes from the missing key and not from a missing movement.
  input.InjectPointer(100, 400, false);
  loop.Frame(1.0f / 60.0f);
  EXPECT_NEAR(std::fabs(glm::dot(cam->GetTransform().Rotation(), before)), 1.0f, 1e-6f);
  input.InjectKey(eng::Key::R, true);
  // The drag is repeated over 40 frames so that AverageY has time to settle at its limit.
  for (int i = 0; i < 40; ++i) {
    input.InjectPointer(100, 400 + 300 * float(i + 1), false);
    loop.Frame(1.0f / 60.0f);
  }
  EXPECT_FLOAT_EQ(fp->AverageY(), 60.0f);
  // At 60 degrees down the forward y is -sin 60, about -0.87.
  EXPECT_LT(cam->GetTransform().Forward().y, -0.8f);  // looking down
}

}  // namespace
