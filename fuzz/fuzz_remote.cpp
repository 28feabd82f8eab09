// The remote-configuration document and its typed reads: any body must leave usable values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/services/json_value.h"
#include "engine/services/remote_config.h"

// A document that fails to parse is skipped twice over: it is never applied, and is_object() is
// false for it, so no key is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  eng::RemoteConfig remote(nullptr);
  if (!doc.is_discarded()) remote.CompleteLocally(doc, 200);
  if (doc.is_object()) {
    // The keys come from the document itself, so each typed read meets a key that is present,
    // whatever JSON type its value has.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const float f = remote.GetFloat(it.key(), 1.5f);
      // Of the reads, this is the one whose result is tested.
      if (!std::isfinite(f)) __builtin_trap();
      remote.GetInt(it.key(), 7);
      remote.GetBool(it.key(), true);
      remote.GetString(it.key(), "d");
      eng::JsonAsInt(it.value());
      eng::JsonAsFloat(it.value());
      eng::JsonAsBool(it.value());
      eng::JsonAsString(it.value());
    }
  }
  return 0;
}
