// The finish ring template the tower builder instantiates under every tower: the plate (with
// its shatter pieces), the finish glass in three looks that spins and snaps to one of 8
// positions, under each look eight multiplier plates (x2, x3, x5), the landing confetti and
// the glass-break burst. The app makes it once, hands it to the tower builder, and binds the
// notifications with BindFinish (they are copied into every instance).
#pragma once
#include <functional>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace qp {

struct FinishLinks {
  std::function<void()> onFinishFirst;     // Game.onFinishFirst
  std::function<void()> onFinish;          // Game.onFinish
  std::function<void(int balls)> onSplit;  // Cupp.Instance.m_waitBalls = balls
};

// Radial position of the ball line on the finish and the glass's spin (radians per second).
inline constexpr float kFinishGlassSpin = 1.3f;
inline constexpr float kMultiplierDrop = 2.6f;  // how far below the finish the multiplier plates hang

eng::Object* MakeFinishTemplate(eng::Scene& scene);
void BindFinish(eng::Object* finishTemplate, const FinishLinks& links);

}  // namespace qp
