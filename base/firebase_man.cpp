/*
 * Holds events until the app-analytics client has its dependencies, then sends them with parameter
 * types worked out from their text. Init starts the check and OnDependencies sets _initialized,
 * possibly on a worker thread. The waiting events are not sent at that point: the next SendEvent
 * delivers them ahead of its own. Purchases skip both the queue and the retyping.
 */
#include "base/firebase_man.h"

#include <charconv>
#include <cmath>

#include "base/analytics_trace.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"

namespace qp {
namespace {

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool ReadInt32(std::string_view text, int& out) {
  text = Trim(text);
  // from_chars refuses a leading plus, so one is removed: "+7" reads as 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up, so "12a" and "1.5" fail here. 2147483648 is out of range and
  // falls through to ReadFloat.
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool ReadFloat(std::string_view text, float& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; only real numbers count as numbers here.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  const float f = float(v);
  // 1e39 fits a double but not a float, so it is refused and stays text.
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

}  // namespace

FireBaseMan& FireBaseMan::Instance() {
  static FireBaseMan instance;
  return instance;
}

void FireBaseMan::Init() {
  ENG_ASSERT(s_client, "call FireBaseMan::SetClient with the app-analytics client before FireBaseMan::Init");
  // Captured by value so that the answer can be matched to the Init that asked for it.
  const int generation = s_generation.load();
  s_client->CheckAndFixDependencies(
      [generation](AppAnalyticsClient::DependencyStatus status) { OnDependencies(generation, status); });
}

void FireBaseMan::OnDependencies(int generation, AppAnalyticsClient::DependencyStatus status) {
  // Reset advances the counter, so an answer asked for at generation 4 is ignored once it stands
  // at 5.
  if (generation != s_generation.load()) return;
  if (status != AppAnalyticsClient::DependencyStatus::Available) {
    // This may run on a worker thread: the log line goes through the main loop.
    const std::string line =
        std::string("could not resolve the app-analytics dependencies: ") + AppAnalyticsClient::StatusName(status);
    eng::MainQueue::Post([line] { eng::LogError("analytics", line); });
    return;
  }
  if (s_client) s_client->SetSessionTimeout(kSessionTimeoutSeconds);
  // Set last, so whoever sees the flag can rely on the session timeout having been requested.
  _initialized.store(true, std::memory_order_release);
}

void FireBaseMan::SendEvent(const std::string& name, const Params& parameters) {
  if (!IsInitialized()) {
    _laterEvents.push_back(FBLaterEvent{name, parameters});
    return;
  }
  if (!_laterEvents.empty()) {
    // Swap out first: a client that sends from inside LogEvent must not see a half-sent list.
    std::vector<FBLaterEvent> waiting;
    waiting.swap(_laterEvents);
    for (const FBLaterEvent& e : waiting) _sendEvent(e.name, e.parameters);
  }
  _sendEvent(name, parameters);
}

void FireBaseMan::SendEventPurchase(const std::string& adUnit, const std::string& networkName,
                                    const std::string& country, double price, const std::string& currency) {
  // Unlike SendEvent, a purchase before initialisation is dropped, not queued.
  if (!IsInitialized() || !s_client) return;
  Params p;
  // The price stays a float even when whole; through TypeParameters 2.0 would arrive as the
  // integer 2.
  p.Add("value", float(price)).Add("currency", currency).Add("adUnitIdentifier", adUnit);
  p.Add("networkName", networkName).Add("location", country);
  AnalyticsTrace::Emit("delivered", "purchase", p);
  s_client->LogEvent("purchase", p);
}

Params FireBaseMan::TypeParameters(const Params& parameters) {
  Params typed;
  for (const auto& [key, value] : parameters) {
    std::string text = ParamText(value);
    int i = 0;
    float f = 0;
    // Integers are tried first, so a float 3.0, whose text is "3", is delivered as int 3. The
    // string "0.5" becomes a float, and true becomes the string "True".
    if (ReadInt32(text, i))
      typed.Add(key, ParamValue(i));
    else if (ReadFloat(text, f))
      typed.Add(key, ParamValue(f));
    else
      typed.Add(key, ParamValue(std::move(text)));
  }
  return typed;
}

void FireBaseMan::_sendEvent(const std::string& name, const Params& parameters) {
  const Params typed = TypeParameters(parameters);
  // The trace gets the retyped parameters, the same ones the client receives.
  AnalyticsTrace::Emit("delivered", name, typed);
  if (s_client) s_client->LogEvent(name, typed);
}

// Waiting events are discarded, not sent. The client is cleared too, so SetClient must come before
// the next Init.
void FireBaseMan::Reset() {
  s_generation.fetch_add(1);
  _initialized.store(false);
  _laterEvents.clear();
  s_client = nullptr;
}

}  // namespace qp
