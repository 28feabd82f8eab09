/*
 * Checks seeding, saved state and range limits of the random generator, whose state is static and
 * shared, so each test seeds it before its first draw.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

TEST(RandomTest, RestoredStateRepeatsTheSameDraws) {
  eng::Random::InitState(42);
  // A few draws first, so the saved state lies in the middle of the stream and differs from a
  // fresh seed.
  for (int i = 0; i < 5; ++i) eng::Random::Range(0, 100);
  const auto saved = eng::Random::GetState();
  std::vector<float> first;
  for (int i = 0; i < 20; ++i) first.push_back(eng::Random::Range(-1.0f, 1.0f) + float(eng::Random::Range(0, 7)));
  eng::Random::SetState(saved);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(first[i], eng::Random::Range(-1.0f, 1.0f) + float(eng::Random::Range(0, 7)));
}

TEST(RandomTest, SameSeedSameStreamOtherSeedOtherStream) {
  eng::Random::InitState(7);
  const uint32_t a = eng::Random::NextU32();
  eng::Random::InitState(7);
  EXPECT_EQ(a, eng::Random::NextU32());
  eng::Random::InitState(8);
  EXPECT_NE(a, eng::Random::NextU32());
}

TEST(RandomTest, IntegerDrawExcludesTheUpperEndRealDrawIncludesBoth) {
  eng::Random::InitState(1);
  bool sawLow = false;
  for (int i = 0; i < 10000; ++i) {
    const int v = eng::Random::Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLow |= v == 3;
    const float f = eng::Random::Range(0.5f, 2.0f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_TRUE(sawLow);
  // Empty and reversed ranges return the first argument.
  EXPECT_EQ(eng::Random::Range(5, 5), 5);
  EXPECT_EQ(eng::Random::Range(5, 2), 5);
}
