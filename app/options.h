// The quarrypop command line: harness options (docs/harness.md) and the windowed extras.
// ParseOptions fills Options or returns false with a one-line reason.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qp {

struct Options {
  bool headless = false;
  std::string dataDir;  // empty: the per-user data folder
  std::string presetFile;
  std::string scriptFile;
  std::string traceFile;  // "-" is standard output
  double seconds = 600;
  bool secondsGiven = false;  // a window runs until closed unless --seconds is given
  std::optional<uint32_t> seed;
  std::string now;   // YYYY-MM-DDTHH:MM:SS, empty: the system clock
  std::string lang;  // localization table name, empty: from the environment
  std::string remoteFile;
  std::string ads;  // format=state list
  double adSeconds = 1.0;
  bool network = true;
  std::string cmp = "not-required";
  int screenWidth = 1080;
  int screenHeight = 1920;
  bool screenGiven = false;
  int dpi = 420;
  bool dpiGiven = false;  // a window otherwise takes the display's density
  std::string deviceModel = "desktop";
  std::string safeArea;  // --safe-area T,R,B,L in screen pixels; empty: none (a browser reports its own)
  bool autoplay = false;
  bool stats = false;
  double slowFrameMs = -1;  // >= 0: report every frame whose simulation took more CPU ms, on stderr
  double frameDt = 1.0 / 60.0;
  bool frameDtGiven = false;  // a window then steps game time by it too (recordings, contact sheets)
  // Frames run for each one the display asks for (with --frame-dt): the page plays faster than
  // real time for soak runs and memory benchmarks, drawing and presenting only the last of them.
  int framesPerTick = 1;
  std::string screenshot;  // write this PNG at frame `frames` and exit
  int frames = 1;
  bool framesGiven = false;  // --frames without --screenshot: exit after that many frames
  bool freeCamera = false;   // the W/A/S/D inspection camera
  std::string contentDir;    // empty: the built-in content folder
  // --skill MS,SD,MISS: the built-in player with a person's reaction time (mean and spread in
  // milliseconds) and a share of walls it does not see (app/skill_player.h); implies autoplay.
  bool skillGiven = false;
  float skillReactionMs = 180;
  float skillSpreadMs = 40;
  float skillMiss = 0.02f;
};

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string UsageText();

// Default data folder: $XDG_DATA_HOME/quarrypop or ~/.local/share/quarrypop.
std::string DefaultDataDir();

}  // namespace qp
