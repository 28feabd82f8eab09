/*
 * Builds the consent popup template, the consent form and the info screen, and wires them to
 * UserConsentManager. A consent request enters through the UI hooks and reaches the manager, which
 * was configured with the popup template, the form service and the connectivity probe. The form
 * service in turn shows its screen through a presenter callback and keeps its status in Stats.
 * AssembleConsent must run after the game's screens exist, and ReleaseConsent takes the manager
 * and its helpers down again.
 */
#include "app/assembly/consent_assembly.h"

#include <memory>

#include "app/assembly/ui_widgets.h"
#include "base/stats.h"
#include "consent/consent_form_screen.h"
#include "consent/consent_locale.h"
#include "consent/gdpr_window_controller.h"
#include "consent/in_game_consent_form.h"
#include "consent/user_consent_manager.h"
#include "consent/wnd_info.h"
#include "engine/core/log.h"
#include "engine/platform/device_info.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "game/quality_switcher.h"
#include "screens/ui_proc.h"
#include "screens/wnd_main_menu.h"

namespace qp {

using eng::Color;
using eng::Vec2;
using namespace widgets;

namespace {

// Above the screens' canvas (sort order 0), so nothing of the game covers a consent screen.
constexpr int kConsentCanvasOrder = 50;
// The consent form service's own record of the player's status.
constexpr const char* kFormStatusKey = "cmp_status";

// These own what the manager's setup receives only as bare pointers, so they have to outlive the
// manager. The probe client stays null when connectivity is forced.
std::unique_ptr<InGameConsentForm> g_form;
std::unique_ptr<eng::Http> g_probeHttp;

LabelStyle Text(float size, Color color, bool bold, bool wrap = false) {
  LabelStyle s;
  s.size = size;
  s.color = color;
  s.bold = bold;
  s.wrap = wrap;
  return s;
}

ButtonStyle Button(Color face, Color base, float textSize) {
  ButtonStyle s;
  s.face = face;
  s.base = base;
  s.text = Text(textSize, Color::White(), true);
  s.text.outline = 3;
  return s;
}

// A label on a button's face for a text the popup fills in later (the pill buttons only label
// texts they are given); it keeps half the pill's rounding clear on each side.
eng::UIText* FaceLabel(eng::UIButton* button, const LabelStyle& style) {
  // The inset is half the button's height, which SizeDelta gives only because these buttons have a
  // fixed size rather than stretching. A button 150 high gives 75, so the label is 75 narrower
  // than the face, 37.5 on each side.
  eng::Object* face = FaceOf(button);
  const float inset = RectOf(button->GetObject())->SizeDelta().y * 0.5f;
  return Label(face, "Label", {{0, 0}, {1, 1}, {0, 0}, {-inset, -10}}, "", style);
}

// A dimmed full screen that takes every press, with a white card in the middle.
eng::Object* Card(eng::Object* root, Vec2 size) {
  // The shade uses the screen frame while the root it hangs on uses the content frame, so the
  // dimming reaches the display's edges even where the content area is smaller.
  RectOf(Panel(root, "Shade", Place::Fill(), Color(0.04f, 0.05f, 0.12f, 0.78f))->GetObject())
      ->SetFrame(eng::AnchorFrame::Screen);
  return Panel(root, "Card", Place::Center({0, 0}, size), palette::kCard, 56)->GetObject();
}

// Starts hidden, so building a screen shows nothing until something opens it.
eng::Object* ScreenNode(eng::Object* layer, const char* name) {
  eng::Object* root = Node(layer, name, Place::Fill());
  RectOf(root)->SetFrame(eng::AnchorFrame::Content);
  root->SetActive(false);
  return root;
}

}  // namespace

eng::Object* BuildGdprPopupTemplate(eng::Scene& scene) {
  eng::Object* root = scene.CreateTemplate("GDPRPopup");
  auto* rt = root->AddComponent<eng::RectTransform>();
  // Anchors on opposite corners with a zero size delta make the popup exactly as large as the
  // parent it is placed in.
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  rt->SetFrame(eng::AnchorFrame::Content);
  auto* c = root->AddComponent<GDPRWindowController>();

  eng::Object* card = Card(root, {960, 1420});
  c->m_imgCompanyLogo = Panel(card, "CompanyLogo", Place::At(kTop, {0, -70}, {240, 240}, {0.5f, 1}), Color::White());
  c->m_imgSecondLogo = Panel(card, "SecondLogo", Place::At({1, 1}, {-50, -50}, {150, 150}, {1, 1}), Color::White());
  c->m_txtHeader =
      Label(card, "Header", Place::At(kTop, {0, -340}, {860, 130}, {0.5f, 1}), "", Text(84, palette::kInk, true));
  LabelStyle body = Text(48, palette::kInk, false, true);
  // The text is filled in later and its length differs by language, so the font size adapts to the
  // fixed 840 by 460 box.
  body.autoSize = true;
  c->m_txtDescription = Label(card, "Description", Place::At(kTop, {0, -490}, {840, 460}, {0.5f, 1}), "", body);
  c->m_txtDescription->SetLineSpacing(1.15f);

  // The two links side by side above the accept button.
  // One line while it fits at the floor size; only then two lines, broken where the language allows.
  ButtonStyle link = Button(palette::kBlue, palette::kBlueBase, 46);
  // The popup is a template: each copy's controller binds the calls (GDPRWindowController::Initialize).
  c->m_btnTerms = PillButton(card, "BtnTerms", Place::At(kBottom, {-215, 345}, {410, 150}),
                             QP_HANDLER_NAME(GDPRWindowController::onClickTerms), "", link);
  c->m_btnPrivacy = PillButton(card, "BtnPrivacy", Place::At(kBottom, {215, 345}, {410, 150}),
                               QP_HANDLER_NAME(GDPRWindowController::onClickPrivacy), "", link);
  c->m_txtTerms = FaceLabel(c->m_btnTerms.Get(), link.text);
  c->m_txtPrivacy = FaceLabel(c->m_btnPrivacy.Get(), link.text);
  const ButtonStyle accept = Button(palette::kGreen, palette::kGreenBase, 76);
  c->m_btnAccept = PillButton(card, "BtnAccept", Place::At(kBottom, {0, 64}, {660, 170}, {0.5f, 0}),
                              QP_HANDLER_NAME(GDPRWindowController::onClickAccept), "", accept);
  c->m_txtAccept = FaceLabel(c->m_btnAccept.Get(), accept.text);
  // No language-code tag: to a player "en-us" in a corner reads as debug output, and the texts
  // already show the language. The controller leaves a missing widget alone.
  return root;
}

// The layout is tight, so card height, text box and buttons have to change together. The body ends
// 220 + 520 = 740 below the top, which is 440 above the bottom of the 1180 card. The upper button
// reaches 250 + 150 = 400, leaving 40 between them. Unlike the popup, this screen is a single live
// object, so its buttons are bound to it directly.
ConsentFormScreen* BuildConsentFormScreen(eng::Object* layer) {
  eng::Object* root = ScreenNode(layer, "ConsentForm");
  auto* screen = root->AddComponent<ConsentFormScreen>();
  eng::Object* card = Card(root, {960, 1180});
  screen->m_txtTitle = Label(card, "Title", Place::At(kTop, {0, -70}, {860, 120}, {0.5f, 1}),
                             ConsentFormScreen::kConsentTitle, Text(72, palette::kInk, true));
  LabelStyle body = Text(46, palette::kInk, false, true);
  body.align = eng::TextAlign::Left;
  Label(card, "Body", Place::At(kTop, {0, -220}, {840, 520}, {0.5f, 1}),
        "We and our partners would like to store and read information on your device to show you "
        "personalised ads, measure how ads and the game perform, and improve the game.\n\nYou can "
        "change your choice at any time under Settings, Info, Privacy options.",
        body);
  PillButton(card, "BtnConsent", Place::At(kBottom, {0, 250}, {700, 150}, {0.5f, 0}),
             QP_HANDLER(ConsentFormScreen::onClickConsent, screen), "Consent",
             Button(palette::kGreen, palette::kGreenBase, 64));
  PillButton(card, "BtnDoNotConsent", Place::At(kBottom, {0, 70}, {700, 150}, {0.5f, 0}),
             QP_HANDLER(ConsentFormScreen::onClickDoNotConsent, screen), "Do not consent",
             Button(palette::kMuted, Color(0.45f, 0.48f, 0.57f, 1), 56));
  return screen;
}

wndInfo* BuildInfoScreen(eng::Object* layer) {
  eng::Object* root = ScreenNode(layer, "wndInfo");
  auto* wnd = root->AddComponent<wndInfo>();
  eng::Object* card = Card(root, {880, 800});
  Localized(
      Label(card, "Title", Place::At(kTop, {0, -60}, {780, 130}, {0.5f, 1}), "INFO", Text(84, palette::kInk, true)));
  PillButton(card, "BtnGDPR", Place::At(kTop, {0, -240}, {680, 140}, {0.5f, 1}), QP_HANDLER(wndInfo::onClickGDPR, wnd),
             "TERMS & PRIVACY", Button(palette::kBlue, palette::kBlueBase, 54));
  // This button ends 420 + 140 = 560 below the card's top and the OK button begins at 800 - 70 -
  // 150 = 580, so another row needs a taller card.
  auto* cmp = PillButton(card, "BtnCMP", Place::At(kTop, {0, -420}, {680, 140}, {0.5f, 1}),
                         QP_HANDLER(wndInfo::onClickCMP, wnd), "PRIVACY OPTIONS",
                         Button(palette::kBlue, palette::kBlueBase, 54));
  wnd->m_btnCMP = cmp->GetObject();
  PillButton(card, "BtnOK", Place::At(kBottom, {0, 70}, {420, 150}, {0.5f, 0}), QP_HANDLER(wndInfo::onClickOK, wnd),
             "OK", Button(palette::kGreen, palette::kGreenBase, 72));
  return wnd;
}

// Uses the main menu, the screen layer and the UI object from `screens` without checks, so they
// must already be built. It returns false, with `error` set, only when the manager could not load
// its settings. By then the form service and the manager already exist, so ReleaseConsent still
// has work to do after a failure.
bool AssembleConsent(SceneContext& ctx, Screens& screens, std::string& error) {
  eng::Scene& scene = ctx.scene;
  eng::Object* canvas = scene.CreateObject("ConsentCanvas");
  canvas->AddComponent<eng::RectTransform>();
  canvas->AddComponent<eng::Canvas>()->SetSortOrder(kConsentCanvasOrder);
  eng::Object* popups = Node(canvas, "Popups", Place::Fill());
  ConsentFormScreen* formScreen = BuildConsentFormScreen(canvas);

  auto answer = InGameConsentForm::AnswerFromName(ctx.options.cmp);
  // An unknown name does not stop the start: it is logged and treated as if no form were required.
  if (!answer) {
    eng::LogWarning("consent", "unknown consent form answer \"" + ctx.options.cmp + "\"; not required");
    answer = InGameConsentForm::Answer::NotRequired;
  }
  // The status is read and written through Stats at the moment of each call, so Stats must be
  // initialised before the form service uses its storage.
  g_form = std::make_unique<InGameConsentForm>(
      *answer, InGameConsentForm::Storage{[](int def) { return Stats::Instance().GetParamInt(kFormStatusKey, def); },
                                          [](int v) { Stats::Instance().SetParam(kFormStatusKey, v); }});
  // The presenter holds a reference it can test instead of a plain pointer. Once the screen is
  // gone, a request opens nothing and `answered` is not called.
  eng::Ref<ConsentFormScreen> formRef(formScreen);
  g_form->SetPresenter([formRef](InGameConsentForm::FormKind kind, std::function<void(bool)> answered) {
    if (ConsentFormScreen* s = formRef.Get()) s->Open(kind, std::move(answered));
  });

  // In the harness the connectivity is what --network (and the script) say; a window asks the
  // probe page unless told there is no network.
  const bool forced = ctx.options.headless || !ctx.options.network;
  const std::string probeUrl = ctx.settings ? ctx.settings->GetString("probe_url", "") : "";
  if (!forced) g_probeHttp = std::make_unique<eng::Http>();

  UserConsentManager::Setup setup;
  setup.assetDir = ctx.contentDir + "/consent";
  setup.form = g_form.get();
  setup.http = g_probeHttp.get();
  setup.probeUrl = probeUrl;
  // Without settings the setup keeps its own default timeout; with settings that lack the entry,
  // the provider's constant is used, cut to whole seconds.
  if (ctx.settings)
    setup.probeTimeoutSeconds =
        ctx.settings->GetInt("probe_timeout_seconds", int(NetworkStatusProvider::kTimeoutSeconds));
  setup.popupTemplate = BuildGdprPopupTemplate(scene);
  setup.popupParent = popups;
  // Passed as a function, so the device's locale is read when the manager asks for it and not
  // during assembly.
  setup.deviceLocale = [] { return DeviceConsentLocale(eng::DeviceInfo::Instance()); };
  // The order matters: an earlier manager is dropped first, the new setup is stored next, and only
  // then is the instance fetched, so that it works from this setup.
  UserConsentManager::Reset();
  UserConsentManager::Configure(std::move(setup));
  UserConsentManager& manager = UserConsentManager::Instance();
  // Checked before any menu or hook is connected, so a failed start leaves the UI without links to
  // a manager that has no texts.
  if (!manager.SettingsLoaded()) {
    error = UserConsentManager::MissingSettingsMessage();
    return false;
  }
  // Set before the hooks go in, so the first consent request already sees the forced answer.
  if (forced) manager.Network().SetForcedAnswer(ctx.options.network);

  // Over the main menu it opens from, under the message box it may open.
  wndInfo* info = BuildInfoScreen(screens.layerScreens);
  screens.mainMenu->m_wndInfo = info;
  UIProc::Hooks& hooks = screens.ui->m_hooks;
  // Both hooks look the manager up on each call and do not capture `manager`, so they hold no
  // reference to an instance that has since been replaced.
  hooks.handleGdpr = [](UIProc::Callback onConfirmed) {
    UserConsentManager::Instance().HandleGdpr(std::move(onConfirmed));
  };
  hooks.hasUserConsent = [] { return UserConsentManager::Instance().HasUserConsent(); };

  auto* quality = scene.CreateObject("QualitySwitcher")->AddComponent<QualitySwitcher>();
  // Both fields receive the model string; no separate device name is looked up.
  quality->m_deviceModel = eng::DeviceInfo::Instance().DeviceModel();
  quality->m_deviceName = quality->m_deviceModel;
  return true;
}

// Does nothing while there is no manager, so a script may switch the network before consent is
// assembled or after it is released. Otherwise the given state replaces the earlier forced answer.
void SetConsentNetwork(bool connected) {
  if (UserConsentManager::Exists()) UserConsentManager::Instance().Network().SetForcedAnswer(connected);
}

// The manager goes first because it was given bare pointers to the other two; in the reverse order
// it would briefly point at destroyed objects. Resetting an empty owner has no effect, so this
// also works when no probe client was made.
void ReleaseConsent() {
  UserConsentManager::Reset();
  g_form.reset();
  g_probeHttp.reset();
}

}  // namespace qp
