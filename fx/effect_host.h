// What effect kinds need from modules outside the engine core: UI images, group opacity, text
// labels and rectangle transforms, rigid bodies, sprite renderers and haptic taps. The app
// installs one host at start-up that reaches the real components; tests install their own.
// Without one, the optional parts (opacity, text, sprite, taps) are skipped and the required
// ones (rectangle transforms, rigid bodies) assert, as a missing component would.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"

namespace eng {
class Component;
class Object;
class Texture;
}  // namespace eng

namespace qp {

class EffectHost {
 public:
  virtual ~EffectHost() = default;

  // The object's UI image takes the alpha (red, green, blue kept); failing that, its UI group
  // opacity does; failing both, nothing happens.
  virtual void SetOpacity(eng::Object* obj, float alpha) {}
  // Sets the text of the object's UI text label; false when it has none.
  virtual bool SetText(eng::Object* obj, const std::string& text) { return false; }
  // The object's UI rectangle transform: anchored position (x, y, and z of the transform) and
  // world position. Nothing when the object has no rectangle transform.
  virtual std::optional<eng::Vec3> AnchoredPosition(eng::Object* obj) { return std::nullopt; }
  virtual bool SetAnchoredPosition(eng::Object* obj, const eng::Vec2& pos) { return false; }
  virtual std::optional<eng::Vec3> RectWorldPosition(eng::Object* obj) { return std::nullopt; }
  virtual bool SetRectWorldPosition(eng::Object* obj, const eng::Vec3& pos) { return false; }
  // A physics move of the object's rigid body; false when it has none.
  virtual bool MoveRigidBody(eng::Object* obj, const eng::Vec3& worldPos) { return false; }
  // Gives a sprite renderer a sprite of `texture`, with the rectangle of its current sprite and
  // a centred pivot. Skipped for a renderer that is gone.
  virtual void SwapSpriteTexture(eng::Component* spriteRenderer, const std::shared_ptr<eng::Texture>& texture) {}
  // 0 light, 1 medium, 2 heavy.
  virtual void HapticTap(int mode) {}

  // The installed host (a default one until Install is called); Install(nullptr) restores it.
  static EffectHost& Get();
  static void Install(EffectHost* host);
};

}  // namespace qp
