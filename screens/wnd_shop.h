// The skin shop: the ball skins in sheets of 12, each item showing its goal progress or whether
// it is the selected skin, a message line, sheet tabs and arrows, and the random pick paid by a
// rewarded video. Opened by UIProc.onClickShop; shown and hidden once at start-up so the sheet
// is built and the goal unlocks are counted before the player sees anything. The static unlock
// operations serve the main menu's badge, the gift box and the skin offer too.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace eng {
class UIText;
}

namespace qp {

class CameraProc;
class CoinsProc;
class GameUI;
class ShopItem;

class wndShop : public Window {
  ENG_COMPONENT(wndShop)
 public:
  static constexpr int c_sheetSize = 12;
  static constexpr int kLastSheet = 2;  // the arrows reach sheets 0, 1 and 2

  eng::Ref<CameraProc> m_camProc;
  eng::Ref<GameUI> m_gameUI;            // the HUD, whose top bar the opening slid out; closing brings it back
  eng::Ref<eng::Object> m_coreWnd;      // the panel that slides in
  eng::Ref<eng::Object> m_prefBtnSkin;  // item template: a button with a ShopItem
  eng::Ref<eng::Object> m_grSkins;      // holds the items of the current sheet
  eng::Ref<eng::Object> m_btnRandom;
  eng::Ref<eng::Object> m_btnMoreCoins;
  eng::Ref<eng::Object> m_sheetButtons;  // its direct children are the tabs, tab j for sheet j
  eng::Ref<CoinsProc> m_coinsProc;
  float m_objScale = 1;
  eng::Ref<eng::UIText> m_txtMessage;
  // Where the items go: position i of a sheet sits in column i % m_gridColumns, row
  // i / m_gridColumns, m_cellStep apart, the first cell at m_firstCell (canvas units).
  int m_gridColumns = 3;
  eng::Vec2 m_firstCell{0};
  eng::Vec2 m_cellStep{300, -300};

  // Unlock state of skin g: 1 when unlocked outside the goals, else its goal progress.
  static float GetItemProgress(int g);
  static int GetItemPrice(int g) { return 0; }
  static void UnlockItem(int g);
  static bool HasLockedItems(int sheet);
  static bool HasLockedItems(int sheet, std::vector<int>& freeItems);
  // Unlocked skins of the sheet; newly reached goal unlocks are reported once.
  static int CheckAvailableItems() { return CheckAvailableItems(0); }
  static int CheckAvailableItems(int sheet);
  // A position in items: the first of the fixed order that is present, else at random.
  static int GetRandomItem(const std::vector<int>& items);

  void onClickSheet(int indx);
  void onClickLeft(bool left);
  void onClickItem(int g);
  // Frames the item of skin g on the sheet (-1: none) while its goal is in the message line.
  void MarkTapped(int g);
  void onClickRandom();
  void onClickMoreCoins();
  void onClickClose() { Show(false); }

  void FillSkins(int sheet);
  void TabsOnOff(int sheet);
  void ChangeSelectUpdate(int ind, bool forceSel);
  void RandomButtonUpdate(int sheet);
  void RandomProc();
  void WriteMessage(const std::string& text, float clearAfter);
  void ClearMessage();
  void ClearGroup(eng::Object* group);
  void ShowAnim(bool show);

  void onShowWnd() override;
  void onHideWnd() override;
  void Awake() override;

  int CurrentSheet() const { return m_currSheet; }
  // The items of the sheet on show, in position order.
  std::vector<ShopItem*> Items() const;

 private:
  // A rewarded video paying `reward`; "PLEASE WAIT!" when none starts.
  void ShowVideo(void (wndShop::*reward)(int value));
  void randomReward(int value);
  void coinsReward(int value);

  int m_currSheet = 0;
};

}  // namespace qp
