// The effect runner of one scene object: an ordered queue of effects it owns and steps once a
// frame, after the delayed calls (EffectSystem drives every active runner). Effects play one
// after another; an effect with `next` set lets the one after it run in the same frames. A
// finished effect is dropped at once and its follower starts and steps in that same frame.
// A copied object (template instantiation) gets a runner with an empty queue.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/main_loop.h"
#include "fx/effect.h"

namespace qp {

class EffectProc : public eng::Component {
  ENG_COMPONENT(EffectProc)
 public:
  EffectProc() = default;
  EffectProc(const EffectProc& other) : eng::Component(other) {}
  ~EffectProc() override;

  // The object's runner, added when it has none. The object must exist.
  static EffectProc* GetProc(eng::Object* obj);

  // Queues fx at the end, aimed at this runner's object; returns it for chaining.
  template <class T>
  T* AddEffect(std::unique_ptr<T> fx) {
    T* raw = fx.get();
    Append(std::move(fx));
    return raw;
  }
  Effect* BackEffect() const { return listEffects.empty() ? nullptr : listEffects.back().get(); }
  bool HasEffects() const { return !listEffects.empty(); }
  size_t EffectCount() const { return listEffects.size(); }
  const std::vector<std::unique_ptr<Effect>>& Effects() const { return listEffects; }
  // Empties the queue now; the removed effects get no further step.
  void ClearEffects();
  // Seconds until the queue is expected to drain (an open group of `next` effects at the tail
  // adds nothing).
  float TotalRestTime() const;
  // One frame of the queue.
  void UpdateEffects();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Steps every active runner once; EffectSystem calls it after the delayed calls.
  static void StepAll();
  static size_t LiveCount() { return s_live.size(); }

 private:
  void Append(std::unique_ptr<Effect> fx);
  void Register();
  void Unregister();

  std::vector<std::unique_ptr<Effect>> listEffects;
  // Effects cleared while the queue was being stepped: one of them may be the caller.
  std::vector<std::unique_ptr<Effect>> m_cleared;
  bool m_stepping = false;
  uint32_t m_clearCount = 0;
  size_t m_liveIndex = SIZE_MAX;

  static inline std::vector<EffectProc*> s_live;
  static inline std::vector<EffectProc*> s_snapshot;
};

// The main loop's effect phase: add one to the loop at start-up.
class EffectSystem : public eng::System {
 public:
  void AfterUpdate() override { EffectProc::StepAll(); }
};

}  // namespace qp
