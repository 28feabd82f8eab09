/*
 * Each opening rebuilds the continue offer and starts two delayed calls and the countdown, which
 * Update runs down; hiding withdraws the ad.
 */
#include "screens/wnd_game_over.h"

#include <string>

#include "ads/ads.h"
#include "base/stats.h"
#include "engine/core/time.h"
#include "engine/ui/ui_text.h"
#include "fx/effects.h"
#include "screens/simple_loc_proc.h"

namespace qp {

void WndGameOver::Show(bool canContinue, int scores) {
  Show(true);
  EffectProc::GetProc(m_txtScores->GetObject())
      ->AddEffect(std::make_unique<FxScore>(SimpleLocProc::Localize("SCORE: {0}"), 0, scores, 0.4f));
  m_txtBest->SetText(FxScore::Format(SimpleLocProc::Localize("BEST: {0}"), Stats::Instance().bestScores()));
  const bool offer = canContinue && ADs::HasRewardedVideo();
  m_restart->SetActive(!offer);
  m_continue->SetActive(offer);
  m_noThanks->SetActive(false);
  m_timeShow = kContinueSeconds;
  Invoke("ShowNoThanks", 1.4f, [this] { ShowNoThanks(); });
  Invoke("OneSec", 0.64f, [this] { OneSec(); });
}

void WndGameOver::DisableContinue() {
  m_timeShow = -1;
  m_restart->SetActive(true);
  m_continue->SetActive(false);
}

void WndGameOver::ShowNoThanks() { m_noThanks->SetActive(true); }

void WndGameOver::OneSec() { ADs::ShowMREC(); }

void WndGameOver::onHideWnd() {
  // Without this, a screen closed within 0.64 s would still bring up the MREC ad afterwards.
  CancelInvoke("OneSec");
  ADs::HideMREC();
}

void WndGameOver::Update() {
  if (m_timeShow <= 0) return;
  m_txtTimer->SetText(std::to_string(int(m_timeShow)));
  m_timeShow -= eng::Time::DeltaTime();
  // Stopping below 1 means the timer never shows 0: from 6.5 it reads 6 down to 1 and ends after
  // about 5.5 s.
  if (m_timeShow < 1) {
    m_timeShow = -1;
    DisableContinue();
  }
}

}  // namespace qp
