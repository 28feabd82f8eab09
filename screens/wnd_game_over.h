// The game-over screen: counts the run's score up, shows the best score, and for a few seconds
// offers a continue paid by a rewarded video (with a countdown and a decline button) before it
// falls back to the restart button. UIProc opens it on a crash and handles its continue and
// restart buttons; the screen handles the decline itself.
#pragma once
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace eng {
class UIText;
}

namespace qp {

class WndGameOver : public Window {
  ENG_COMPONENT(WndGameOver)
 public:
  eng::Ref<eng::Object> m_restart;
  eng::Ref<eng::Object> m_continue;
  eng::Ref<eng::Object> m_noThanks;
  eng::Ref<eng::UIText> m_txtTimer;
  eng::Ref<eng::UIText> m_txtScores;
  eng::Ref<eng::UIText> m_txtBest;

  static constexpr float kContinueSeconds = 6.5f;

  using Window::Show;
  void Show(bool canContinue, int scores);
  void DisableContinue();
  void ShowNoThanks();
  void OneSec();
  void onClickContinueCancel() { DisableContinue(); }
  void onHideWnd() override;
  void Update() override;

  // Seconds left on the continue countdown; -1 when none runs.
  float TimeShow() const { return m_timeShow; }

 private:
  float m_timeShow = -1;
};

}  // namespace qp
