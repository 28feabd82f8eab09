// The shop's skin pictures in a real window under Xvfb (Mesa's software GL), where the GPU path
// of texture passes runs: the selected skin's card shows its grey ball, lit from the upper left
// (an empty, black or upside-down picture fails). Skipped where xvfb-run is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "harness_run.h"

extern char** environ;

namespace {

constexpr const char* kXvfbRun = "/usr/bin/xvfb-run";
// Each frame steps game time by 1/60 s, so the click at 1.0 s comes at frame 60 of 200 however
// fast or slowly the machine draws.
constexpr const char* kFrameDt = "0.016666667";

std::string ReadText(const std::string& path) {
  std::ostringstream out;
  out << std::ifstream(path).rdbuf();
  return out.str();
}

int RunWindowed(const std::vector<std::string>& args, const std::string& log) {
  std::vector<std::string> argv = {kXvfbRun, "-a", "-s", "-screen 0 1080x1920x24", QP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env = {"ALSOFT_DRIVERS=null"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, kXvfbRun, &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Patch {
  float r = 0, g = 0, b = 0;
  float Brightness() const { return (r + g + b) / 3; }
};

// The mean colour of a 7 × 7 patch around (x, y), given as fractions of the picture's size.
Patch At(const eng::Texture& png, float fx, float fy) {
  const int cx = int(fx * float(png.Width())), cy = int(fy * float(png.Height()));
  Patch p;
  int n = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = cx - 3; x <= cx + 3; ++x) {
      const uint8_t* px = &png.Pixels()[(size_t(y) * size_t(png.Width()) + size_t(x)) * 4];
      p.r += px[0];
      p.g += px[1];
      p.b += px[2];
      ++n;
    }
  p.r /= float(n);
  p.g /= float(n);
  p.b /= float(n);
  return p;
}

TEST(SkinPicturesWindow, TheSelectedSkinsCardShowsItsBallLitFromTheUpperLeft) {
  if (!std::filesystem::exists(kXvfbRun)) GTEST_SKIP() << "no xvfb-run";
  qptest::HarnessRun h;
  const std::string shot = h.DataDir() + "/shop.png";
  const std::string log = h.DataDir() + "/log.txt";
  const int code =
      RunWindowed({"--data-dir", h.DataDir(), "--preset", h.WriteFile("preset.json", R"({"cons": 1})"), "--script",
                   h.WriteFile("script.jsonl", "{\"at\":1.0,\"click\":\"WndMainMenu.onClickShop\"}\n"), "--screenshot",
                   shot, "--frames", "200", "--frame-dt", kFrameDt},
                  log);
  ASSERT_EQ(code, 0) << ReadText(log);
  const eng::TexturePtr png = eng::Texture::LoadFile(shot);
  ASSERT_TRUE(png) << ReadText(log);
  // The first card of the grid holds skin 0, the selected one: a grey ball on light green.
  const float cx = 0.222f, cy = 0.290f, r = 0.090f;  // ball centre and radius, fractions of the width
  const float ry = r * float(png->Width()) / float(png->Height());
  const Patch middle = At(*png, cx, cy);
  EXPECT_LT(std::abs(middle.r - middle.g), 12) << middle.r << " " << middle.g << " " << middle.b;
  EXPECT_LT(std::abs(middle.g - middle.b), 12) << middle.r << " " << middle.g << " " << middle.b;
  EXPECT_GT(middle.Brightness(), 50);
  EXPECT_LT(middle.Brightness(), 190);  // not the card's light green showing through
  const Patch upperLeft = At(*png, cx - 0.4f * r, cy - 0.4f * ry);
  const Patch lowerLeft = At(*png, cx - 0.4f * r, cy + 0.4f * ry);
  const Patch lowerRight = At(*png, cx + 0.4f * r, cy + 0.4f * ry);
  EXPECT_GT(upperLeft.Brightness(), lowerLeft.Brightness() + 15);  // the picture is the right way up
  EXPECT_GT(upperLeft.Brightness(), lowerRight.Brightness() + 15);
}

}  // namespace
