// Widgets a press acts on: UIButton (onClick) and UIToggle (isOn, onValueChanged). A selectable
// tints the graphic on its object with its state colour (normal, pressed, disabled) and carries
// the name of the handler it is bound to ("WndGameOver.onClickContinueCancel", with an optional
// argument) so the harness can find a shown, clickable one and press it. Every live selectable
// is in one registry; UISystem delivers real presses.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class UISelectable : public Component {
 public:
  ~UISelectable() override;

  bool Interactable() const { return m_interactable; }
  void SetInteractable(bool on) { m_interactable = on; }
  // The tint colours: the graphic's colour is multiplied by the one of the current state.
  Color NormalColor() const { return m_normalColor; }
  void SetNormalColor(Color c) { m_normalColor = c; }
  Color PressedColor() const { return m_pressedColor; }
  void SetPressedColor(Color c) { m_pressedColor = c; }
  Color DisabledColor() const { return m_disabledColor; }
  void SetDisabledColor(Color c) { m_disabledColor = c; }
  Color CurrentTint(bool groupInteractable) const;
  bool Pressed() const { return m_pressed; }
  void SetPressed(bool pressed) { m_pressed = pressed; }

  const std::string& Handler() const { return m_handler; }
  const std::string& HandlerArg() const { return m_handlerArg; }
  void SetHandler(std::string name, std::string arg = "") {
    m_handler = std::move(name);
    m_handlerArg = std::move(arg);
  }

  // Shown (active in the hierarchy, under an active canvas, no group above at alpha 0) and
  // clickable (interactable, with every group above interactable and blocking).
  bool IsShownAndClickable() const;
  // Acts as a completed press would; false (and nothing happens) when not shown and clickable.
  bool Click();

  // The shown and clickable selectable bound to that handler (and argument, when one is given),
  // or null.
  static UISelectable* FindByHandler(const std::string& name, const std::string& arg = "");
  static std::vector<UISelectable*> All();

 protected:
  UISelectable();
  UISelectable(const UISelectable& other);
  virtual void OnClick() = 0;

 private:
  bool m_interactable = true;
  bool m_pressed = false;
  Color m_normalColor = Color::White();
  Color m_pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color m_disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  std::string m_handler, m_handlerArg;
};

class UIButton : public UISelectable {
  ENG_COMPONENT(UIButton)
 public:
  UIButton() = default;
  explicit UIButton(std::function<void()> onClick, std::string handler = "") : m_onClick(std::move(onClick)) {
    SetHandler(std::move(handler));
  }
  void SetOnClick(std::function<void()> f) { m_onClick = std::move(f); }
  static UIButton* FindByHandler(const std::string& name, const std::string& arg = "");

 protected:
  void OnClick() override {
    if (m_onClick) m_onClick();
  }

 private:
  std::function<void()> m_onClick;
};

class Object;

class UIToggle : public UISelectable {
  ENG_COMPONENT(UIToggle)
 public:
  bool IsOn() const { return m_isOn; }
  // Notifies onValueChanged when the value changes (and notify is true).
  void SetIsOn(bool on, bool notify = true);
  void SetOnValueChanged(std::function<void(bool)> f) { m_onValueChanged = std::move(f); }
  // An object (a check mark) shown while the toggle is on.
  void SetGraphic(Object* checkmark);

 protected:
  void OnClick() override { SetIsOn(!m_isOn); }

 private:
  void ShowGraphic();
  bool m_isOn = false;
  std::function<void(bool)> m_onValueChanged;
  Ref<Object> m_graphic;
};

}  // namespace eng
