// A persisted store in a scratch folder with the clock and remote configuration Stats needs,
// removed when the test ends. Reopen() starts over as a fresh install.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"

namespace qp::testing {

struct ScratchStore {
  ScratchStore() {
    char pattern[] = "/tmp/qp-scratch-XXXXXX";
    if (mkdtemp(pattern)) dir = pattern;
    EXPECT_FALSE(dir.empty());
    EXPECT_TRUE(store.Open(dir + "/store.db"));
  }
  ~ScratchStore() {
    store.Close();
    std::filesystem::remove_all(dir);
  }
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;

  void Reopen() {
    store.Close();
    std::filesystem::remove(dir + "/store.db");
    EXPECT_TRUE(store.Open(dir + "/store.db"));
  }

  std::string dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
};

}  // namespace qp::testing
