// The game's own rating prompt: one to five stars and a confirm button that stays unclickable
// until a star is chosen; five stars open the game's store page. Opens at most once per
// installation ("rateus_is_showed"): UIProc.ShowRateUS asks CanShow first, unforced between
// levels from the remote level "inapp_rate_level_android" on, forced from the main menu.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace qp {

class WndRateUS : public Window {
  ENG_COMPONENT(WndRateUS)
 public:
  eng::Ref<eng::Object> m_stars;      // its direct children are the star images, in order
  eng::Ref<eng::Object> m_btnRateUs;  // the confirm button
  std::string m_storeUrl;             // the game's store page (a build setting)

  static constexpr const char* kShownKey = "rateus_is_showed";
  static constexpr const char* kLevelKey = "inapp_rate_level_android";
  static constexpr int kDefaultLevel = 99;
  static constexpr float kDimStarAlpha = 0.36f;

  static bool CanShow(bool force);
  void EnableStars(int num);
  void onClickRate(int num);
  void onClickRateUS();
  void onClickClose();
  void CloseMe() { Hide(); }

  void onShowWnd() override;

  int StarsRate() const { return m_starsRate; }

 private:
  void SetConfirmClickable(bool on);
  int m_starsRate = 0;
};

// The platform's native in-app review. This platform has none: both operations answer false
// and do nothing. A scene component so a platform that has one can replace its body.
class NativeRateInApp : public eng::Component {
  ENG_COMPONENT(NativeRateInApp)
 public:
  static bool CanRateInApp() { return false; }
  static bool ShowRate() { return false; }
};

}  // namespace qp
