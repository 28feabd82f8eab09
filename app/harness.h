// The headless harness at run time: applies the script's actions on the first frame at or after
// their time (before that frame's updates), routes clicks to registered button handlers and
// reports `click` / `click_ignored`. The app registers the hooks the actions reach.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/script.h"
#include "engine/core/main_loop.h"

namespace qp {

class Harness : public eng::System {
 public:
  struct Hooks {
    std::function<void(bool pressed)> press;
    // A finger down at a screen point (pixels, top left origin) or lifted where it went down.
    std::function<void(bool down, float x, float y)> touch;
    // True when the button bound to target ("Class.handler") is shown and clickable; then click it.
    std::function<bool(const std::string& target, const std::optional<nlohmann::json>& arg)> click;
    std::function<void(const std::string& spec)> ads;
    std::function<void(double seconds)> clock;
    std::function<void(bool connected)> network;
    std::function<void(bool on)> autoplay;
    // Runs after the frame's layout (the end of the frame the action lands on).
    std::function<void()> dumpUi;
    // Drawing of the frames on or off; a screenshot draws its frame either way.
    std::function<void(bool on)> draw;
    std::function<void()> drawThisFrame;
  };

  explicit Harness(std::vector<ScriptAction> script) : m_script(std::move(script)) {}
  Hooks& GetHooks() { return m_hooks; }

  void BeginFrame() override;
  void EndFrame() override;
  // The file a `screenshot` action asked for on this frame ("" for none); asking clears it.
  std::string TakeScreenshotRequest() { return std::exchange(m_screenshotPending, {}); }
  bool QuitRequested() const { return m_quit; }
  // Applies one action now (also used by tests).
  void Apply(const ScriptAction& a);

 private:
  std::vector<ScriptAction> m_script;
  size_t m_next = 0;
  Hooks m_hooks;
  bool m_quit = false;
  float m_touchX = 0, m_touchY = 0;  // where the scripted finger went down
  bool m_dumpUiPending = false;
  std::string m_screenshotPending;
};

}  // namespace qp
