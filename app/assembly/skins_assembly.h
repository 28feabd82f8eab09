// The skin screens of the game scene, built in code on the engine UI for the 1080 x 1920
// reference canvas: the shop (header with the coin counter, sheet tabs and arrows, a 3 x 4 grid
// of skin items, message line, random button), the skin offer and the rate-us window, plus the
// native review bridge. The app builds them into the screens' layers during scene assembly,
// before the canvas is activated, and hands them to UIProc with WireSkinScreens.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace qp {

class CameraProc;
class CoinsProc;
class GameUI;
class NativeRateInApp;
class UIProc;
class WndRateUS;
class wndShop;
class wndSkinOffer;

struct SkinScreens {
  wndShop* shop = nullptr;
  wndSkinOffer* offer = nullptr;
  WndRateUS* rateUs = nullptr;
  NativeRateInApp* nativeRate = nullptr;
  CoinsProc* coins = nullptr;  // the shop's coin counter
};

// Each screen's tree, hidden, under `layer`.
wndShop* BuildShop(eng::Object* layer);
wndSkinOffer* BuildSkinOffer(eng::Object* layer);
WndRateUS* BuildRateUs(eng::Object* layer, const std::string& storeUrl);

// The shop and the offer go into `screens`, the rate-us window into `popups`.
SkinScreens BuildSkinScreens(eng::Object* screens, eng::Object* popups, const std::string& storeUrl);
// Gives UIProc its three screens and the answers it asks of them (rate-us, offer, shop count,
// native review); the shop gets the camera rig and the coin counter the HUD.
void WireSkinScreens(const SkinScreens& skins, UIProc& ui, CameraProc* camera, GameUI* hud);

}  // namespace qp
