// A one-line message with an OK button. Callers pass a localization key; the screen shows its
// translation for the device language. Opened through UIProc.ShowMessage or by other screens
// (the information screen's "No internet connection!").
#pragma once
#include <string>

#include "engine/core/ref.h"
#include "screens/window.h"

namespace eng {
class UIText;
}

namespace qp {

class wndMessage : public Window {
  ENG_COMPONENT(wndMessage)
 public:
  eng::Ref<eng::UIText> m_text;

  using Window::Show;
  void Show(const std::string& message);
  // A string literal would otherwise pick Show(bool).
  void Show(const char* message) { Show(std::string(message)); }
  void onClickOK() { Show(false); }
};

}  // namespace qp
