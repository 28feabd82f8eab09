/*
 * Keeps an effect's clock, turns it into eased progress and finds the object to act on. Progress
 * is worked out afresh from timeStart and effectTime at each read, so uneven frames add no error.
 */
#include "fx/effect.h"

#include <cmath>

#include "engine/core/time.h"

namespace qp {

Effect::Effect(float fxTime, bool _next) : next(_next) { effectTime = fxTime; }

double Effect::Elapsed() const { return start ? eng::Time::GameTime() - timeStart : 0.0; }

float Effect::GetCoeff() const {
  if (effectTime < 0) return 0;
  if (effectTime == 0) return 1;
  // Zero and negative durations have returned already. One second into a two-second effect, t is
  // 0.5 and the result about 0.707.
  const double t = Elapsed() / effectTime;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return float(std::sin(t * 0.5 * 3.1415927));
}

float Effect::GetLifeTime() const { return float(Elapsed()); }

void Effect::Start() {
  start = true;
  timeStart = eng::Time::GameTime();
  onStart();
}

bool Effect::IsEnd() const { return HasEndedAt(Elapsed()); }

void Effect::SetTargetObjName(std::string name) {
  targetObjName = std::move(name);
  subTarget.Reset();
}

eng::Object* Effect::GetTargetObj() {
  eng::Object* t = target.Get();
  if (targetObjName.empty() || !t) return t;
  if (eng::Object* cached = subTarget.Get()) return cached;
  subTarget = t->FindChild(targetObjName);
  return subTarget.Get();
}

}  // namespace qp
