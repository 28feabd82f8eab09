/*
 * Builds each screen as a tree of anchored nodes and returns its controller with the references it
 * needs already filled in. BuildScreens stacks the trees in four layers under an inactive canvas,
 * adds UIProc once they exist and gives it pointers to them. A button calls either its own window
 * or UIProc; the latter is named through the function Ui, because UIProc does not exist yet while
 * the buttons are being made. ActivateScreens then sets the whole tree going.
 */
#include "app/assembly/screens_assembly.h"

#include "ads/banner_cover.h"
#include "app/assembly/ui_widgets.h"
#include "engine/services/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "screens/centre_clearance.h"
#include "screens/fraction_proc.h"
#include "screens/game_ui.h"
#include "screens/gift_ui.h"
#include "screens/ui_proc.h"
#include "screens/wnd_game_over.h"
#include "screens/wnd_game_win.h"
#include "screens/wnd_loading.h"
#include "screens/wnd_main_menu.h"
#include "screens/wnd_message.h"

namespace qp {

using eng::Color;
using eng::Vec2;
using namespace widgets;

namespace {

// Dereferences the instance without a test, so it may be called only once UIProc exists: from a
// press handler, not while a screen is being built.
UIProc& Ui() { return *UIProc::Instance(); }

// The game's name as the main menu and the loading cover show it.
void Logo(eng::Object* parent, Vec2 pos) {
  // Both words hang from the top edge of a 400-unit box. QUARRY takes 0 to 190 and POP 165 to 395,
  // so their boxes overlap by 25 units to bring the lines close together. The name is not marked
  // Localized and stays the same in each language.
  eng::Object* logo = Node(parent, "Logo", Place::At(kTop, pos, {1000, 400}, {0.5f, 1}));
  Label(logo, "Quarry", Place::At(kTop, {0, 0}, {1000, 190}, {0.5f, 1}), "QUARRY", Title(170));
  Label(logo, "Pop", Place::At(kTop, {0, -165}, {1000, 230}, {0.5f, 1}), "POP", Title(220, palette::kGold));
}

// A switch: a green track with the knob on the right while the setting plays, and over it a
// grey track with the knob on the left shown while the toggle is on (muted).
eng::UIToggle* MuteSwitch(eng::Object* row, Handler on) {
  // The muted look is a second full-size track made after the green one, so it covers it
  // completely when the toggle shows it. The corner radius of 42 is half the height of 84, which
  // gives round ends, and a knob of 68 placed 8 from the side leaves 8 above and below as well.
  eng::Object* sw = Node(row, "Switch", Place::At({1, 0.5f}, {-36, 0}, {168, 84}, {1, 0.5f}));
  Panel(sw, "Track", Place::Fill(), palette::kGreen, 42);
  Disc(sw, "Knob", Place::At({1, 0.5f}, {-8, 0}, {68, 68}, {1, 0.5f}), Color::White());
  eng::Object* muted = Node(sw, "Muted", Place::Fill());
  Panel(muted, "Track", Place::Fill(), palette::kMuted, 42);
  Disc(muted, "Knob", Place::At(kLeft, {8, 0}, {68, 68}, {0, 0.5f}), Color::White());
  auto* toggle = sw->AddComponent<eng::UIToggle>();
  toggle->SetHandler(on.name, on.arg);
  toggle->SetGraphic(muted);
  // The toggle's new value is dropped, so the handler has to find out the state for itself. Only
  // the call is moved out of the handler; its name and argument were passed on before.
  toggle->SetOnValueChanged([f = std::move(on.call)](bool) { f(); });
  return toggle;
}

// Across the 660 units the icon takes 36 to 116 and the label 124 to 424. The switch added by the
// caller starts at 660 - 36 - 168 = 456, so a longer label has 32 units to spare before it runs
// under the switch.
eng::Object* SettingsRow(eng::Object* panel, const char* name, float y, const std::string& icon,
                         const std::string& text) {
  eng::Object* row = Node(panel, name, Place::At(kTop, {0, y}, {660, 110}, {0.5f, 1}));
  LabelStyle iconStyle = Body(60, palette::kBlue);
  // The icon is a glyph from the Symbols font and is not marked Localized, unlike the label beside
  // it.
  iconStyle.font = "Symbols";
  iconStyle.bold = false;
  Label(row, "Icon", Place::At(kLeft, {36, 0}, {80, 90}, {0, 0.5f}), icon, iconStyle);
  LabelStyle label = Body(50);
  label.align = eng::TextAlign::Left;
  Localized(Label(row, "Label", Place::At(kLeft, {124, 0}, {300, 90}, {0, 0.5f}), text, label));
  return row;
}

// A cog drawn from shapes: eight rounded teeth around a thick ring.
void GearIcon(eng::Object* parent, float size, Color color) {
  eng::Object* icon = Node(parent, "Gear", Place::Center({0, 0}, {size, size}));
  for (int i = 0; i < 8; ++i) {
    // Each arm is an invisible square of the full icon size. Turning it about its centre carries
    // the tooth at its top edge around the circle, so the fourth arm (i = 3) puts its tooth at 135
    // degrees.
    eng::Object* arm = Node(icon, "Arm", Place::Center({0, 0}, {size, size}));
    arm->GetTransform().SetLocalRotation(eng::Quat(eng::Vec3(0, 0, glm::radians(45.0f * i))));
    Panel(arm, "Tooth", Place::At(kTop, {0, 0}, {size * 0.22f, size * 0.3f}, {0.5f, 1}), color, size * 0.05f);
  }
  // The ring is drawn last and covers the inner part of the teeth. At size 84 its outer radius is
  // about 33 while the teeth reach 42, so about 9 units of each tooth stick out.
  Ring(icon, "Ring", Place::Center({0, 0}, {size * 0.78f, size * 0.78f}), color, 0.55f);
}

}  // namespace

// A key missing from the settings gives 0 or an empty string, the same values as a default-made
// config.
ScreensConfig ScreensConfig::FromSettings(const eng::Settings& settings) {
  ScreensConfig c;
  c.debuggerTarget = settings.GetInt("debugger_gesture_target", 0);
  c.storeUrl = settings.GetString("store_page_url", "");
  c.socialUrl = settings.GetString("social_page_url", "");
  return c;
}

GameUI* BuildHud(eng::Object* layer) {
  eng::Object* root = Node(layer, "GameUI", Place::Fill());
  RectOf(root)->SetFrame(eng::AnchorFrame::Content);
  auto* hud = root->AddComponent<GameUI>();
  root->AddComponent<FractionProc>();
  root->AddComponent<GiftUI>();

  // The top bar rests at anchored (0, 0) under the top edge; HideTop moves it 400 units up.
  eng::Object* top = Node(root, "Top", Place::At(kTop, {0, 0}, {1080, 400}, {0.5f, 1}));
  hud->m_top = top;
  // One height shared by the track, the bar, the level discs and their rings, which keeps them on
  // one line. The bar of 628 x 46 leaves a border of 6 units at the sides and 7 above and below
  // inside the track of 640 x 60.
  const float barY = -150;
  Panel(top, "Track", Place::At(kTop, {0, barY}, {640, 60}), Color(1, 1, 1, 0.4f), -1);
  // Core fills Top, so positions mean the same in both. It holds the bar and the level discs; the
  // track, the rings and the score hang on Top and stay when only Core is hidden.
  eng::Object* core = Node(top, "Core", Place::Fill());
  hud->m_core = core;
  // The discs reach inwards to 380 - 70 = 310, while the track ends at 320, so they cover its ends
  // by 10 units. Changing the size or place of one calls for a look at the other.
  auto* discL = Disc(core, "LevelL", Place::At(kTop, {-380, barY}, {140, 140}), palette::kPink);
  auto* discR = Disc(core, "LevelR", Place::At(kTop, {380, barY}, {140, 140}), palette::kPink);
  auto* bar = Panel(core, "Bar", Place::At(kTop, {0, barY}, {628, 46}), palette::kPink, -1);
  bar->SetFillMethod(eng::UIFillMethod::Horizontal);
  bar->SetFillAmount(0);
  hud->m_imgBar = bar;
  Ring(top, "RingL", Place::At(kTop, {-380, barY}, {148, 148}), Color::White(), 0.12f);
  Ring(top, "RingR", Place::At(kTop, {380, barY}, {148, 148}), Color::White(), 0.12f);
  hud->m_txtNumL = Label(discL->GetObject(), "Num", Place::Fill(14), "1", Title(64));
  hud->m_txtNumR = Label(discR->GetObject(), "Num", Place::Fill(14), "2", Title(64));
  hud->m_txtScore = Label(top, "Score", Place::At(kTop, {0, -300}, {700, 150}), "0", Title(130));

  // The fire charge: a ring on the left edge that fills clockwise, and a warning badge.
  eng::Object* fire = Node(root, "FireBar", Place::At(kLeft, {130, 160}, {180, 180}));
  Ring(fire, "Back", Place::Fill(), Color(1, 1, 1, 0.3f), 0.34f);
  // Same place and thickness as the ring behind it, so the charge covers that ring exactly as it
  // grows from empty.
  auto* fill = Ring(fire, "Fill", Place::Fill(), Color::White(), 0.34f);
  fill->SetFillMethod(eng::UIFillMethod::Radial360);
  fill->SetFillAmount(0);
  Disc(fire, "Dot", Place::Center({0, 0}, {56, 56}), Color(1, 1, 1, 0.8f));
  hud->m_circleBar = fire;
  hud->m_imgCircleBar = fill;
  // Sits 80 units right of and above the centre of the fire ring, but is a child of the root:
  // hiding the fire bar does not hide the warning. It starts switched off.
  auto* warning = Disc(root, "Warning", Place::At(kLeft, {210, 240}, {84, 84}), palette::kPink);
  Label(warning->GetObject(), "Mark", Place::Fill(), "!", Title(64));
  warning->GetObject()->SetActive(false);
  hud->m_objWarning = warning->GetObject();
  return hud;
}

WndMainMenu* BuildMainMenu(eng::Object* layer, const ScreensConfig& config) {
  auto* menu = ScreenRoot<WndMainMenu>(layer, "WndMainMenu");
  eng::Object* root = menu->GetObject();
  menu->m_debuggerTarget = config.debuggerTarget;
  menu->m_storeUrl = config.storeUrl;

  Logo(root, {0, -440});
  // Starts 10 units below the logo, whose box ends at 440 + 400 = 840. It is hidden here, and the
  // menu gets the object to show it when needed.
  auto* notice = Label(root, "SaveNotice", Place::At(kTop, {0, -850}, {960, 80}, {0.5f, 1}),
                       "Progress can't be saved right now", Title(46, palette::kGold));
  Localized(notice);
  notice->GetObject()->SetActive(false);
  menu->m_saveNotice = notice->GetObject();
  Localized(Label(root, "Hint", Place::At(kBottom, {0, 560}, {960, 110}), "HOLD TO SMASH", Title(68)));

  // One press runs two handlers in order: the menu's own first, then UIProc's, which is looked up
  // at the time of the press.
  auto* shop = PillButton(root, "BtnShop", Place::At(kBottom, {0, 300}, {500, 170}),
                          QP_HANDLER(WndMainMenu::onClickShop, menu).Then([] { Ui().onClickShop(); }), "SKINS",
                          Pill(palette::kBlue, palette::kBlueBase, 76));
  menu->m_btnShop = shop->GetObject();
  auto* badge = Disc(FaceOf(shop), "Badge", Place::At({1, 1}, {-6, -6}, {84, 84}), palette::kPink);
  Label(badge->GetObject(), "Mark", Place::Fill(), "!", Title(60));
  badge->GetObject()->SetActive(false);
  // Despite its name, this field holds the "!" badge and not the picture of the button. The badge
  // is a child of the button's face and moves along with it.
  menu->m_btnShopIcon = badge->GetObject();

  ButtonStyle round = Pill(Color::White(), palette::kCardLine);
  round.depth = 10;
  // The caption is empty because the cog is drawn onto the face instead.
  auto* gear = PillButton(root, "BtnSettings", Place::At(kTopLeft, {110, -420}, {136, 136}),
                          QP_HANDLER(WndMainMenu::onClickSettings, menu), "", round);
  GearIcon(FaceOf(gear), 84, palette::kInk);

  // Hung by its top left corner at 510, which is 22 units below the gear button's rectangle (420 +
  // 68 = 488).
  auto* panel = Panel(root, "Settings", Place::At(kTopLeft, {50, -510}, {660, 560}, {0, 1}), palette::kCard, 44);
  eng::Object* settings = panel->GetObject();
  menu->m_settings = settings;
  // The panel's content is placed by hand from the top: sound 30 to 140, a line at 146, vibration
  // 162 to 272, rate 300 to 410 and info 430 to 540. That leaves 20 of the 560 units, so one more
  // row needs a taller panel.
  eng::Object* sound = SettingsRow(settings, "Sound", -30, "\u266A", "SOUND");
  menu->m_sfxMute = MuteSwitch(sound, QP_HANDLER(WndMainMenu::onClickMute, menu));
  Panel(settings, "Line1", Place::At(kTop, {0, -146}, {580, 4}), palette::kCardLine);
  eng::Object* vibro = SettingsRow(settings, "Vibration", -162, "\u2248", "VIBRATION");
  menu->m_vibroMute = MuteSwitch(vibro, QP_HANDLER(WndMainMenu::onClickVibro, menu));
  PillButton(settings, "BtnRate", Place::At(kTop, {0, -300}, {580, 110}, {0.5f, 1}),
             QP_HANDLER(WndMainMenu::onClickRateUS, menu), "RATE US", Pill(palette::kOrange, palette::kOrangeBase, 56));
  auto* info =
      PillButton(settings, "BtnInfo", Place::At(kTop, {0, -430}, {580, 110}, {0.5f, 1}),
                 QP_HANDLER(WndMainMenu::onClickInfo, menu), "INFO", Pill(palette::kBlue, palette::kBlueBase, 56));
  // Kept, unlike the rate button, so that the menu can reach this one button apart from the rest
  // of the panel.
  menu->m_btnSettInfo = info->GetObject();
  // Closing the panel at the end hides all its rows at once; they keep their own active state for
  // when it opens.
  settings->SetActive(false);
  return menu;
}

WndGameOver* BuildGameOver(eng::Object* layer) {
  // The middle of the screen stays free: the medium rectangle ad is drawn there. Held sideways,
  // the screen takes the left half and the ad the right one (HouseAdCards).
  auto* wnd = ScreenRoot<WndGameOver>(layer, "WndGameOver", eng::AnchorFrame::ContentLeftWhenWide);
  eng::Object* root = wnd->GetObject();
  Shade(root);
  auto* title =
      Localized(Label(root, "Title", Place::Center({0, 630}, {960, 160}), "GAME OVER", Title(116, palette::kPink)));
  // Score and best start empty, as their text is known only when a run ends.
  wnd->m_txtScores = Label(root, "Score", Place::Center({0, 480}, {960, 130}), "", Title(96));
  wnd->m_txtBest = Label(root, "Best", Place::Center({0, 385}, {960, 90}), "", Title(60, palette::kGold));
  // Where the ad's device-sized box is taller than the middle the layout leaves (a narrow phone,
  // a notch), the lines above it and the buttons below move apart.
  auto* clearance = root->AddComponent<CentreClearance>();
  clearance->m_above = {title->GetObject(), wnd->m_txtScores->GetObject(), wnd->m_txtBest->GetObject()};
  // The lower edge of the lowest line above the ad: Best is centred at 385 and 90 tall, so 385 -
  // 45 = 340 units above the centre. It has to follow when that line is moved or resized.
  clearance->m_aboveEdge = 385 - 45;

  // The badge, the timer and the refusal are children of this node, so hiding it or moving it for
  // the ad takes them along. It shares its centre with the restart button below, and the two
  // overlap if both are active.
  eng::Object* cont = Node(root, "Continue", Place::Center({0, -520}, {700, 200}));
  wnd->m_continue = cont;
  PillButton(cont, "BtnContinue", Place::Center({0, 0}, {660, 176}), QP_HANDLER(UIProc::onClickContinue, Ui),
             "CONTINUE", Video(Pill(palette::kGreen, palette::kGreenBase, 72)));
  // The countdown sits on the button's corner like a badge.
  Disc(cont, "TimerBadge", Place::Center({318, 78}, {140, 140}), palette::kPink);
  Ring(cont, "TimerRing", Place::Center({318, 78}, {140, 140}), Color::White(), 0.12f);
  wnd->m_txtTimer = Label(cont, "Timer", Place::Center({318, 78}, {120, 120}), "", Title(76));
  LabelStyle quiet = Title(56, Color(1, 1, 1, 0.85f));
  quiet.outline = 0;
  quiet.bold = false;
  // Refusing goes to the window itself, while CONTINUE and RESTART go to UIProc. The object is
  // kept separately so that it can be shown apart from the button above it.
  wnd->m_noThanks = TextButton(cont, "BtnNoThanks", Place::Center({0, -176}, {560, 110}),
                               QP_HANDLER(WndGameOver::onClickContinueCancel, wnd), "NO THANKS", quiet)
                        ->GetObject();

  auto* restart =
      PillButton(root, "BtnRestart", Place::Center({0, -520}, {660, 176}), QP_HANDLER(UIProc::onClickSmartRestart, Ui),
                 "RESTART", Pill(palette::kBlue, palette::kBlueBase, 72));
  wnd->m_restart = restart->GetObject();
  clearance->m_below = {cont, wnd->m_restart};
  // Measured down from the centre to the highest point of the lower group: the badge's centre is
  // 78 above the button's and its radius is 70, which gives 372. The restart button's own top, at
  // 520 - 88 = 432, is further away and does not count.
  clearance->m_belowEdge = 520 - 78 - 70;  // the countdown badge on the continue button's corner
  return wnd;
}

wndGameWin* BuildGameWin(eng::Object* layer, const ScreensConfig& config) {
  auto* wnd = ScreenRoot<wndGameWin>(layer, "wndGameWin");
  eng::Object* root = wnd->GetObject();
  wnd->m_defaultSocialUrl = config.socialUrl;
  Shade(root, Color(0.04f, 0.05f, 0.12f, 0.5f));
  // The shade stays outside Core, so changes to the canvas group act on the content and leave the
  // darkened background as it is.
  eng::Object* core = Node(root, "Core", Place::Fill());
  wnd->m_coreGroup = core->AddComponent<eng::CanvasGroup>();

  Localized(Label(core, "Title", Place::Center({0, 560}, {1000, 160}), "LEVEL COMPLETE!", Title(104, palette::kGold)));
  // The coin: a gold disc with a deeper rim and a raised centre.
  auto* coin = Disc(core, "Coin", Place::Center({-190, 330}, {190, 190}), palette::kGoldDeep);
  // Insets from a disc of 190: the gold face is 162 wide and leaves a 14-unit rim of the deeper
  // colour, and the inner ring is 122 wide. All are children of the coin and follow when it is
  // moved, turned or scaled.
  Disc(coin->GetObject(), "Face", Place::Fill(14), palette::kGold);
  Ring(coin->GetObject(), "Rim", Place::Fill(34), palette::kGoldDeep, 0.16f);
  wnd->m_coin3D = coin->GetObject();
  LabelStyle coins = Title(150);
  coins.align = eng::TextAlign::Left;
  // Anchored by its left edge so that more digits grow to the right. The coin ends at -190 + 95 =
  // -95 and the number starts at -70, which keeps a gap of 25 units whatever the amount.
  wnd->m_txtCoins = Label(core, "Coins", Place::At({0.5f, 0.5f}, {-70, 330}, {480, 200}, {0, 0.5f}), "0", coins);

  eng::Object* next = Node(core, "GroupNext", Place::Fill());
  wnd->m_groupNext = next;
  // Both buttons of this group end in UIProc::onClickNext; the argument is true for the doubled
  // reward and false for the refusal.
  auto* x2 =
      PillButton(next, "BtnDouble", Place::Center({0, -20}, {680, 200}), QP_HANDLER(UIProc::onClickNext, Ui, true),
                 "GET x2", Video(Pill(palette::kOrange, palette::kOrangeBase, 88)));
  wnd->m_btnDouble = x2->GetObject();
  LabelStyle quiet = Title(58, Color(1, 1, 1, 0.85f));
  quiet.outline = 0;
  quiet.bold = false;
  wnd->m_btnNoThanks = TextButton(next, "BtnNoThanks", Place::Center({0, -220}, {560, 120}),
                                  QP_HANDLER(UIProc::onClickNext, Ui, false), "NO THANKS", quiet)
                           ->GetObject();
  eng::Object* doubled = Node(core, "GroupDouble", Place::Fill());
  doubled->SetActive(false);
  wnd->m_groupDouble = doubled;

  // A child of Core and not of GroupNext, so it stays on screen when that group is hidden.
  auto* social = PillButton(core, "BtnInstagram", Place::At(kBottom, {0, 260}, {540, 130}),
                            QP_HANDLER(wndGameWin::onClickInstagram, wnd), "FOLLOW US",
                            Pill(palette::kPink, palette::kPinkBase, 56));
  wnd->m_instagram = social->GetObject();
  return wnd;
}

wndMessage* BuildMessage(eng::Object* layer) {
  auto* wnd = ScreenRoot<wndMessage>(layer, "wndMessage");
  eng::Object* root = wnd->GetObject();
  Shade(root);
  auto* card = Panel(root, "Card", Place::Center({0, 0}, {880, 560}), palette::kCard, 56);
  // Wrapping keeps a long message within 780 x 270. The text ends 330 below the card's top and the
  // button starts at 350, so a taller text box would run into the button.
  LabelStyle text = Body(62);
  text.wrap = true;
  // Left empty and not marked Localized, since the words change with each message.
  wnd->m_text = Label(card->GetObject(), "Text", Place::At(kTop, {0, -60}, {780, 270}, {0.5f, 1}), "", text);
  PillButton(card->GetObject(), "BtnOK", Place::At(kBottom, {0, 60}, {380, 150}, {0.5f, 0}),
             QP_HANDLER(wndMessage::onClickOK, wnd), "OK", Pill(palette::kGreen, palette::kGreenBase, 72));
  return wnd;
}

wndLoading* BuildLoading(eng::Object* layer) {
  auto* wnd = ScreenRoot<wndLoading>(layer, "wndLoading");
  eng::Object* root = wnd->GetObject();
  // The opaque back is framed by the whole screen, so it also covers what lies outside the frame
  // used by the rest of this cover.
  RectOf(Panel(root, "Back", Place::Fill(), Color(0.30f, 0.22f, 0.62f, 1))->GetObject())
      ->SetFrame(eng::AnchorFrame::Screen);
  Disc(root, "Glow", Place::Center({0, 200}, {1500, 1500}), Color(0.45f, 0.34f, 0.85f, 0.35f));
  Logo(root, {0, -520});
  Disc(root, "Ball", Place::Center({0, -180}, {170, 170}), palette::kPink);
  // Offset 34 units to the left and 34 up from the ball's centre, which reads as light from the
  // upper left.
  Disc(root, "BallShine", Place::Center({-34, -146}, {46, 46}), Color(1, 1, 1, 0.45f));
  Localized(Label(root, "Loading", Place::At(kBottom, {0, 300}, {900, 110}), "LOADING...", Title(64)));
  return wnd;
}

Screens BuildScreens(eng::Scene& scene, const ScreensConfig& config) {
  Screens s;
  s.canvas = scene.CreateObject("Canvas");
  // Switched off before any component or child is added, so nothing starts while the references
  // are still being filled in.
  s.canvas->SetActive(false);
  s.canvas->AddComponent<eng::RectTransform>();
  s.canvas->AddComponent<eng::Canvas>();
  // The order in which the layers are made is their draw order. Swapping these lines would, for
  // example, put the loading cover under the popups.
  s.layerHud = Node(s.canvas, "LayerHud", Place::Fill());
  s.layerScreens = Node(s.canvas, "LayerScreens", Place::Fill());
  s.layerPopups = Node(s.canvas, "LayerPopups", Place::Fill());
  s.layerCover = Node(s.canvas, "LayerCover", Place::Fill());

  s.hud = BuildHud(s.layerHud);
  s.mainMenu = BuildMainMenu(s.layerScreens, config);
  s.gameOver = BuildGameOver(s.layerScreens);
  s.gameWin = BuildGameWin(s.layerScreens, config);
  s.message = BuildMessage(s.layerPopups);
  s.loading = BuildLoading(s.layerCover);
  // Nothing under it takes a press until consent is settled.
  s.gdprLock = Panel(s.layerCover, "GDPRLock", Place::Fill(), Color::Clear())->GetObject();

  // Added after the screens so that all the pointers below can be set at once. The canvas is still
  // inactive, so UIProc does not start here, and hooks may be added until ActivateScreens.
  s.ui = s.canvas->AddComponent<UIProc>();
  s.ui->m_gameUI = s.hud;
  s.ui->m_mainMenu = s.mainMenu;
  s.ui->m_wndGameOver = s.gameOver;
  s.ui->m_wndGameWin = s.gameWin;
  s.ui->m_msg = s.message;
  s.ui->m_wndLoading = s.loading;
  s.ui->m_imgGDPRLock = s.gdprLock;
  // Colours the banner's background on each load, or reserves the space under it on notched phones.
  s.ui->m_bannerCover = BannerCover::Build(s.canvas->GetComponent<eng::Canvas>())->GetObject();
  return s;
}

// Only the canvas is used. UIProc's start-up runs from here, so a hook or screen added afterwards
// comes too late for it.
void ActivateScreens(const Screens& screens) { screens.canvas->SetActive(true); }

}  // namespace qp
