// Button handlers written once (widgets/handler.h): the harness's "Class.handler" name and
// argument text come from the same expression as the call, the call reaches the right object
// (a pointer, a Ref that may be gone, or one looked up when the press comes), and a button
// bound with one is found by that name and argument and calls it.
#include "widgets/handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_selectable.h"

namespace {

using qp::widgets::Handler;

// Stands for a screen controller: records what its handlers were called with.
class FakeScreen : public eng::Component {
  ENG_COMPONENT(FakeScreen)
 public:
  std::vector<std::string> calls;
  void onClickGo() { calls.push_back("go"); }
  void onClickPick(int n) { calls.push_back("pick " + std::to_string(n)); }
  void onClickFlag(bool on) { calls.push_back(on ? "flag on" : "flag off"); }
};

FakeScreen* g_current = nullptr;
FakeScreen& Current() { return *g_current; }

TEST(Handler, NameIsClassDotMemberHoweverTheMemberIsSpelled) {
  const struct {
    const char* member;
    const char* name;
  } cases[] = {
      {"WndMainMenu::onClickShop", "WndMainMenu.onClickShop"},
      {"qp::UIProc::onClickNext", "UIProc.onClickNext"},
      {"UIProc :: onClickNext", "UIProc.onClickNext"},
      {"::qp::wndShop::onClickItem", "wndShop.onClickItem"},
  };
  for (const auto& c : cases) EXPECT_EQ(qp::widgets::HandlerName(c.member), c.name) << c.member;
}

TEST(Handler, TheMacroGivesTheNameTheArgumentTextAndTheCall) {
  FakeScreen panel;
  const struct {
    Handler handler;
    const char* name;
    const char* arg;
    const char* call;
  } cases[] = {
      {QP_HANDLER(FakeScreen::onClickGo, &panel), "FakeScreen.onClickGo", "", "go"},
      {QP_HANDLER(FakeScreen::onClickPick, &panel, 3), "FakeScreen.onClickPick", "3", "pick 3"},
      {QP_HANDLER(FakeScreen::onClickFlag, &panel, true), "FakeScreen.onClickFlag", "true", "flag on"},
      {QP_HANDLER(FakeScreen::onClickFlag, &panel, false), "FakeScreen.onClickFlag", "false", "flag off"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.handler.name, c.name);
    EXPECT_EQ(c.handler.arg, c.arg) << c.name;
    panel.calls.clear();
    c.handler.call();
    EXPECT_EQ(panel.calls, std::vector<std::string>{c.call}) << c.name;
  }
  const Handler named = QP_HANDLER_NAME(FakeScreen::onClickGo);
  EXPECT_EQ(named.name, "FakeScreen.onClickGo");
  EXPECT_FALSE(named.call) << "the name alone calls nothing; the controller binds the call";
}

TEST(Handler, TheTargetIsFoundWhenThePressComesAndAGoneRefCallsNothing) {
  FakeScreen first, second;
  g_current = &first;
  const Handler later = QP_HANDLER(FakeScreen::onClickGo, Current);
  g_current = &second;
  later.call();
  EXPECT_TRUE(first.calls.empty());
  EXPECT_EQ(second.calls, std::vector<std::string>{"go"}) << "the object the function gives at the press";

  eng::Scene scene;
  eng::Object* obj = scene.CreateObject("Screen");
  FakeScreen* owned = obj->AddComponent<FakeScreen>();
  const Handler viaRef = QP_HANDLER(FakeScreen::onClickPick, eng::Ref<FakeScreen>(owned), 2);
  viaRef.call();
  EXPECT_EQ(owned->calls, std::vector<std::string>{"pick 2"});
  scene.DestroyImmediate(obj);
  viaRef.call();  // the panel is gone: nothing is called, nothing crashes
}

TEST(Handler, ThenCallsTheHandlerFirstAndKeepsItsName) {
  FakeScreen panel;
  std::vector<std::string> order;
  Handler h = QP_HANDLER(FakeScreen::onClickGo, &panel).Then([&] {
    order.push_back(panel.calls.empty() ? "next first" : "next after");
  });
  EXPECT_EQ(h.name, "FakeScreen.onClickGo");
  h.call();
  EXPECT_EQ(panel.calls, std::vector<std::string>{"go"});
  EXPECT_EQ(order, std::vector<std::string>{"next after"});
}

TEST(Handler, ABoundButtonIsFoundByNameAndArgumentAndCallsIt) {
  eng::Scene scene;
  eng::Object* canvas = scene.CreateObject("Canvas");
  canvas->AddComponent<eng::RectTransform>();
  canvas->AddComponent<eng::Canvas>();
  FakeScreen* panel = scene.CreateObject("Screen")->AddComponent<FakeScreen>();
  auto button = [&](int n) {
    eng::Object* obj = scene.CreateObject("Button" + std::to_string(n), canvas);
    obj->AddComponent<eng::RectTransform>();
    return qp::widgets::AddButton(obj, QP_HANDLER(FakeScreen::onClickPick, panel, n));
  };
  button(1);
  eng::UIButton* two = button(2);
  ASSERT_EQ(eng::UISelectable::FindByHandler("FakeScreen.onClickPick", "2"), two);
  ASSERT_TRUE(two->Click());
  EXPECT_EQ(panel->calls, std::vector<std::string>{"pick 2"});

  // Rebinding (a shop item shown for another skin) changes both the argument and the call.
  qp::widgets::Bind(two, QP_HANDLER(FakeScreen::onClickPick, panel, 7));
  EXPECT_EQ(eng::UISelectable::FindByHandler("FakeScreen.onClickPick", "2"), nullptr);
  ASSERT_EQ(eng::UISelectable::FindByHandler("FakeScreen.onClickPick", "7"), two);
  ASSERT_TRUE(two->Click());
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"pick 2", "pick 7"}));
}

}  // namespace
