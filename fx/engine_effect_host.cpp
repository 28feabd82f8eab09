/*
 * Carries out effect requests on an object by looking up the engine component that can honour each
 * one at the time of the call. Nothing is cached between calls, so a component added or removed
 * while an effect runs counts from its next step. For text and rectangles, false or nullopt means
 * the object lacks the component and nothing was changed.
 */
#include "fx/engine_effect_host.h"

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace qp {

void EngineEffectHost::SetOpacity(eng::Object* obj, float alpha) {
  // An image takes precedence over a group on the same object, whose alpha is then left alone. An
  // object with neither ignores the call.
  if (auto* image = obj->GetComponent<eng::UIImage>()) {
    eng::Color c = image->GetColor();
    c.a = alpha;
    image->SetColor(c);
  } else if (auto* group = obj->GetComponent<eng::CanvasGroup>()) {
    group->SetAlpha(alpha);
  }
}

bool EngineEffectHost::SetText(eng::Object* obj, const std::string& text) {
  auto* label = obj->GetComponent<eng::UIText>();
  if (!label) return false;
  label->SetText(text);
  return true;
}

std::optional<eng::Vec3> EngineEffectHost::AnchoredPosition(eng::Object* obj) {
  auto* rect = obj->GetComponent<eng::RectTransform>();
  if (!rect) return std::nullopt;
  const eng::Vec2 p = rect->AnchoredPosition();
  // The anchored position has only x and y, so z is filled in from the local transform.
  // SetAnchoredPosition does not write it back.
  return eng::Vec3(p.x, p.y, obj->GetTransform().LocalPosition().z);
}

bool EngineEffectHost::SetAnchoredPosition(eng::Object* obj, const eng::Vec2& pos) {
  auto* rect = obj->GetComponent<eng::RectTransform>();
  if (!rect) return false;
  rect->SetAnchoredPosition(pos);
  return true;
}

// A rectangle's world position is its object's transform position: the anchored position
// lives in that transform.
std::optional<eng::Vec3> EngineEffectHost::RectWorldPosition(eng::Object* obj) {
  if (!obj->GetComponent<eng::RectTransform>()) return std::nullopt;
  return obj->GetTransform().Position();
}

bool EngineEffectHost::SetRectWorldPosition(eng::Object* obj, const eng::Vec3& pos) {
  if (!obj->GetComponent<eng::RectTransform>()) return false;
  obj->GetTransform().SetPosition(pos);
  return true;
}

bool EngineEffectHost::MoveRigidBody(eng::Object* obj, const eng::Vec3& worldPos) {
  // The first test is needed because calling an empty std::function throws. False means no mover
  // is set or the mover declined.
  return m_rigidMover && m_rigidMover(obj, worldPos);
}

void EngineEffectHost::SwapSpriteTexture(eng::Component* spriteRenderer, const std::shared_ptr<eng::Texture>& texture) {
  if (auto* image = dynamic_cast<eng::UIImage*>(spriteRenderer))
    image->SetTexture(texture);  // the engine image keeps no readable uv rectangle yet: whole texture
}

void EngineEffectHost::HapticTap(int mode) {
  if (m_haptic) m_haptic(mode);
}

}  // namespace qp
