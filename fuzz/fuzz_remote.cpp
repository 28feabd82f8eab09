// The remote-configuration document and its typed reads: any body, of any size or depth, must
// leave usable values (the corpus holds a document nested past the depth limit; tools/fuzz.sh
// lets inputs grow large enough to reach it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/services/json_value.h"
#include "engine/services/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::RemoteConfig remote(nullptr);
  remote.CompleteLocally(200, text);  // as a server's answer: bounded before it is kept
  const nlohmann::json& values = remote.Values();
  if (!values.is_object()) __builtin_trap();
  for (auto it = values.begin(); it != values.end(); ++it) {
    const float f = remote.GetFloat(it.key(), 1.5f);
    if (!std::isfinite(f)) __builtin_trap();
    remote.GetInt(it.key(), 7);
    remote.GetBool(it.key(), true);
    remote.GetString(it.key(), "d");
    eng::JsonAsInt(it.value());
    eng::JsonAsFloat(it.value());
    eng::JsonAsBool(it.value());
    eng::JsonAsString(it.value());
  }
  // What is kept can be written and read back (the cache's path).
  const nlohmann::json reread = eng::RemoteConfig::ParseDocument(values.dump());
  if (!reread.is_object()) __builtin_trap();
  return 0;
}
