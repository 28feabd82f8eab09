// The in-game head-up display: the top bar with the current and next level numbers and the
// progress bar between them, the score, the circular fire bar with its low-fire warning, and the
// images tinted with the level's ball colour. It only presents what Game and UIProc feed it,
// with two animations of its own (the top bar sliding out and in, the smoothed fire bar).
// One per scene, built by the screen assembly.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {
class UIImage;
class UIText;
}  // namespace eng

namespace qp {

class GameUI : public eng::Component {
  ENG_COMPONENT(GameUI)
 public:
  eng::Ref<eng::Object> m_top;
  eng::Ref<eng::Object> m_core;       // its direct children's images take SetColor's tint
  eng::Ref<eng::Object> m_coinsProc;  // the coin counter display; the HUD does not drive it
  eng::Ref<eng::UIText> m_txtNumL;
  eng::Ref<eng::UIText> m_txtNumR;
  eng::Ref<eng::UIImage> m_imgBar;
  eng::Ref<eng::UIText> m_txtScore;
  eng::Ref<eng::Object> m_objWarning;
  eng::Ref<eng::Object> m_circleBar;
  eng::Ref<eng::UIImage> m_imgCircleBar;
  // The fire charge the circular bar moves towards (0..1); Game writes it every frame.
  float m_targetCircleAmount = 0;

  // Where the top bar goes when hidden, in canvas units above its resting place.
  static constexpr float kTopHiddenY = 400;

  void OnEnable() override;
  void FixedUpdate() override;

  void UpdateUI(float progress, int scores);
  void HideScore();
  void HideTop(bool hide);
  void SetColor(const eng::Color& c);
  void SetScoreColor(const eng::Color& color, bool bold);
  void ShowFireBar(bool show, const eng::Color& color);
  void ShowWarningFire(bool show);
  void UpdateFireBar(float progress) { m_targetCircleAmount = progress; }
  void ShowCoins(bool show) {}

 private:
  bool m_enabledOnce = false;
};

}  // namespace qp
