/*
 * Passes the information screen's buttons on to the consent manager, and shows the CMP button only
 * while the manager says it is needed.
 */
#include "consent/wnd_info.h"

#include "consent/user_consent_manager.h"
#include "screens/ui_proc.h"
#include "screens/wnd_message.h"

namespace qp {

void wndInfo::onShowWnd() {
  if (m_btnCMP) m_btnCMP->SetActive(UserConsentManager::Instance().NeedShowCMPButton());
}

void wndInfo::onClickGDPR() { UserConsentManager::Instance().ShowGdprFromSettings(); }

void wndInfo::onClickCMP() {
  // The answer may come frames later, so the callback reaches the window through a Ref.
  eng::Ref<wndInfo> self(this);
  UserConsentManager::Instance().ShowCMPFromSettings([self](bool res) {
    if (wndInfo* wnd = self.Get()) wnd->onShowOK(res);
  });
}

void wndInfo::onShowOK(bool res) {
  if (res) return;
  if (UIProc* ui = UIProc::Instance(); ui && ui->m_msg) ui->m_msg->Show("No internet connection!");
}

}  // namespace qp
