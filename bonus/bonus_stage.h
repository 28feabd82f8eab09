// The bonus stage's scene content, generated in code: the glass tube and funnel under the
// finish, the cup with its ball holder, counter texts and burst, the digging stack with its
// ring, finish and gift templates (numbered bricks with 3D labels, in the stack's theme
// colours) and the debris templates. The app's bonus assembly calls BuildBonusStage once;
// tests build the same stage. Everything hangs under the funnel object, which the tower builder
// moves to 10 units below each level's finish.
#pragma once
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tower/skin.h"

namespace qp {

class Cupp;
class Funnel;
class GiftBoxProc;
class StackDigg;

// Where the parts stand in the funnel's frame (y up, the camera on +z).
struct BonusLayout {
  static constexpr float kTubeRadius = 3.2f;   // the glass that keeps split balls in
  static constexpr float kTubeHeight = 10.0f;  // up to the finish
  static constexpr float kFunnelDepth = 2.4f;
  static constexpr float kFunnelMouth = 0.5f;  // radius of the funnel's outlet
  static constexpr float kCupY = -4.2f;
  static constexpr float kCupRadius = 0.85f;
  static constexpr float kCupHeight = 1.3f;
  static constexpr float kBallPointY = 0.35f;     // in the cup
  static constexpr float kBallPointScale = 8.0f;  // held balls are 1/8 of it: their own size
  // The stack's shown place: under the cup's pouring point (x 0, z 3 and 1 up of the cup).
  static constexpr float kStackY = -6.3f;
  static constexpr float kStackZ = 2.8f;
  static constexpr int kBricksPerRing = 8;
  static constexpr float kBrickInner = 0.1f;
  static constexpr float kBrickOuter = 1.9f;
  static constexpr float kBrickHeight = 0.5f;
  // Inside the bricks' reach by more than a ball: a ball falling past the stack's side cannot
  // touch the finish, only one that came through the rings.
  static constexpr float kFinishRadius = 1.7f;
  static constexpr float kBrickGapDegrees = 2.0f;
  static constexpr float kStackSpin = 0.8f;  // radians per second
};

struct BonusStageDesc {
  eng::Object* parent = nullptr;  // the tower root (the frame the builder places the funnel in)
  std::vector<Skin> stackThemes;  // the stack's colour themes (their ring gradients)
  eng::Color cupColor{0.95f, 0.95f, 1.0f, 1.0f};
  eng::Color funnelColor{0.85f, 0.9f, 1.0f, 1.0f};
  eng::Color finishColor{1.0f, 0.82f, 0.25f, 1.0f};
  eng::Color giftColor{0.95f, 0.25f, 0.4f, 1.0f};
  eng::Color ribbonColor{1.0f, 0.85f, 0.3f, 1.0f};
};

struct BonusStage {
  eng::Object* funnelObject = nullptr;  // RoadBuilder::m_objFunnel
  Funnel* funnel = nullptr;
  Cupp* cupp = nullptr;
  StackDigg* stack = nullptr;
  eng::Object* ballsDropped = nullptr;
  eng::Object* ringTemplate = nullptr;
  eng::Object* finishTemplate = nullptr;
  eng::Object* giftTemplate = nullptr;
  GiftBoxProc* giftBox = nullptr;  // the component on the gift template (copies inherit its links)
};

// Builds the stage, inactive. Set the links (the cup's and the gift template's notifications,
// BonusLinks) and then activate funnelObject: the stage wakes, the stack is built for the
// stored digging level (Stats initialised by then) and the gift copies take the links along.
BonusStage BuildBonusStage(eng::Scene& scene, const BonusStageDesc& desc);

}  // namespace qp
