// The coin counter of the user interface and its award animation: a burst of coins flies from
// where the coins came from to the counter, the counter's icon pulses and its number counts up
// to the new total with light taps. The stored total (Stats.coins) changes at once; the
// animation only shows it. One on the counter object, built by the skin screens' assembly;
// the shop's coins video is its only caller.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {
class UIText;
}

namespace qp {

class CoinFlyFx;
class GameUI;

class CoinsProc : public eng::Component {
  ENG_COMPONENT(CoinsProc)
 public:
  eng::Ref<GameUI> m_gameUI;
  eng::Ref<CoinFlyFx> m_coinsFX;
  eng::Ref<eng::Object> m_dummyCoin;  // where the coins fly to
  eng::Ref<eng::Object> m_coinImg;    // the icon that pulses
  eng::Ref<eng::Object> m_coins;      // the counter panel that ShowCoins slides
  eng::Ref<eng::UIText> m_txtCoins;

  static constexpr int kFlyingCoins = 40;
  static constexpr float kSpread = 300;

  // Awards addCoins coins, the coins springing out of world position pos.
  void StartCoinsFX(int addCoins, const eng::Vec3& pos, float delay, bool autoHideCounter);
  void ShowCoins(bool show);
  void UpdateCounter();
  void CounterBump();
  void _hideCounter();

  void Start() override;

 private:
  void SetLabel(int value);
  eng::Vec3 m_coinsPos{0};
};

}  // namespace qp
