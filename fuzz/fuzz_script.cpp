// The harness script reader: any text is either a sorted list of actions or one error line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<qp::ScriptAction> actions;
  std::string error;
  const bool ok = qp::ParseScript(text, actions, error);
  if (ok != error.empty()) __builtin_trap();
  if (!ok && !actions.empty()) __builtin_trap();
  for (size_t i = 1; i < actions.size(); ++i)
    if (actions[i].at < actions[i - 1].at) __builtin_trap();
  return 0;
}
