// The floor of the game's windowed start-up and memory: a bare SDL2 + GL program that opens a
// 1080 × 1920 window with the engine's context (OpenGL 3.3 core, double buffer, depth 24,
// stencil 8, vsync), clears a 4× multisampled target of the window's size, resolves it into the
// window and presents that one frame; nothing else. Each iteration starts it as a process of
// its own and then the game (`quarrypop --frames 1 --stats --screen 1080x1920`), one after the
// other, so both see the same machine. Counters are medians: the first frame in ms from each
// program's globals to its first present, the peak resident memory in MB, and the ratios (game
// first frame ÷ bare, target ≤ 1.2; game peak − bare, target ≤ 40 MB).
//
//   ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1080x1920x24" build/release/bench/bench_bare_window
//
// QP_GAME_BINARY names another game binary (default: ../quarrypop next to this program). Without
// a display the benchmark reports an error and skips.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const auto kProgramStart = std::chrono::steady_clock::now();
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kSamples = 4;
constexpr const char* kChildFlag = "--bare-window-child";

// The child: one cleared frame through a multisampled target; prints its first-frame ms.
int RunBareWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 3;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 3;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return 3;
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);

  GLuint fbo = 0, color = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 4;
  glViewport(0, 0, w, h);
  glClearColor(0.2f, 0.4f, 0.8f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  SDL_GL_SwapWindow(window);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
  std::printf("{\"first_frame_ms\":%.3f}\n", ms);
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

struct ChildRun {
  bool ok = false;
  double firstFrameMs = 0;
  double peakMb = 0;
};

// Runs argv to its end; its stdout's "first_frame_ms" and its peak resident memory.
ChildRun Run(const std::vector<std::string>& args) {
  ChildRun result;
  int out[2];
  if (pipe(out) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  std::array<char, 4096> buffer;
  for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), size_t(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  const size_t at = text.find("\"first_frame_ms\":");
  if (at == std::string::npos) return result;
  result.firstFrameMs = std::strtod(text.c_str() + at + std::strlen("\"first_frame_ms\":"), nullptr);
  result.peakMb = double(usage.ru_maxrss) / 1024.0;  // KB on Linux
  result.ok = true;
  return result;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string GameBinary() {
  if (const char* given = std::getenv("QP_GAME_BINARY")) return given;
  return (std::filesystem::path(SelfPath()).parent_path().parent_path() / "quarrypop").string();
}

void BM_BareWindowVsGame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const std::string game = GameBinary();
  if (!std::filesystem::exists(game)) {
    state.SkipWithError(("no game binary at " + game + " (set QP_GAME_BINARY)").c_str());
    return;
  }
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::vector<double> bareMs, bareMb, gameMs, gameMb;
  for (auto _ : state) {
    const ChildRun bare = Run({SelfPath(), kChildFlag});
    const std::string dataDir = std::filesystem::temp_directory_path() / ("qp_bare_window_" + std::to_string(getpid()));
    std::filesystem::remove_all(dataDir);
    const ChildRun run = Run({game, "--frames", "1", "--stats", "--screen", "1080x1920", "--data-dir", dataDir});
    std::filesystem::remove_all(dataDir);
    if (!bare.ok || !run.ok) {
      state.SkipWithError(!bare.ok ? "the bare window did not present a frame" : "the game run failed");
      return;
    }
    bareMs.push_back(bare.firstFrameMs);
    bareMb.push_back(bare.peakMb);
    gameMs.push_back(run.firstFrameMs);
    gameMb.push_back(run.peakMb);
  }
  const double bMs = Median(bareMs), gMs = Median(gameMs), bMb = Median(bareMb), gMb = Median(gameMb);
  state.counters["bare_first_frame_ms"] = bMs;
  state.counters["game_first_frame_ms"] = gMs;
  state.counters["first_frame_ratio"] = bMs > 0 ? gMs / bMs : 0;
  state.counters["bare_peak_mb"] = bMb;
  state.counters["game_peak_mb"] = gMb;
  state.counters["peak_mb_over_bare"] = gMb - bMb;
}
BENCHMARK(BM_BareWindowVsGame)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return RunBareWindow();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
