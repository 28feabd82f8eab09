#include "app/assembly/skins_assembly.h"

#include <cmath>
#include <vector>

#include "app/assembly/ui_widgets.h"
#include "ball/camera_proc.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_sprites.h"
#include "engine/ui/ui_text.h"
#include "screens/coin_fly_fx.h"
#include "screens/coins_proc.h"
#include "screens/game_ui.h"
#include "screens/shop_item.h"
#include "screens/skin_icon.h"
#include "screens/ui_proc.h"
#include "screens/wnd_rate_us.h"
#include "screens/wnd_shop.h"
#include "screens/wnd_skin_offer.h"

namespace qp {

using eng::Color;
using eng::Vec2;
using namespace widgets;

namespace {

constexpr Color kSheetBack{0.93f, 0.95f, 1.0f, 1};
constexpr Color kItemBack{0.86f, 0.89f, 0.97f, 1};
// Light enough that a locked skin shows its own colours; the padlock and the bar say it is locked.
constexpr Color kLockShade{0.10f, 0.11f, 0.22f, 0.14f};
constexpr Color kSelectedGreen{58 / 255.0f, 185 / 255.0f, 20 / 255.0f, 1};

// --- pictures made in code -------------------------------------------------------------------

bool InsidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
  // Even-odd test: a ray runs from p towards +x, and each polygon edge it crosses flips the
  // answer. For the triangle in TriangleSprite and p = (0, 0), the upper edge is crossed at x =
  // 0.85 and flips it, the lower edge is skipped, and the left edge lies at -0.6, behind p. One
  // flip means inside.
  bool in = false;
  // j trails i and starts at the last corner, so the closing edge is tested too. The first
  // condition needs the ends on different sides of p.y, which skips horizontal edges and keeps the
  // division from hitting zero. An empty polygon never enters the loop and gives false.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

// A polygon (unit coordinates, centre 0, y up) as a picture: `edge` where only the outline
// band lies, `fill` inside the polygon shrunk by `inset`, anti-aliased by 4 x 4 subsamples.
eng::TexturePtr PolygonSprite(const std::vector<Vec2>& poly, float inset, Color fill, Color edge, int size = 128) {
  // The inner outline is the polygon scaled towards the origin, not moved in evenly, so the origin
  // must lie inside the shape. With inset 0.16 a corner at distance 0.9 moves in by 0.144 and one
  // at 0.4 by 0.064: the band is wider at the tips.
  std::vector<Vec2> inner;
  for (Vec2 p : poly) inner.push_back(p * (1 - inset));
  // Four bytes per pixel, zeroed, so pixels that the loop skips stay fully transparent.
  std::vector<uint8_t> px(size_t(size * size * 4), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int outerHits = 0, innerHits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // Takes the middle of each subsample and maps it to -1..1. At size 128 the first one is
          // 0.125 / 128 * 2 - 1 = -0.998 in x. In y the sign is turned, because row 0 is the top
          // of the picture while y points up.
          const Vec2 p{(float(x) + (float(sx) + 0.5f) / 4) / float(size) * 2 - 1,
                       1 - (float(y) + (float(sy) + 0.5f) / 4) / float(size) * 2};
          if (!InsidePolygon(poly, p)) continue;
          ++outerHits;
          if (InsidePolygon(inner, p)) ++innerHits;
        }
      // Leaves the pixel transparent and also keeps the next line from dividing by zero.
      if (outerHits == 0) continue;
      // Colour is mixed by the share of the covered samples, not of all 16, so the outer rim fades
      // through alpha without darkening. With 8 outer and 2 inner hits, t is 0.25 and alpha is 8 /
      // 16 * 255, cut to 127.
      const float t = float(innerHits) / float(outerHits);
      const Color c = eng::Lerp(edge, fill, t);
      uint8_t* o = &px[size_t(y * size + x) * 4];
      o[0] = uint8_t(c.r * 255), o[1] = uint8_t(c.g * 255), o[2] = uint8_t(c.b * 255);
      o[3] = uint8_t(float(outerHits) / 16 * 255);
    }
  return eng::Texture::Create(size, size, px.data());
}

const eng::TexturePtr& StarSprite() {
  // A function static: the lambda runs on the first call, and later calls return the same texture,
  // which is held until the program ends.
  static const eng::TexturePtr sprite = [] {
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
      // Starts at 90 degrees so that a tip points up, then goes round in 36-degree steps with tips
      // on even i and notches on odd. The shift of -0.06 evens out the height: the top tip goes
      // from 0.98 to 0.92 and the lower ones from -0.79 to -0.85.
      const float a = glm::radians(90.0f + 36.0f * float(i));
      const float r = i % 2 ? 0.46f : 0.98f;
      star.push_back({r * std::cos(a), r * std::sin(a) - 0.06f});
    }
    return PolygonSprite(star, 0.16f, palette::kGold, palette::kGoldDeep);
  }();
  return sprite;
}

const eng::TexturePtr& TriangleSprite() {
  // Points right. Inset 0 makes the inner and outer shapes equal, and both colours are white, so
  // the picture carries no colour of its own.
  static const eng::TexturePtr sprite =
      PolygonSprite({{-0.6f, 0.75f}, {0.85f, 0.0f}, {-0.6f, -0.75f}}, 0.0f, Color::White(), Color::White());
  return sprite;
}

eng::UIImage* Sprite(eng::Object* parent, const std::string& name, const Place& place, const eng::TexturePtr& sprite,
                     Color color = Color::White()) {
  auto* img = Node(parent, name, place)->AddComponent<eng::UIImage>();
  img->SetTexture(sprite);
  img->SetColor(color);
  return img;
}

// A round close button with a drawn cross.
eng::UIButton* CloseButton(eng::Object* parent, const Place& place, Handler on) {
  ButtonStyle round = Pill(palette::kPink, palette::kPinkBase);
  round.depth = 10;
  auto* button = PillButton(parent, "BtnClose", place, std::move(on), "", round);
  eng::Object* face = FaceOf(button);
  // Two bars crossed at right angles, sized from the button's width: 140 gives bars of 70 x 16.8.
  for (float angle : {45.0f, -45.0f}) {
    auto* bar =
        Panel(face, "Cross", Place::Center({0, 0}, {place.size.x * 0.5f, place.size.x * 0.12f}), Color::White(), -1);
    bar->GetObject()->GetTransform().SetLocalRotation(eng::Quat(eng::Vec3(0, 0, glm::radians(angle))));
    // The bars lie over the button's face, so they must let the press through to it.
    bar->SetRaycastTarget(false);
  }
  return button;
}

// A padlock from shapes: a ring for the shackle behind a rounded body.
void Padlock(eng::Object* parent, Vec2 pos, float size) {
  // At size 96 the shackle's centre is 15 units above the middle and the body's top edge about 11
  // above it, so the body, drawn later, hides the lower part of the ring and leaves an arch.
  eng::Object* lock = Node(parent, "Lock", Place::Center(pos, {size, size}));
  Ring(lock, "Shackle", Place::Center({0, size * 0.16f}, {size * 0.62f, size * 0.62f}), Color(1, 1, 1, 0.95f), 0.3f);
  Panel(lock, "Body", Place::Center({0, -size * 0.18f}, {size * 0.82f, size * 0.58f}), palette::kGold, size * 0.12f);
  Disc(lock, "Hole", Place::Center({0, -size * 0.16f}, {size * 0.16f, size * 0.16f}), palette::kGoldDeep);
}

// --- the shop ------------------------------------------------------------------------------------

constexpr float kItemSize = 330;  // shown at 0.75: 247.5 canvas units

eng::Object* MakeItemTemplate(eng::Scene& scene) {
  eng::Object* item = scene.CreateTemplate("ShopItem");
  auto* rt = item->AddComponent<eng::RectTransform>();
  rt->SetSize({kItemSize, kItemSize});
  auto* shopItem = item->AddComponent<ShopItem>();
  auto* icon = item->AddComponent<SkinIcon>();

  // A tapped locked skin is framed in gold while the message line tells its goal: the frame
  // lies under the card and shows round its edge.
  eng::Object* tapped = Decor(item, "Tapped", Place::Fill(-12), palette::kGold, 58)->GetObject();
  tapped->SetActive(false);
  auto* back = Panel(item, "Back", Place::Fill(), kItemBack, 48);
  back->SetRaycastTarget(true);
  // The selected skin's card turns green with a check in its corner; the ball's picture is
  // round, so the corner badge under it stays in view.
  eng::Object* selected = Panel(item, "Selected", Place::Fill(), kSelectedGreen, 48)->GetObject();
  Panel(selected, "Inner", Place::Fill(14), Color(0.86f, 0.97f, 0.80f, 1), 36);
  auto* check = Disc(selected, "Check", Place::At({1, 1}, {-44, -44}, {76, 76}), kSelectedGreen);
  Label(check->GetObject(), "Mark", Place::Fill(6), "\u2713", Title(52));
  eng::Object* notSelected = Node(item, "NotSelected", Place::Fill());
  Disc(item, "Floor", Place::Center({0, -118}, {220, 44}), Color(0.1f, 0.12f, 0.3f, 0.12f));
  auto* picture = Node(item, "Icon", Place::Center({0, 6}, {290, 290}))->AddComponent<eng::UIImage>();
  picture->SetColor(Color::Clear());
  picture->SetRaycastTarget(false);

  eng::Object* progress = Node(item, "Progress", Place::Fill());
  Panel(progress, "Shade", Place::Fill(), kLockShade, 48)->SetRaycastTarget(false);
  Padlock(progress, {106, 106}, 96);  // in the corner: the locked skin stays in view
  Panel(progress, "Track", Place::At(kBottom, {0, 40}, {270, 34}), Color(0, 0, 0, 0.35f), -1);
  auto* fill = Panel(progress, "Fill", Place::At(kBottom, {0, 44}, {260, 26}), palette::kGreen, -1);
  fill->SetFillMethod(eng::UIFillMethod::Horizontal);
  fill->SetFillAmount(0);

  eng::Object* price = Node(item, "Price", Place::At(kBottom, {0, 40}, {300, 70}));
  auto* priceText = Label(price, "Text", Place::Fill(), "0", Title(56, palette::kGold));
  price->SetActive(false);

  shopItem->m_selected = selected;
  shopItem->m_notSelected = notSelected;
  shopItem->m_progress = progress;
  shopItem->m_progressImg = fill;
  shopItem->m_txtPrice = priceText;
  shopItem->m_tapped = tapped;
  icon->m_image = picture;
  icon->m_size = 256;
  item->AddComponent<eng::UIButton>();
  return item;
}

// The pivot is the top left corner, so pos is where the counter begins. The parent must already
// belong to a scene, because the coin template is made through parent->GetScene().
CoinsProc* BuildCoinCounter(eng::Object* parent, Vec2 pos) {
  eng::Object* root = Node(parent, "Coins", Place::At({0, 1}, pos, {300, 110}, {0, 1}));
  auto* coins = root->AddComponent<CoinsProc>();
  auto* fly = root->AddComponent<CoinFlyFx>();
  eng::Object* panel = Panel(root, "Panel", Place::Fill(), Color(0.10f, 0.12f, 0.26f, 0.85f), -1)->GetObject();
  auto* icon = Disc(panel, "Icon", Place::At({0, 0.5f}, {58, 0}, {92, 92}), palette::kGoldDeep);
  Disc(icon->GetObject(), "Face", Place::Fill(10), palette::kGold);
  LabelStyle count = Title(60);
  count.align = eng::TextAlign::Left;
  // The icon ends at 58 + 46 = 104 and the number runs from 120 to 290 inside the 300-unit panel,
  // so longer amounts grow to the right, away from the icon.
  coins->m_txtCoins = Label(panel, "Count", Place::At({0, 0.5f}, {120, 0}, {170, 90}, {0, 0.5f}), "0", count);
  coins->m_coins = panel;
  coins->m_coinImg = icon->GetObject();
  // The same icon object fills both fields, so a change made through one shows through the other.
  coins->m_dummyCoin = icon->GetObject();
  coins->m_coinsFX = fly;

  eng::Object* coin = parent->GetScene()->CreateTemplate("FlyingCoin");
  coin->AddComponent<eng::RectTransform>()->SetSize({64, 64});
  auto* face = coin->AddComponent<eng::UIImage>();
  face->SetTexture(eng::UISprites::Disc());
  face->SetColor(palette::kGold);
  fly->m_prefCoin = coin;
  return coins;
}

// A sheet tab: a disc with the sheet's number; wndShop scales it (0.3 resting, 0.4 chosen).
eng::UIButton* SheetTab(eng::Object* parent, int sheet, Vec2 pos, wndShop* shop) {
  // The tab is built large and scaled down: 420 * 0.3 = 126 units resting and 168 chosen. With
  // centres 160 apart, a chosen and a resting tab take 84 + 63 = 147, so they do not touch.
  eng::Object* tab = Node(parent, "Tab" + std::to_string(sheet), Place::Center(pos, {420, 420}));
  tab->GetTransform().SetLocalScale(eng::Vec3(0.3f));
  auto* disc = Disc(tab, "Disc", Place::Fill(), Color::White());
  disc->SetRaycastTarget(true);
  Label(tab, "Num", Place::Fill(60), std::to_string(sheet + 1), Title(220));
  // The handler gets the sheet counted from 0, while the label shows it counted from 1.
  auto* button = AddButton(tab, QP_HANDLER(wndShop::onClickSheet, shop, sheet));
  button->SetNormalColor(Color(0.65f, 0.65f, 0.65f, 1));
  return button;
}

// Both arrows call onClickLeft; the bool gives the direction, false for the right one.
eng::UIButton* Arrow(eng::Object* parent, bool left, Vec2 pos, wndShop* shop) {
  ButtonStyle style = Pill(palette::kBlue, palette::kBlueBase);
  style.depth = 10;
  auto* button = PillButton(parent, left ? "BtnLeft" : "BtnRight", Place::Center(pos, {150, 150}),
                            QP_HANDLER(wndShop::onClickLeft, shop, left), "", style);
  // The triangle's centre of mass lies 0.117 left of the picture's middle, about 4 units at 70
  // across. The 4-unit offset puts it back in the middle of the button, with the sign turned for
  // the mirrored arrow.
  auto* tri = Sprite(FaceOf(button), "Arrow", Place::Center({left ? -4.0f : 4.0f, 0}, {70, 70}), TriangleSprite());
  if (left) tri->GetObject()->GetTransform().SetLocalScale(eng::Vec3(-1, 1, 1));
  tri->SetRaycastTarget(false);
  return button;
}

}  // namespace

wndShop* BuildShop(eng::Object* layer) {
  auto* shop = ScreenRoot<wndShop>(layer, "wndShop");
  eng::Object* root = shop->GetObject();
  Shade(root);

  // The panel slides up from 900 units below; its card leaves the bottom 150 units to the
  // banner ad.
  eng::Object* core = Node(root, "Core", Place::Fill());
  // Core leaves the shade out, so sliding it moves the card but not the dimmed background.
  shop->m_coreWnd = core;
  eng::Object* card = Panel(core, "Card", Place::Center({0, 60}, {1010, 1740}), kSheetBack, 64)->GetObject();
  Panel(card, "Header", Place::At(kTop, {0, 0}, {1010, 220}, {0.5f, 1}), palette::kBlue, 64);
  // A square strip over the header's lower 70 units, from 150 to 220, hides its 64-unit round
  // corners there, so the blue ends in a straight line above the card's body.
  Panel(card, "HeaderBase", Place::At(kTop, {0, -150}, {1010, 70}, {0.5f, 1}), palette::kBlue);
  // The title takes the header's room between the coin counter (36 + 300 from the left) and the
  // close button (30 + 140 from the right), so a long translation shrinks instead of running
  // under either.
  constexpr float kTitleLeft = 36 + 300 + 16, kTitleRight = 1010 - 30 - 140 - 16;
  // The box runs from 352 to 824, so it is 472 wide. These limits repeat the places and sizes
  // given to the counter and the close button below; change them together.
  Localized(Label(card, "Title", Place::At(kTopLeft, {kTitleLeft, -40}, {kTitleRight - kTitleLeft, 130}, {0, 1}),
                  "SKINS", Title(100)));
  shop->m_coinsProc = BuildCoinCounter(card, {36, -52});
  CloseButton(card, Place::At({1, 1}, {-30, -30}, {140, 140}, {1, 1}), QP_HANDLER(wndShop::onClickClose, shop));

  // Sheet tabs between the arrows, under the header.
  eng::Object* tabs = Node(card, "Tabs", Place::At(kTop, {0, -310}, {1010, 170}));
  shop->m_sheetButtons = tabs;
  // Made in sheet order, so the children of Tabs stand in the same order as the sheet numbers they
  // pass on.
  SheetTab(tabs, 0, {-80, 0}, shop);
  SheetTab(tabs, 1, {80, 0}, shop);
  // The card's top is 870 above its centre, so y 560 is 310 below the top, level with the tabs.
  Arrow(card, true, {-400, 560}, shop);
  Arrow(card, false, {400, 560}, shop);

  // The grid: 3 columns, 4 rows of 247.5-unit items, 300 and 262 apart.
  eng::Object* grid = Node(card, "Grid", Place::Center({0, 0}, {900, 1100}));
  // wndShop gets the grid as numbers. Columns fall at x -300, 0 and 300, rows at y 340, 78, -184
  // and -446; the y step is negative because rows go down. The last row ends at -569.75, just
  // above the message box, whose top is at -575, so there is no room for a fifth row.
  shop->m_grSkins = grid;
  shop->m_gridColumns = 3;
  shop->m_firstCell = {-300, 340};
  shop->m_cellStep = {300, -262};
  shop->m_objScale = 1;
  shop->m_prefBtnSkin = MakeItemTemplate(*layer->GetScene());

  LabelStyle message = Body(54, palette::kInk);
  shop->m_txtMessage = Label(card, "Message", Place::At(kBottom, {0, 250}, {940, 90}), "", message);

  auto* random = PillButton(card, "BtnRandom", Place::At(kBottom, {0, 40}, {700, 160}, {0.5f, 0}),
                            QP_HANDLER(wndShop::onClickRandom, shop), "RANDOM SKIN",
                            Video(Pill(palette::kOrange, palette::kOrangeBase, 64)));
  shop->m_btnRandom = random->GetObject();
  auto* more = PillButton(card, "BtnMoreCoins", Place::At(kBottom, {0, 40}, {700, 160}, {0.5f, 0}),
                          QP_HANDLER(wndShop::onClickMoreCoins, shop), "+300",
                          Video(Pill(palette::kGreen, palette::kGreenBase, 64)));
  // Lies exactly over RANDOM SKIN, so it starts hidden; showing it means hiding the other.
  more->GetObject()->SetActive(false);
  shop->m_btnMoreCoins = more->GetObject();
  return shop;
}

// --- the skin offer ----------------------------------------------------------------------------

wndSkinOffer* BuildSkinOffer(eng::Object* layer) {
  auto* offer = ScreenRoot<wndSkinOffer>(layer, "wndSkinOffer");
  eng::Object* root = offer->GetObject();
  // It opens over the next level's main menu: an opaque backdrop keeps the menu's texts and
  // buttons from showing through.
  Shade(root, Color(0.07f, 0.08f, 0.20f, 1));
  Localized(Label(root, "Title", Place::Center({0, 640}, {1000, 170}), "NEW SKIN!", Title(130, palette::kGold)));
  Disc(root, "Glow", Place::Center({0, 170}, {760, 760}), Color(0.30f, 0.42f, 1.0f, 0.28f));
  Disc(root, "Glow2", Place::Center({0, 170}, {520, 520}), Color(0.50f, 0.62f, 1.0f, 0.30f));
  // The prize rests on its shadow: a plain ball's picture (the model's bounds plus a little room)
  // is about 350 units wide, two thirds of the inner disc, and at rest its bottom touches the
  // shadow's middle; its hop (120 units at the top) stays inside the inner disc.
  constexpr float kShadowY = -60, kPicture = 380;
  constexpr float kBallHalf = kPicture * 0.5f / 1.08f;  // the picture leaves 8% room round the model
  Disc(root, "Floor", Place::Center({0, kShadowY}, {330, 64}), Color(0, 0, 0, 0.30f));

  // The model hops above its resting place; the picture of it follows.
  eng::Object* core = Node(root, "SkinCore", Place::Center({0, kShadowY + kBallHalf}, {kPicture, kPicture}));
  auto* picture = core->AddComponent<eng::UIImage>();
  picture->SetColor(Color::Clear());
  picture->SetRaycastTarget(false);
  auto* icon = core->AddComponent<SkinIcon>();
  icon->m_image = picture;
  icon->m_size = 512;  // sharp at a pixel ratio of 1.35 over its 380 units
  offer->m_skinCore = core;

  auto* get = PillButton(root, "BtnReward", Place::Center({0, -290}, {680, 190}),
                         QP_HANDLER(wndSkinOffer::onClickReward, offer), "GET IT",
                         Video(Pill(palette::kGreen, palette::kGreenBase, 84)));
  offer->m_btnReward = get->GetObject();

  // The close choice fades in as a group (a bare label would take the fade on its hit area).
  eng::Object* close = Node(root, "Close", Place::Center({0, -470}, {600, 130}));
  close->AddComponent<eng::CanvasGroup>();
  LabelStyle quiet = Title(60, Color(1, 1, 1, 0.85f));
  quiet.outline = 0;
  quiet.bold = false;
  TextButton(close, "BtnClose", Place::Fill(), QP_HANDLER(wndSkinOffer::onClickClose, offer), "NO THANKS", quiet);
  offer->m_btnClose = close;
  return offer;
}

// --- rate us -----------------------------------------------------------------------------------

WndRateUS* BuildRateUs(eng::Object* layer, const std::string& storeUrl) {
  auto* wnd = ScreenRoot<WndRateUS>(layer, "WndRateUS");
  wnd->m_storeUrl = storeUrl;
  eng::Object* root = wnd->GetObject();
  Shade(root);
  eng::Object* card = Panel(root, "Card", Place::Center({0, 0}, {940, 1000}), palette::kCard, 64)->GetObject();
  Panel(card, "Header", Place::At(kTop, {0, 0}, {940, 200}, {0.5f, 1}), palette::kOrange, 64);
  Panel(card, "HeaderBase", Place::At(kTop, {0, -130}, {940, 70}, {0.5f, 1}), palette::kOrange);
  Localized(Label(card, "Title", Place::At(kTop, {0, -30}, {600, 130}, {0.5f, 1}), "RATE US", Title(96)));
  CloseButton(card, Place::At({1, 1}, {-30, -30}, {130, 130}, {1, 1}), QP_HANDLER(WndRateUS::onClickClose, wnd));
  Localized(Label(card, "Question", Place::At(kTop, {0, -250}, {820, 110}, {0.5f, 1}), "Enjoying the game?", Body(66)));
  Localized(Label(card, "Hint", Place::At(kTop, {0, -360}, {820, 90}, {0.5f, 1}), "Tap a star to rate us",
                  Body(50, palette::kInkSoft)));

  eng::Object* stars = Node(card, "Stars", Place::Center({0, -110}, {860, 170}));
  for (int i = 0; i < 5; ++i) {
    auto* star =
        Sprite(stars, "Star" + std::to_string(i + 1), Place::Center({float(i - 2) * 168, 0}, {160, 160}), StarSprite());
    star->SetRaycastTarget(true);
    const int num = i + 1;
    AddButton(star->GetObject(), QP_HANDLER(WndRateUS::onClickRate, wnd, num));
  }
  wnd->m_stars = stars;
  wnd->EnableStars(0);

  auto* rate =
      PillButton(card, "BtnRate", Place::At(kBottom, {0, 70}, {560, 170}, {0.5f, 0}),
                 QP_HANDLER(WndRateUS::onClickRateUS, wnd), "RATE", Pill(palette::kGreen, palette::kGreenBase, 76));
  rate->SetInteractable(false);
  wnd->m_btnRateUs = rate->GetObject();
  return wnd;
}

// --- together ----------------------------------------------------------------------------------

SkinScreens BuildSkinScreens(eng::Object* screens, eng::Object* popups, const std::string& storeUrl) {
  // The shop and the offer go into the screens layer and the rate box into the popups layer, which
  // is drawn over it.
  SkinScreens s;
  s.shop = BuildShop(screens);
  s.offer = BuildSkinOffer(screens);
  s.rateUs = BuildRateUs(popups, storeUrl);
  // Borrowed from the shop, which made the counter, so BuildShop must have run first.
  s.coins = s.shop->m_coinsProc.Get();
  // An object of its own in the scene, outside the canvas, so the canvas being inactive does not
  // hold it back.
  s.nativeRate = screens->GetScene()->CreateObject("NativeRateInApp")->AddComponent<NativeRateInApp>();
  return s;
}

// Call it before the canvas is activated, so that UIProc starts with its screens and hooks in
// place. The shop must not be null, since its fields are set here directly.
void WireSkinScreens(const SkinScreens& skins, UIProc& ui, CameraProc* camera, GameUI* hud) {
  ui.m_wndShop = skins.shop;
  ui.m_skinOffer = skins.offer;
  ui.m_wndRateUS = skins.rateUs;
  skins.shop->m_camProc = camera;
  skins.shop->m_gameUI = hud;
  if (skins.coins) skins.coins->m_gameUI = hud;
  // A local copy of the pointer, so the hook below captures the pointer itself and not the skins
  // reference, which may be gone when the hook runs. The offer object has to outlive the hook.
  wndSkinOffer* offer = skins.offer;
  // These calls go to static functions and need no capture; skinOfferCheckShow is the one hook
  // here that depends on a particular screen.
  ui.m_hooks.rateUsCanShow = [](bool force) { return WndRateUS::CanShow(force); };
  ui.m_hooks.skinOfferCheckShow = [offer] { return offer->CheckShow(); };
  ui.m_hooks.shopCheckAvailableItems = [] { return wndShop::CheckAvailableItems(); };
  ui.m_hooks.canRateInApp = [] { return NativeRateInApp::CanRateInApp(); };
  ui.m_hooks.showNativeRate = [] { return NativeRateInApp::ShowRate(); };
}

}  // namespace qp
