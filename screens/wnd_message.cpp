/*
 * Opens the screen first; a missing text reference just leaves the text unset.
 */
#include "screens/wnd_message.h"

#include "engine/ui/ui_text.h"
#include "screens/simple_loc_proc.h"

namespace qp {

void wndMessage::Show(const std::string& message) {
  Show(true);
  if (m_text) m_text->SetText(SimpleLocProc::Localize(message));
}

}  // namespace qp
