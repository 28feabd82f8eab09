/*
 * Turns member spellings into button names, chains calls onto handlers, and attaches name,
 * argument and call to new or existing buttons.
 */
#include "widgets/handler.h"

#include "engine/core/object.h"
#include "engine/ui/ui_selectable.h"

namespace qp::widgets {

Handler Handler::Then(std::function<void()> next) && {
  Handler h{std::move(name), std::move(arg), nullptr};
  h.call = [first = std::move(call), next = std::move(next)] {
    // Empty when the handler came from NamedHandler; calling it would throw.
    if (first) first();
    next();
  };
  return h;
}

std::string HandlerName(std::string_view member) {
  std::string text;
  for (char c : member)
    if (c != ' ') text += c;
  const size_t method = text.rfind("::");
  if (method == std::string::npos) return text;
  const size_t scope = method == 0 ? std::string::npos : text.rfind("::", method - 1);
  // In "qp::WndMainMenu::onClickShop" method is 15 and scope 2, so the class starts at 4.
  const size_t cls = scope == std::string::npos ? 0 : scope + 2;
  return text.substr(cls, method - cls) + "." + text.substr(method + 2);
}

eng::UIButton* AddButton(eng::Object* obj, Handler on) {
  // The name is copied, not moved, because SetHandler still needs it.
  auto* button = obj->AddComponent<eng::UIButton>(std::move(on.call), on.name);
  button->SetHandler(on.name, on.arg);
  return button;
}

void Bind(eng::UIButton* button, Handler on) {
  button->SetOnClick(std::move(on.call));
  button->SetHandler(std::move(on.name), std::move(on.arg));
}

}  // namespace qp::widgets
