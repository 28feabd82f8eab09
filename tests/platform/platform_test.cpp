// Haptic taps and their observer; the windows that need no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/haptics.h"
#include "engine/platform/platform_window.h"

namespace {

using eng::HapticKind;

TEST(Haptics, TapsReachTheDeviceAndObserverOnlyWhileEnabled) {
  eng::NullHaptics haptics;
  std::vector<std::string> trace;
  haptics.SetObserver([&](HapticKind k) { trace.push_back(eng::HapticKindName(k)); });
  haptics.Light();
  haptics.Heavy();
  // Taps made while disabled are dropped, not queued: the Medium and Light taps below reach
  // neither trace nor count, so Light stays at 1 and Medium gets its 1 from the tap after
  // re-enabling.
  haptics.SetEnabled(false);
  haptics.Medium();
  haptics.Light();
  haptics.SetEnabled(true);
  haptics.Medium();
  EXPECT_EQ(trace, (std::vector<std::string>{"light", "heavy", "medium"}));
  EXPECT_EQ(haptics.TapCount(HapticKind::Light), 1);
  EXPECT_EQ(haptics.TapCount(HapticKind::Medium), 1);
  EXPECT_EQ(haptics.TapCount(HapticKind::Heavy), 1);
}

TEST(Haptics, InstanceIsTheInstalledServiceOrTheBuiltInOne) {
  eng::Haptics& builtIn = eng::Haptics::Instance();
  eng::NullHaptics mine;
  eng::Haptics::Install(&mine);
  eng::Haptics::Instance().Heavy();
  EXPECT_EQ(mine.TapCount(HapticKind::Heavy), 1);
  // Installing null brings the built-in service back. It must happen before the test ends, because
  // Install was given a pointer to the local `mine`, which dies with this scope.
  eng::Haptics::Install(nullptr);
  EXPECT_EQ(&eng::Haptics::Instance(), &builtIn);
}

TEST(Window, TheNullWindowHasOnlyASize) {
  auto window = eng::PlatformWindow::CreateNull(1080, 2340);
  EXPECT_TRUE(window->IsNull());
  EXPECT_EQ(window->DrawableWidth(), 1080);
  EXPECT_EQ(window->DrawableHeight(), 2340);
  auto* null = static_cast<eng::NullWindow*>(window.get());
  null->SetMinimised(true);
  EXPECT_TRUE(window->IsMinimised());
  // Resizing swaps the two sizes given at creation, so a width that kept its old value would still
  // read 1080 and fail.
  null->Resize(2340, 1080);
  EXPECT_EQ(window->Width(), 2340);
  EXPECT_FALSE(window->QuitRequested());
  window->RequestQuit();
  EXPECT_TRUE(window->QuitRequested());
}

// SDL's dummy video driver has no OpenGL: creation must fail politely, with one line.
TEST(Window, NoGlContextMeansNullAndOneLogLine) {
  // Set before Create, since SDL picks its video driver from the environment when video starts;
  // the 1 replaces a value that is already set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::vector<std::string> lines;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
  auto window = eng::PlatformWindow::Create(eng::WindowConfig{});
  // The sink holds a reference to the local `lines`, so it is removed here, ahead of the skip
  // below, which returns from the test.
  eng::SetLogSink({});
  unsetenv("SDL_VIDEODRIVER");
  if (window) GTEST_SKIP() << "this SDL's dummy driver made a GL context";
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
