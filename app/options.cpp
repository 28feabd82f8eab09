/*
 * Turns the argument list into an Options struct through two tables, one from option names to
 * value handlers and one from names to bool fields. Parsing runs left to right and stops at the
 * first bad argument with a message in error; a repeated option overwrites its earlier value.
 * Handlers write straight into the caller's struct, some before they check, so after a false
 * return it can hold part of the new values.
 */
#include "app/options.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "engine/platform/device_info.h"
#include "engine/services/clock.h"

namespace qp {
namespace {

bool ParseDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be used up: "1.5x" stops at the x and fails. The self-comparison is false
  // only for NaN, which strtod accepts as "nan". Ranges are left to the callers.
  return !s.empty() && end && *end == '\0' && out == out;
}

// Writes out even when it returns false, so read it only after true. A number too long for long
// long is clamped by strtoll to the type's limit, which then fails the narrower bounds the callers
// pass.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0' && out >= lo && out <= hi;
}

// "MS,SD,MISS": reaction mean and spread in milliseconds, miss share in [0, 1].
bool ParseSkill(const std::string& v, Options& o) {
  double n[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = v.find(',', start);
    // A comma must follow the first two fields and must not follow the third. "250,40,0.1" passes,
    // "250,40" fails at k = 1 and a fourth field fails at k = 2.
    if ((comma == std::string::npos) != (k == 2)) return false;
    if (!ParseDouble(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start), n[k]))
      return false;
    start = comma + 1;
  }
  // Nothing is stored until all three numbers pass, so a bad value leaves the options as they
  // were.
  if (n[0] < 0 || n[0] > 5000 || n[1] < 0 || n[1] > 5000 || n[2] < 0 || n[2] > 1) return false;
  o.skillReactionMs = float(n[0]);
  o.skillSpreadMs = float(n[1]);
  o.skillMiss = float(n[2]);
  o.skillGiven = true;
  // A skill only means something to a built-in player, so giving one switches autoplay on without
  // the separate flag.
  o.autoplay = true;
  return true;
}

bool ParseAdsSpec(const std::string& spec, std::string& error) {
  static const char* formats[] = {"interstitial", "rewarded", "banner", "mrec"};
  static const char* states[] = {"ready", "none", "fail", "early", "nodisplay"};
  size_t start = 0;
  // The bound includes spec.size() so that a trailing comma is caught: "banner=ready," leaves
  // start at 13, the length, and the empty item there is refused. A good spec leaves through the
  // break after its last item.
  while (start <= spec.size()) {
    const size_t comma = spec.find(',', start);
    const std::string item = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t eq = item.find('=');
    bool okFormat = false, okState = false;
    if (eq != std::string::npos) {
      // Format and state are matched separately, so any listed format pairs with any listed state.
      // The split is at the first '=', which makes "banner=ready=x" fail on the state "ready=x".
      for (auto* f : formats) okFormat |= item.substr(0, eq) == f;
      for (auto* s : states) okState |= item.substr(eq + 1) == s;
    }
    if (!okFormat || !okState) {
      error = "--ads: '" + item +
              "' is not format=state (formats interstitial, rewarded, banner, mrec; states ready, none, fail, early, "
              "nodisplay)";
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

// Gives callers outside this file the same rules as --ads; error is written only on failure.
bool IsValidAdsSpec(const std::string& spec, std::string& error) { return ParseAdsSpec(spec, error); }

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  using Handler = std::function<bool(const std::string&)>;
  // Capturing the reference parameter binds to the Options field itself, so the handler stays
  // valid after this lambda returns, for as long as o lives.
  auto str = [](std::string& field) {
    return Handler([&field](const std::string& v) {
      field = v;
      return true;
    });
  };
  const std::map<std::string, Handler> valued = {
      {"--data-dir",
       [&](const std::string& v) {
         // An empty folder name would quietly mean the player's own data folder.
         o.dataDir = v;
         return !v.empty();
       }},
      {"--preset", str(o.presetFile)},
      {"--script", str(o.scriptFile)},
      {"--trace", str(o.traceFile)},
      {"--remote", str(o.remoteFile)},
      {"--device-model", str(o.deviceModel)},
      {"--screenshot", str(o.screenshot)},
      {"--content", str(o.contentDir)},
      {"--seconds",
       [&](const std::string& v) {
         o.secondsGiven = true;
         return ParseDouble(v, o.seconds) && o.seconds >= 0;
       }},
      {"--ad-seconds", [&](const std::string& v) { return ParseDouble(v, o.adSeconds) && o.adSeconds >= 0; }},
      {"--slow-frames", [&](const std::string& v) { return ParseDouble(v, o.slowFrameMs) && o.slowFrameMs >= 0; }},
      {"--frame-dt",
       [&](const std::string& v) {
         o.frameDtGiven = true;
         return ParseDouble(v, o.frameDt) && o.frameDt > 0 && o.frameDt <= 1;
       }},
      {"--seed",
       [&](const std::string& v) {
         long long n;
         // The upper bound is the largest uint32_t, so the cast below loses nothing.
         if (!ParseInt(v, 0, 0xFFFFFFFFll, n)) return false;
         o.seed = uint32_t(n);
         return true;
       }},
      {"--dpi",
       [&](const std::string& v) {
         long long n;
         if (!ParseInt(v, 1, 10000, n)) return false;
         o.dpi = int(n);
         o.dpiGiven = true;
         return true;
       }},
      {"--frames",
       [&](const std::string& v) {
         long long n;
         if (!ParseInt(v, 1, 100000000, n)) return false;
         o.frames = int(n);
         o.framesGiven = true;
         return true;
       }},
      {"--frames-per-tick",
       [&](const std::string& v) {
         long long n;
         if (!ParseInt(v, 1, 64, n)) return false;
         o.framesPerTick = int(n);
         return true;
       }},
      {"--now",
       [&](const std::string& v) {
         eng::DateTime dt;
         o.now = v;
         // The time is kept as text; dt exists only to check that it parses.
         return eng::DateTime::ParseIso(v, dt);
       }},
      {"--skill", [&](const std::string& v) { return ParseSkill(v, o); }},
      {"--safe-area",
       [&](const std::string& v) {
         eng::EdgeInsets insets;
         o.safeArea = v;
         return eng::DeviceInfo::ParseSafeArea(v, insets);
       }},
      {"--lang",
       [&](const std::string& v) {
         o.lang = v;
         return !v.empty() && v.find(' ') == std::string::npos;
       }},
      {"--network",
       [&](const std::string& v) {
         o.network = v == "on";
         return v == "on" || v == "off";
       }},
      {"--cmp",
       [&](const std::string& v) {
         o.cmp = v;
         return v == "not-required" || v == "required" || v == "obtained" || v == "unknown" || v == "error";
       }},
      {"--screen",
       [&](const std::string& v) {
         const size_t x = v.find('x');
         long long w, h;
         // Splits at the first 'x': "1080x1920" gives 1080 and 1920, while "1080x1920x2" fails
         // because ParseInt rejects the leftover "x2".
         if (x == std::string::npos || !ParseInt(v.substr(0, x), 1, 20000, w) ||
             !ParseInt(v.substr(x + 1), 1, 20000, h))
           return false;
         o.screenWidth = int(w);
         o.screenHeight = int(h);
         o.screenGiven = true;
         return true;
       }},
  };
  // These take no value and can only switch a field on.
  const std::map<std::string, bool*> flags = {{"--headless", &o.headless},
                                              {"--autoplay", &o.autoplay},
                                              {"--stats", &o.stats},
                                              {"--free-camera", &o.freeCamera}};

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (auto f = flags.find(a); f != flags.end()) {
      *f->second = true;
      continue;
    }
    // Handled apart from the table because ParseAdsSpec names the faulty item itself, and the
    // table's general "bad value" message would overwrite that.
    if (a == "--ads") {
      if (i + 1 >= args.size()) {
        error = "--ads needs a value";
        return false;
      }
      o.ads = args[++i];
      if (!ParseAdsSpec(o.ads, error)) return false;
      continue;
    }
    auto h = valued.find(a);
    if (h == valued.end()) {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
    // Checked before the index moves on, which keeps the read below in bounds. The next argument
    // is taken as the value even if it starts with dashes.
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    if (!h->second(args[++i])) {
      error = a + ": bad value '" + args[i] + "'";
      return false;
    }
  }
  return true;
}

// Written by hand apart from the tables above, so a new option has to be added in both places.
std::string UsageText() {
  return "usage: quarrypop [--headless] [--data-dir DIR] [--preset FILE] [--script FILE] [--trace FILE|-]\n"
         "                 [--seconds S] [--seed N] [--now YYYY-MM-DDTHH:MM:SS] [--lang NAME] [--remote FILE]\n"
         "                 [--ads SPEC] [--ad-seconds S] [--network on|off] [--cmp STATE] [--screen WxH]\n"
         "                 [--dpi N] [--device-model TEXT] [--safe-area T,R,B,L] [--autoplay] [--stats]\n"
         "                 [--frame-dt S] [--slow-frames MS] [--frames N] [--frames-per-tick N]\n"
         "                 [--screenshot FILE.png --frames N] [--free-camera] [--content DIR]\n"
         "                 [--skill MS,SD,MISS]\n";
}

// A variable that is set but empty counts as unset; otherwise the folder would land at the file
// system's root. With neither variable, the path is relative to the working directory.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quarrypop";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quarrypop";
  return "quarrypop-data";
}

}  // namespace qp
