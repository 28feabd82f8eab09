// One skin button of the shop: shows either the goal progress of a locked skin or whether an
// unlocked skin is the selected one. On every item made from the shop's item template; wndShop
// sets its state each time it fills a sheet or the selection changes.
#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {
class UIImage;
class UIText;
}  // namespace eng

namespace qp {

class ShopItem : public eng::Component {
  ENG_COMPONENT(ShopItem)
 public:
  eng::Ref<eng::Object> m_selected;      // the mark of the selected skin
  eng::Ref<eng::Object> m_notSelected;   // the mark of an unlocked, not selected skin
  eng::Ref<eng::Object> m_progress;      // the progress display of a locked skin
  eng::Ref<eng::UIImage> m_progressImg;  // its fill shows the progress
  eng::Ref<eng::UIText> m_txtPrice;      // its parent is the price display
  eng::Ref<eng::Object> m_tapped;        // optional: the frame of a locked skin whose goal is shown

  void SetProgress(float f);
  void SetSelected(bool sel);
  void SetPrice(int price);
  // The frame round a tapped locked skin, shown while the message line tells its goal.
  void SetTapped(bool on);

 private:
  void ShowPrice(bool show);
};

}  // namespace qp
