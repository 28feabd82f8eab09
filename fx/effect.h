// Base of every timed animation: a duration, a start moment on the game clock, the `next` flag
// that lets the following effect of the same queue run beside it, and the one easing curve of
// the game (an ease-out quarter sine, GetCoeff). Callers create an effect and hand it to an
// EffectProc, which owns it, starts it when the queue reaches it and drops it once it has ended.
// A plain Effect animates nothing: it is a pause in a sequence.
#pragma once
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace qp {

class Effect {
 public:
  explicit Effect(float fxTime, bool _next = false);
  virtual ~Effect() = default;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  // Eased progress: 0 at the start, exactly 1 from the end on; 0 for a never-ending effect.
  // A zero-length effect has ended on its only step and reads 1, so it lands on its end value.
  float GetCoeff() const;
  // Seconds since the start (0 before it).
  float GetLifeTime() const;
  // What the runner does when its queue first reaches the effect.
  void Start();
  bool IsEnd() const;
  bool IsNext() const { return next; }
  bool isStarted() const { return start; }
  float TotalTime() const { return effectTime; }

  void SetTargetObj(eng::Object* obj) { target = obj; }
  // The runner's object, or its first direct child named `targetObjName` when that is set
  // (none until such a child exists; the search is repeated until it does).
  eng::Object* GetTargetObj();
  void SetTargetObjName(std::string name);
  const std::string& GetTargetObjName() const { return targetObjName; }

  // The per-frame step and the start hook.
  virtual void Update() {}
  virtual void onStart() {}

  std::string fxName = "fx";

 protected:
  // Seconds of game time since the start, 0 before it (the same value for every read in a frame).
  double Elapsed() const;
  bool HasEndedAt(double elapsed) const { return effectTime >= 0 && elapsed >= effectTime; }

  bool start = false;
  bool next = false;
  double timeStart = 0;
  float effectTime = -1;
  std::string targetObjName;
  eng::Ref<eng::Object> target;
  eng::Ref<eng::Object> subTarget;

 private:
  friend class EffectProc;
};

// from + (to - from) × c, landing exactly on `to` once c reaches 1 (plain arithmetic can miss it
// by an ulp, and callers compare end values exactly).
inline float EaseTo(float from, float to, float c) { return c >= 1 ? to : from + (to - from) * c; }
inline eng::Vec3 EaseTo(const eng::Vec3& from, const eng::Vec3& to, float c) {
  return c >= 1 ? to : from + (to - from) * c;
}

}  // namespace qp
