// The single observation point of analytics traffic: every event handed to a facade
// (`Analytics`, `YaMetrica`, `GameAnalytics`, `FBMan`) and every event the app-analytics client
// actually received ("delivered", with its typed parameters) passes through Emit. The harness
// sets one sink at start-up and writes the events to its trace; with no sink Emit does nothing.
#pragma once
#include <functional>
#include <string>

#include "base/analytics_params.h"

namespace qp {

class AnalyticsTrace {
 public:
  using Sink = std::function<void(const char* via, const std::string& name, const Params& params)>;

  // An empty function removes the sink.
  static void SetSink(Sink sink) { s_sink = std::move(sink); }
  static bool Enabled() { return static_cast<bool>(s_sink); }
  static void Emit(const char* via, const std::string& name, const Params& params) {
    if (s_sink) s_sink(via, name, params);
  }

 private:
  static inline Sink s_sink;
};

}  // namespace qp
