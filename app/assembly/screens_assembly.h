// The screens of the game scene, built in code on the engine UI: one canvas (1080 x 1920
// reference, portrait), the in-game HUD, the main menu, the result screens, the message box,
// the loading cover and the consent lock, with UIProc on the canvas holding them all. Each
// screen has its own builder. The app calls BuildScreens during scene assembly (everything is
// built inactive so that references can be wired first), lets other parts add their screens to
// the layers and set UIProc's hooks, then calls ActivateScreens once.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace eng {
class Settings;
}

namespace qp {

class UIProc;
class GameUI;
class WndMainMenu;
class WndGameOver;
class wndGameWin;
class wndMessage;
class wndLoading;

// Build settings the screens read (content/settings.json).
struct ScreensConfig {
  int debuggerTarget = 0;  // "debugger_gesture_target"
  std::string storeUrl;    // "store_page_url": the game's page in the app store
  std::string socialUrl;   // "social_page_url": the maker's social-media page
  static ScreensConfig FromSettings(const eng::Settings& settings);
};

struct Screens {
  eng::Object* canvas = nullptr;  // carries the Canvas and UIProc
  // Draw order from back to front; screens made elsewhere go into the matching layer.
  eng::Object* layerHud = nullptr;
  eng::Object* layerScreens = nullptr;  // main menu, result screens, shop, offers
  eng::Object* layerPopups = nullptr;   // message, rate-us, information
  eng::Object* layerCover = nullptr;    // loading cover, consent lock
  UIProc* ui = nullptr;
  GameUI* hud = nullptr;
  WndMainMenu* mainMenu = nullptr;
  WndGameOver* gameOver = nullptr;
  wndGameWin* gameWin = nullptr;
  wndMessage* message = nullptr;
  wndLoading* loading = nullptr;
  eng::Object* gdprLock = nullptr;
};

// Builds every screen under an inactive canvas and wires UIProc's references.
Screens BuildScreens(eng::Scene& scene, const ScreensConfig& config);
// Activates the canvas: UIProc starts (consent, main menu) and the HUD shows.
void ActivateScreens(const Screens& screens);

// Each screen's tree, under `layer` (used by BuildScreens; open for tests and tools).
GameUI* BuildHud(eng::Object* layer);
WndMainMenu* BuildMainMenu(eng::Object* layer, const ScreensConfig& config);
WndGameOver* BuildGameOver(eng::Object* layer);
wndGameWin* BuildGameWin(eng::Object* layer, const ScreensConfig& config);
wndMessage* BuildMessage(eng::Object* layer);
wndLoading* BuildLoading(eng::Object* layer);

}  // namespace qp
