/*
 * Sends each event two ways, first to the trace and then to FireBaseMan, so the trace also shows
 * events that are still waiting there.
 */
#include "base/ya_metrica.h"

#include "base/analytics_trace.h"
#include "base/firebase_man.h"

namespace qp {

void YaMetrica::SendEvent(const std::string& eventName, const Params& parameters) {
  AnalyticsTrace::Emit("YaMetrica", eventName, parameters);
  FireBaseMan::SendEvent(eventName, parameters);
}

// Boxes each text unchanged and in order, then joins the common path above.
void YaMetrica::SendEventStrStr(const std::string& eventName, const StrParams& parameters) {
  Params boxed;
  for (const auto& [key, text] : parameters) boxed.Add(key, ParamValue(text));
  SendEvent(eventName, boxed);
}

}  // namespace qp
