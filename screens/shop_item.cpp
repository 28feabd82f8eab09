/*
 * Each state setter shows one of the progress display, the selected mark and the unselected mark
 * and hides the other two; unset references are skipped.
 */
#include "screens/shop_item.h"

#include <string>

#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace qp {
namespace {
void SetShown(const eng::Ref<eng::Object>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}
}  // namespace

void ShopItem::ShowPrice(bool show) {
  if (m_txtPrice)
    if (eng::Object* display = m_txtPrice->GetObject()->Parent()) display->SetActive(show);
}

void ShopItem::SetProgress(float f) {
  SetShown(m_progress, true);
  SetShown(m_selected, false);
  SetShown(m_notSelected, false);
  if (m_progressImg) m_progressImg->SetFillAmount(f);
  ShowPrice(false);
}

void ShopItem::SetSelected(bool sel) {
  SetShown(m_progress, false);
  SetShown(m_selected, sel);
  SetShown(m_notSelected, !sel);
  if (sel) ShowPrice(false);
}

void ShopItem::SetPrice(int price) {
  // Has to come first: SetProgress hides the price display, which the next call shows again, here
  // over an empty progress fill.
  SetProgress(0);
  ShowPrice(true);
  if (m_txtPrice) m_txtPrice->SetText(std::to_string(price));
}

void ShopItem::SetTapped(bool on) { SetShown(m_tapped, on); }

}  // namespace qp
