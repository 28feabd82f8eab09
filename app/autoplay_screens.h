// The built-in player's hands on the screens: a few times a second it taps what a careful
// player taps between levels (no thanks and next on the win screen, no thanks and restart on the
// game-over screen, accept on the terms popup, no thanks on the skin offer and the rate-us window). It only taps
// buttons that are shown and clickable, through the same lookup as the harness's script clicks. Added with --autoplay.
// A full-screen ad card comes first: its close button once the card has stopped counting down.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace qp {

class AutoplayScreens : public eng::Component {
  ENG_COMPONENT(AutoplayScreens)
 public:
  using Clicker = std::function<bool(const std::string& target, const std::optional<nlohmann::json>& arg)>;
  struct Tap {
    std::string target;
    std::optional<nlohmann::json> arg;
  };

  Clicker m_click;
  // In order of preference; the first one shown and clickable is tapped.
  std::vector<Tap> m_taps = {
      {"UIProc.onClickNext", false},
      {"WndGameOver.onClickContinueCancel", std::nullopt},
      {"UIProc.onClickSmartRestart", std::nullopt},
      {"wndMessage.onClickOK", std::nullopt},
      {"wndSkinOffer.onClickClose", std::nullopt},
      {"WndRateUS.onClickClose", std::nullopt},
      {"GDPRWindowController.onClickAccept", std::nullopt},
      {"ConsentFormScreen.onClickConsent", std::nullopt},
  };
  float m_period = 0.4f;

  void Start() override;

 private:
  void TapFirst();
  // True when an ad card's close button is shown: tapped, or left while the card counts down.
  bool CloseAdCard();
};

}  // namespace qp
