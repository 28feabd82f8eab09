/*
 * Keeps one list of the live selectables, so that a control can be found by its handler name
 * without walking the object tree. Constructors add to the list and the destructor removes from
 * it. Both handler lookups return only entries that pass IsShownAndClickable, the same test Click
 * makes before it runs OnClick. The toggle keeps its graphic's active state in step with its
 * value.
 */
#include "engine/ui/ui_selectable.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace eng {

namespace {
std::vector<UISelectable*>& Registry() {
  static std::vector<UISelectable*> all;
  return all;
}
}  // namespace

UISelectable::UISelectable() { Registry().push_back(this); }

// Written out because a copy must register itself too. The pressed state is left out, so a copy
// does not inherit a press in progress.
UISelectable::UISelectable(const UISelectable& other)
    : Component(other),
      m_interactable(other.m_interactable),
      m_normalColor(other.m_normalColor),
      m_pressedColor(other.m_pressedColor),
      m_disabledColor(other.m_disabledColor),
      m_handler(other.m_handler),
      m_handlerArg(other.m_handlerArg) {
  Registry().push_back(this);
}

UISelectable::~UISelectable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Color UISelectable::CurrentTint(bool groupInteractable) const {
  if (!m_interactable || !groupInteractable) return m_disabledColor;
  return m_pressed ? m_pressedColor : m_normalColor;
}

bool UISelectable::IsShownAndClickable() const {
  const Object* obj = GetObject();
  if (!obj || !IsActiveAndEnabled() || !m_interactable) return false;
  bool underCanvas = false;
  // Starts at the object itself, so its own group and canvas count. One blocking enabled group at
  // any level is enough to refuse, while one enabled canvas at any level is enough to accept.
  for (const Object* o = obj; o; o = o->Parent()) {
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->Enabled()) {
      if (g->Alpha() <= 0 || !g->Interactable() || !g->BlocksRaycasts()) return false;
    }
    if (auto* c = o->GetComponent<Canvas>(); c && c->Enabled()) underCanvas = true;
  }
  return underCanvas;
}

bool UISelectable::Click() {
  if (!IsShownAndClickable()) return false;
  OnClick();
  return true;
}

std::vector<UISelectable*> UISelectable::All() { return Registry(); }

UISelectable* UISelectable::FindByHandler(const std::string& name, const std::string& arg) {
  // Copy: a template instantiated by an earlier lookup's caller must not upset this walk.
  for (UISelectable* s : std::vector<UISelectable*>(Registry()))
    if (s->m_handler == name && (arg.empty() || s->m_handlerArg == arg) && s->IsShownAndClickable()) return s;
  return nullptr;
}

UIButton* UIButton::FindByHandler(const std::string& name, const std::string& arg) {
  // The first match in registration order wins, and an empty arg accepts any argument. Selectables
  // of other types are passed over even when their handler matches.
  for (UISelectable* s : All())
    if (auto* b = dynamic_cast<UIButton*>(s);
        b && b->Handler() == name && (arg.empty() || b->HandlerArg() == arg) && b->IsShownAndClickable())
      return b;
  return nullptr;
}

void UIToggle::SetIsOn(bool on, bool notify) {
  // The value is stored before the callback runs, so a callback that sets the same value again
  // returns here instead of recursing.
  if (on == m_isOn) return;
  m_isOn = on;
  ShowGraphic();
  if (notify && m_onValueChanged) m_onValueChanged(m_isOn);
}

void UIToggle::SetGraphic(Object* checkmark) {
  m_graphic = checkmark;
  ShowGraphic();
}

void UIToggle::ShowGraphic() {
  if (Object* g = m_graphic.Get()) g->SetActive(m_isOn);
}

}  // namespace eng
