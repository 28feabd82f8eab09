// The effect host of the running game: UI opacity, text and rectangle transforms through the
// engine's UI components, sprite swaps on UI images. Rigid-body moves and haptic taps are
// handed to the functions the app sets (the physics body's kinematic move, Vibro's limited
// taps): the game and ball_view move bodies differently, and the test fixtures that build this
// host tap nothing. The app installs one at start-up with EffectHost::Install until exit.
#pragma once
#include <functional>

#include "fx/effect_host.h"

namespace qp {

class EngineEffectHost : public EffectHost {
 public:
  using RigidMover = std::function<bool(eng::Object* obj, const eng::Vec3& worldPos)>;
  using Haptic = std::function<void(int mode)>;

  void SetRigidMover(RigidMover mover) { m_rigidMover = std::move(mover); }
  void SetHaptic(Haptic haptic) { m_haptic = std::move(haptic); }

  void SetOpacity(eng::Object* obj, float alpha) override;
  bool SetText(eng::Object* obj, const std::string& text) override;
  std::optional<eng::Vec3> AnchoredPosition(eng::Object* obj) override;
  bool SetAnchoredPosition(eng::Object* obj, const eng::Vec2& pos) override;
  std::optional<eng::Vec3> RectWorldPosition(eng::Object* obj) override;
  bool SetRectWorldPosition(eng::Object* obj, const eng::Vec3& pos) override;
  bool MoveRigidBody(eng::Object* obj, const eng::Vec3& worldPos) override;
  void SwapSpriteTexture(eng::Component* spriteRenderer, const std::shared_ptr<eng::Texture>& texture) override;
  void HapticTap(int mode) override;

 private:
  RigidMover m_rigidMover;
  Haptic m_haptic;
};

}  // namespace qp
