// The digging stack: a spinning column of rings of numbered bricks with a breakable finish
// below them and the gift box below that. Built on creation for the stored digging level
// (5 rings at level 0 up to 8 from level 3 on) and built again at the next level start once its
// finish has broken. One per scene (Instance), beside the cup under the funnel; the cup hides
// it below its place and raises it when full, the finish calls onFinish when a ball breaks it.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "tower/skin.h"

namespace eng {
class Object;
}

namespace qp {

class StackDigg : public eng::Component {
  ENG_COMPONENT(StackDigg)
 public:
  static constexpr int kMinRings = 5;
  static constexpr int kMaxRings = 8;
  static constexpr int kGiftGap = 8;  // steps between the finish and the gift box

  static StackDigg* Instance() { return _instance; }

  float m_step = 0.55f;                // world units between rings
  float m_rotate = 15;                 // degrees of twist per ring
  eng::Ref<eng::Object> m_prefRing;    // carries a DiggRing; its children are bricks
  eng::Ref<eng::Object> m_prefFinish;  // carries a DiggFinish
  eng::Ref<eng::Object> m_prefGift;    // carries a GiftBoxProc
  std::vector<Skin> m_listColor;       // only their ring gradient is used
  eng::Ref<eng::Object> m_objFinish;
  eng::Ref<eng::Object> m_objGift;
  bool m_bFinished = false;

  // The ring count of a digging level.
  static int RingCount(int levelDigg);
  eng::Vec3 Build();
  eng::Vec3 Build(int count, int level);
  void Clear();
  void Reset();
  bool IsFinishKilled() const;
  void onFinish();
  void Save() {}
  bool Load() { return false; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline StackDigg* _instance = nullptr;
};

}  // namespace qp
