// What the house ads look like: the full-screen promo card for Quarry Pop (countdown, close
// button; the rewarded card adds a progress bar and says when the reward is earned), the banner
// strip at the bottom (or top), the centred medium rectangle and the debugging screen, built
// from the screens' widgets (widgets/) under one canvas drawn above the game's screens.
// HouseAdsService owns one, builds it under its own object and tells it what to show every
// frame; it decides nothing itself.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ads/mediation_service.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
class Canvas;
class RectTransform;
class UIButton;
class UIImage;
class UIText;
}  // namespace eng

namespace qp {

class HouseAdCards {
 public:
  static constexpr int kSortOrder = 1000;  // above every screen of the game
  // The banner and medium rectangle are laid out at these sizes (canvas units) and scaled.
  static constexpr float kBannerDesignHeight = 131;
  static constexpr eng::Vec2 kMRecDesignSize{788, 656};

  // Buttons call these; their handler names are "HouseAds.onClickClose" and
  // "HouseAds.onClickCloseDebugger".
  void Build(eng::Object* owner, std::function<void()> onClose, std::function<void()> onCloseDebugger);
  // The cards speak the player's language once the screens' dictionary exists: every text on
  // them but the game's name, the countdown and the close mark is a key of the translation
  // lists. Until a translator is set (and without one) they show the keys, which are English.
  using Translator = std::function<std::string(const std::string& key)>;
  void SetTranslator(Translator translate);

  // The full-screen card of an interstitial or a rewarded video.
  void ShowFullScreen(AdFormat format);
  // secondsLeft: the countdown figure; progress 0..1 of the watch; closable: the close button
  // acts; rewardEarned: the rewarded card says so.
  void UpdateFullScreen(float secondsLeft, float progress, bool closable, bool rewardEarned);
  void HideFullScreen();

  // Banner strip of that height in screen pixels; mrec card of that size in pixels.
  void ShowBanner(bool top, float heightPx, eng::Color background);
  void HideBanner();
  void ShowMRec(eng::Vec2 sizePx);
  void HideMRec();

  void ShowDebugger(const std::string& text);
  void HideDebugger();

  bool FullScreenShown() const;
  bool BannerShown() const;
  bool MRecShown() const;
  // Screen pixels the canvas covers (zero before Build): the placements' sizes follow it.
  eng::Vec2 ScreenSize() const;
  // The canvas's scale and safe-area width at its last layout: the banner's and medium
  // rectangle's sizes follow them too (a rotation, a notch, the banner's own room).
  eng::Vec2 CanvasFit() const;

 private:
  // One builder per card, under the canvas's object.
  void BuildBanner(eng::Object* root);
  void BuildMRec(eng::Object* root);
  void BuildFullScreen(eng::Object* root, std::function<void()> onClose);
  void BuildDebugger(eng::Object* root, std::function<void()> onCloseDebugger);
  float PixelsToUnits(float px) const;
  void LayOutCanvas();
  // A label whose text is a key: translated now and whenever the translator changes.
  eng::UIText* Keyed(eng::UIText* label);
  void SetKeyedText(eng::UIText* label, const std::string& key);
  std::string Localize(const std::string& key) const;

  eng::Ref<eng::Canvas> m_canvas;
  eng::Ref<eng::Object> m_fullScreen, m_rewardBar, m_countdown, m_adTag;
  eng::Ref<eng::UIText> m_countdownText, m_subtitle;
  eng::Ref<eng::UIImage> m_rewardFill;
  eng::Ref<eng::UIButton> m_close;
  eng::Ref<eng::Object> m_banner, m_mrec, m_debugger;
  eng::Ref<eng::UIImage> m_bannerBackground;
  eng::Ref<eng::UIText> m_debuggerText;
  AdFormat m_format = AdFormat::Interstitial;
  Translator m_translate;
  struct KeyedText {
    eng::Ref<eng::UIText> label;
    std::string key;
  };
  std::vector<KeyedText> m_keyed;
};

}  // namespace qp
