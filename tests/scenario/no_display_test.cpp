// A windowed run where no screen can be reached says so in one line and exits 2, instead of
// running in SDL's off-screen fallback where nobody sees it, and opens no sound device first;
// headless runs and screenshots need no display and run as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness_run.h"

namespace {

using qptest::HarnessRun;

// What a shell over ssh has: no display variables (and no driver asked for), plus `extra`.
HarnessRun::Launch NoDisplay(bool headless, std::vector<std::string> extra = {}) {
  HarnessRun::Launch launch;
  launch.headless = headless;
  launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  launch.setEnv = {"ALSOFT_DRIVERS=null"};
  launch.setEnv.insert(launch.setEnv.end(), extra.begin(), extra.end());
  return launch;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(NoDisplay, AWindowedRunSaysSoInOneLineAndExitsTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
  } cases[] = {
      {"no display variables", {}},
      {"a display nobody serves", {"DISPLAY=:4242"}},
      {"the X11 driver asked for and unreachable", {"SDL_VIDEODRIVER=x11"}},
  };
  for (const Case& c : cases) {
    HarnessRun h;
    // --seconds bounds the run should the program open its window off screen after all.
    const auto r = h.Run({"--seconds", "4"}, NoDisplay(false, c.env));
    EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.stderrText;
    // Libraries may log on their own; the program's word is one line, the last.
    std::vector<std::string> ours;
    for (const std::string& line : Lines(r.stderrText))
      if (line.rfind("quarrypop:", 0) == 0) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << c.what << "\n" << r.stderrText;
    EXPECT_EQ(Lines(r.stderrText).back(), ours[0]) << c.what;
    // Nor is any sound device opened to find that out.
    EXPECT_EQ(r.stderrText.find("[audio]"), std::string::npos) << c.what << "\n" << r.stderrText;
    for (const char* hint : {"no display", "DISPLAY", "--headless", "web/serve.sh"})
      EXPECT_NE(ours[0].find(hint), std::string::npos) << c.what << ": " << hint << " in " << ours[0];
  }
}

TEST(NoDisplay, HeadlessRunsAndScreenshotsNeedNone) {
  HarnessRun h;
  const auto headless = h.Run({"--seconds", "1"}, NoDisplay(true));
  EXPECT_EQ(headless.exitCode, 0) << headless.stderrText;
  const std::string shot = h.DataDir() + "/menu.png";
  const auto screenshot = h.Run({"--screenshot", shot, "--frames", "3"}, NoDisplay(false));
  EXPECT_EQ(screenshot.exitCode, 0) << screenshot.stderrText;
  EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << screenshot.stderrText;
}

}  // namespace
