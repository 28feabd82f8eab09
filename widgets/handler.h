// What a button does, written once: QP_HANDLER(WndMainMenu::onClickShop, menu) is both the name
// the harness presses the button by ("WndMainMenu.onClickShop", taken from the member's own
// spelling) and the call a press makes (menu->onClickShop()). The screen assembly binds every
// button of the game's screens this way; the shop binds its items' buttons with it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/ref.h"

namespace eng {
class Object;
class UIButton;
}  // namespace eng

namespace qp::widgets {

struct Handler {
  std::string name;  // "Class.handler"
  std::string arg;   // the argument as the harness gives it ("true", "2"); empty without one
  std::function<void()> call;

  // The same handler, calling `next` after its own call (a press two parts hear).
  Handler Then(std::function<void()> next) &&;
};

// "WndMainMenu::onClickShop" (or "qp::WndMainMenu::onClickShop") -> "WndMainMenu.onClickShop".
std::string HandlerName(std::string_view member);
inline std::string HandlerArg() { return ""; }
inline std::string HandlerArg(bool value) { return value ? "true" : "false"; }
inline std::string HandlerArg(int value) { return std::to_string(value); }

template <class T>
inline constexpr bool kIsRef = false;
template <class T>
inline constexpr bool kIsRef<eng::Ref<T>> = true;

// The target is an object pointer; an eng::Ref (the press does nothing once the object is
// gone); or a function that gives the object when the press comes (the scene's UIProc, made
// after the buttons). An argument is passed to the call and is the harness's "arg".
template <auto Method, class Target, class... Args>
Handler MakeHandler(std::string_view member, Target target, Args... args) {
  static_assert(sizeof...(Args) <= 1, "a handler takes one argument at the most, as the harness passes one");
  std::function<void()> call;
  if constexpr (kIsRef<Target>)
    call = [target, args...] {
      if (auto* object = target.Get()) (object->*Method)(args...);
    };
  else if constexpr (std::is_invocable_v<Target>)
    call = [target, args...] { (target().*Method)(args...); };
  else
    call = [target, args...] { (target->*Method)(args...); };
  return {HandlerName(member), HandlerArg(args...), std::move(call)};
}

// The name alone, for a button of a template whose controller binds the call on each copy.
template <auto Method>
Handler NamedHandler(std::string_view member) {
  return {HandlerName(member), "", nullptr};
}

// A button on `obj` bound to the handler; Bind rebinds an existing one.
eng::UIButton* AddButton(eng::Object* obj, Handler on);
void Bind(eng::UIButton* button, Handler on);

}  // namespace qp::widgets

// QP_HANDLER(Class::method, target[, argument]) and QP_HANDLER_NAME(Class::method): the member is
// spelled once, for the name and for the call (or, for the name alone, checked to exist).
#define QP_HANDLER(member, ...) ::qp::widgets::MakeHandler<&member>(#member, __VA_ARGS__)
#define QP_HANDLER_NAME(member) ::qp::widgets::NamedHandler<&member>(#member)
