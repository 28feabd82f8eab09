#include "app/harness_click.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"

namespace qp {

bool ClickByHandler(const std::string& target, const std::optional<nlohmann::json>& arg) {
  std::string argText;
  if (arg) {
    if (arg->is_boolean())
      argText = arg->get<bool>() ? "true" : "false";
    else if (arg->is_number_integer())
      argText = std::to_string(arg->get<long long>());
    else if (arg->is_string())
      argText = arg->get<std::string>();
    else
      return false;
  }
  eng::UISelectable* s = eng::UISelectable::FindByHandler(target, argText);
  if (!s) return false;
  // A person can only tap what is on top: a card or popup over the button takes the touch.
  if (eng::UISystem* ui = eng::UISystem::Instance())
    if (auto* rect = s->GetObject()->GetComponent<eng::RectTransform>()) {
      // Laid out now: a run that draws no frames (a `draw` false) has not laid out since the
      // screen opened.
      ui->UpdateLayout();
      if (ui->HitTest(rect->ScreenRect().Center()).selectable != s) return false;
    }
  return s->Click();
}

}  // namespace qp
