/*
 * Walks the script with a cursor that only moves forward, so BeginFrame applies each entry once,
 * in list order; an entry timed later holds back those behind it. Actions either call a hook at
 * once or leave a request that is collected later.
 */
#include "app/harness.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace qp {

void Harness::BeginFrame() {
  // A tiny epsilon so "at": 1.0 lands on the frame whose clock reads 1.0 despite float sums.
  const double now = eng::Time::GameTime() + 1e-9;
  while (m_next < m_script.size() && m_script[m_next].at <= now) Apply(m_script[m_next++]);
}

void Harness::Apply(const ScriptAction& a) {
  using K = ScriptAction::Kind;
  switch (a.kind) {
    case K::Press:
      if (m_hooks.press) m_hooks.press(a.flag);
      break;
    case K::Click: {
      // An unset hook counts as a click that found no button, so a click action still leaves its
      // trace event.
      const bool clicked = m_hooks.click && m_hooks.click(a.text, a.arg);
      eng::Trace::Emit(clicked ? "click" : "click_ignored", {{"target", a.text}});
      break;
    }
    case K::Ads:
      if (m_hooks.ads) m_hooks.ads(a.text);
      break;
    case K::Clock:
      if (m_hooks.clock) m_hooks.clock(a.seconds);
      break;
    case K::Network:
      if (m_hooks.network) m_hooks.network(a.flag);
      break;
    case K::Autoplay:
      if (m_hooks.autoplay) m_hooks.autoplay(a.flag);
      break;
    case K::Touch:
      if (a.flag) m_touchX = a.x, m_touchY = a.y;
      if (m_hooks.touch) m_hooks.touch(a.flag, m_touchX, m_touchY);
      break;
    case K::Quit:
      m_quit = a.flag;
      break;
    case K::Screenshot:
      m_screenshotPending = a.text;
      if (m_hooks.drawThisFrame) m_hooks.drawThisFrame();
      break;
    case K::Draw:
      if (m_hooks.draw) m_hooks.draw(a.flag);
      break;
    case K::DumpUi:
      // Or-ed, so a false flag cannot cancel a dump already requested in this frame.
      m_dumpUiPending = m_dumpUiPending || a.flag;
      break;
  }
}

void Harness::EndFrame() {
  if (!m_dumpUiPending) return;
  // Cleared before the hook runs, so a request made inside it survives for the next EndFrame.
  m_dumpUiPending = false;
  if (m_hooks.dumpUi) m_hooks.dumpUi();
}

}  // namespace qp
