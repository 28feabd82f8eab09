// The gift box below the digging stack: when the stack's finish breaks it squashes, jumps and
// loses its lid, then releases the model of a ball skin the player does not own yet; a second
// later the level ends and that skin is unlocked and put on. Lives on the stack's gift
// template and is rebuilt with the stack. The steps run as delayed calls by name ("onDelay1",
// "onDelay2"); the bobbing of box and model lasts as long as the objects do.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
class ParticleSystem;
}  // namespace eng

namespace qp {

class GiftBoxProc : public eng::Component {
  ENG_COMPONENT(GiftBoxProc)
 public:
  // Gifts come from shop page 1 (items 12 to 23); the first three are never given.
  static constexpr int kFirstGiftItem = 12;
  static constexpr int kPageSize = 12;
  static constexpr int kSkippedItems = 3;

  eng::Ref<eng::Object> m_box;
  eng::Ref<eng::Object> m_boxTop;
  eng::Ref<eng::Object> m_prefShine;
  eng::Ref<eng::ParticleSystem> m_openParticles;
  int m_selectedSkinId = -1;
  eng::Ref<eng::Object> m_skinObj;  // the released model, while it exists

  // The run controller's level finish (Game.onFinish); the scene assembly binds it (a function:
  // the stage knows nothing of the run controller, and tests record it).
  std::function<void()> m_onFinish;

  // The skin a gift would unlock now, or -1 when none is left.
  static int HasGifts();
  void OpenGift();
  eng::Object* GetSkin();
  void SpawnGift();
  void onDelay1();
  void onDelay2();

 private:
  static bool IsItemLocked(int item);
};

}  // namespace qp
