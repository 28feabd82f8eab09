// A window that is hidden pauses the game and a shown one goes on from where it was: the program
// in a real window on an Xvfb display of the test's own, whose window the test unmaps and maps as
// a desktop does when the game is hidden (without a window manager there is no minimising; SDL
// reports both alike). Game time is read from the trace. Skipped where Xvfb is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness_run.h"

// Last: its macros (None, Bool, Status) would break the test library's headers.
#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
// Only a program that never gets there reaches it.
constexpr double kGuardSeconds = 120;

pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Waits (a few milliseconds at a time) until done holds or the guard runs out.
bool WaitFor(const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kGuardSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The latest game time in the trace so far.
double LatestTime(const std::string& trace) {
  std::ifstream in(trace);
  double latest = -1;
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("t")) latest = std::max(latest, j["t"].get<double>());
  }
  return latest;
}

// The game's window: the one shown child of the root (there is no window manager).
Window GameWindow(Display* d) {
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width >= 100) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

TEST(WindowPause, AHiddenWindowStopsGameTimeAndAShownOneGoesOn) {
  if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  qptest::HarnessRun h;
  // A display number of our own: Xvfb picks a free one and writes it to the pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t xvfb =
      Spawn({kXvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1080x1920x24", "-nolisten", "tcp"}, {});
  close(fds[1]);
  ASSERT_GT(xvfb, 0);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
  const std::string display = ":" + number;

  const std::string trace = h.DataDir() + "/trace.jsonl";
  // No --frame-dt: a window's game time is its real frame time, and that is what a hidden
  // window stops.
  const pid_t game = Spawn({QP_BINARY, "--data-dir", h.DataDir(), "--trace", trace, "--autoplay", "--seed", "1",
                            "--seconds", "60", "--screen", "540x960", "--preset", h.TermsAnswered()},
                           {"DISPLAY=" + display, "ALSOFT_DRIVERS=null"});
  ASSERT_GT(game, 0);
  Display* x = XOpenDisplay(display.c_str());
  Window win = 0;
  if (x) WaitFor([&] { return (win = GameWindow(x)) != 0; });
  const bool playing = x && win && WaitFor([&] { return LatestTime(trace) >= 2.0; });
  double before = -1, hidden = -1, shown = -1;
  if (playing) {
    XUnmapWindow(x, win);
    XSync(x, False);
    before = LatestTime(trace);
    // Long enough that a running game would be seconds further on, however busy the machine:
    // each frame moves time by its real length, up to a tenth of a second.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    hidden = LatestTime(trace);
    XMapWindow(x, win);
    XSync(x, False);
    WaitFor([&] { return (shown = LatestTime(trace)) >= hidden + 1.0; });
  }
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  if (x) XCloseDisplay(x);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  ASSERT_TRUE(x) << "no connection to " << display;
  ASSERT_NE(win, 0u) << "the game's window never showed";
  ASSERT_TRUE(playing) << "the game never reached 2 s of play";
  // The frames already under way when the window went may still count (a tenth of a second each).
  EXPECT_LT(hidden - before, 0.35) << "game time ran on while the window was hidden";
  EXPECT_GE(shown, hidden + 1.0) << "the shown window did not go on";
}

}  // namespace
