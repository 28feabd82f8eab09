// The harness contract itself: options, script, preset, trace format, exit status.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/services/store.h"
#include "engine/ui/utf8.h"
#include "harness_run.h"

using qptest::HarnessRun;

TEST(HarnessTest, ShortRunExitsZeroAndStatsAreOneJsonLine) {
  HarnessRun h;
  auto r = h.Run({"--seconds", "1", "--stats"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // Only the first line of stdout is parsed. With exceptions off, bad JSON comes back as a
  // discarded value, and the next check then prints the whole output.
  auto stats = nlohmann::json::parse(r.stdoutText.substr(0, r.stdoutText.find('\n')), nullptr, false);
  ASSERT_TRUE(stats.is_object()) << r.stdoutText;
  // One second is 60 frames of 1/60 s, whatever the real time taken.
  EXPECT_EQ(stats["frames"], 60);
  EXPECT_DOUBLE_EQ(stats["game_seconds"].get<double>(), 1.0);
  for (const char* k : {"wall_seconds", "sim_ms_mean", "sim_ms_max", "peak_objects"})
    EXPECT_TRUE(stats.contains(k)) << k;
}

// Several frames for each display frame (the page's faster-than-real-time play) are the same
// frames: the run stops on the frame it would have and its events do not change.
TEST(HarnessTest, FramesPerTickRunsTheSameFrames) {
  HarnessRun one, several;
  // 20.01 s is 1200.6 frames, so the run ends on frame 1201. That is 171 batches of 7 and 4 frames
  // more, so the faster run has to stop inside a batch.
  const std::vector<std::string> args = {"--autoplay", "--seed", "5", "--seconds", "20.01", "--stats"};
  auto a = one.Run(args);
  std::vector<std::string> faster = args;
  faster.insert(faster.end(), {"--frames-per-tick", "7"});
  auto b = several.Run(faster);
  ASSERT_EQ(a.exitCode, 0) << a.stderrText;
  ASSERT_EQ(b.exitCode, 0) << b.stderrText;
  EXPECT_EQ(nlohmann::json::parse(b.stdoutText.substr(0, b.stdoutText.find('\n')))["frames"], 1201);
  // Left out: what waits on a worker thread (the app-analytics start-up) and real-clock dates.
  const auto steady = [](const std::vector<nlohmann::ordered_json>& trace) {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& e : trace) {
      if (e["ev"] == "analytics" && e["via"] == "delivered") continue;
      // rfind with position 0 matches at the start only, which makes this a prefix test.
      if (e["ev"] == "store" && e["key"].get<std::string>().rfind("n_", 0) == 0) continue;
      out.push_back(e);
    }
    return out;
  };
  const auto ta = steady(a.trace), tb = steady(b.trace);
  // Guards against two nearly empty traces passing as equal. The size check after it keeps tb[i]
  // in range.
  ASSERT_GT(ta.size(), 20u);
  ASSERT_EQ(ta.size(), tb.size());
  for (size_t i = 0; i < ta.size(); ++i) EXPECT_EQ(ta[i], tb[i]) << "event " << i;
}

TEST(HarnessTest, BadOptionsFailWithAOneLineReason) {
  // mentions is looked for anywhere in stderr, so for the last two cases either the option's name
  // or the file's path satisfies it.
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"--seconds", "abc"}, "--seconds"},
      {{"--now", "2024-13-01T00:00:00"}, "--now"},
      {{"--ads", "interstitial=maybe"}, "--ads"},
      {{"--cmp", "sometimes"}, "--cmp"},
      {{"--screen", "1080"}, "--screen"},
      {{"--safe-area", "48,0,34"}, "--safe-area"},
      {{"--frames-per-tick", "0"}, "--frames-per-tick"},
      {{"--no-such-option"}, "--no-such-option"},
      {{"--data-dir", ""}, "--data-dir"},  // not the player's own folder by accident
      {{"--preset", "/nonexistent/preset.json"}, "preset"},
      {{"--script", "/nonexistent/script.jsonl"}, "script"},
  };
  for (const auto& c : cases) {
    HarnessRun h;
    auto r = h.Run(c.args);
    EXPECT_NE(r.exitCode, 0) << c.mentions;
    EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << r.stderrText;
    // Exactly one newline means one complete line, with no usage text after it.
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
  }
}

TEST(HarnessTest, MalformedScriptLineIsNamedBeforeTheRun) {
  const char* bad[][2] = {
      {"{\"at\":1.0,\"press\":true}\n{\"at\":2.0,\"press\":}\n", "line 2"},
      {"{\"at\":1.0,\"press\":true}\n\n{\"at\":\"soon\",\"press\":true}\n", "line 3"},
      {"{\"at\":1.0,\"jump\":true}\n", "line 1"},
      {"{\"at\":1.0,\"press\":true,\"quit\":true}\n", "line 1"},
      {"{\"at\":1.0,\"click\":\"NoDot\"}\n", "line 1"},
      {"{\"at\":1.0,\"touch\":true,\"x\":5}\n", "line 1"},
      {"{\"at\":1.0,\"touch\":true,\"x\":5,\"y\":\"top\"}\n", "line 1"},
      {"{\"at\":1.0,\"touch\":false,\"x\":5,\"y\":5}\n", "line 1"},
      {"{\"at\":1.0,\"press\":true,\"x\":5,\"y\":5}\n", "line 1"},
      {"{\"at\":1.0,\"dump_ui\":1}\n", "line 1"},
      {"{\"at\":1.0,\"screenshot\":\"\"}\n", "line 1"},
  };
  for (auto& b : bad) {
    HarnessRun h;
    auto r = h.Run({"--seconds", "3", "--script", h.WriteFile("s.jsonl", b[0])});
    EXPECT_NE(r.exitCode, 0) << b[0];
    EXPECT_NE(r.stderrText.find(b[1]), std::string::npos) << r.stderrText;
    EXPECT_TRUE(r.trace.empty()) << "nothing runs before the script is read";
  }
}

// dump_ui writes the layout of that frame, in the fields and order of the contract: texts with
// their lines as code point ranges of the shown text, boxes with their kind and backdrop flag.
TEST(HarnessTest, DumpUiWritesEveryDrawnTextAndBoxOfThatFrame) {
  HarnessRun h;
  // The second entry, dump_ui false at 0.6, must write nothing; the time check on each text below
  // would catch a second dump.
  auto r = h.Run({"--seconds", "1", "--lang", "German", "--script",
                  h.WriteFile("s.jsonl", "{\"at\":0.5,\"dump_ui\":true}\n{\"at\":0.6,\"dump_ui\":false}\n")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto texts = r.Events("ui_text"), boxes = r.Events("ui_box");
  ASSERT_FALSE(texts.empty());
  ASSERT_FALSE(boxes.empty());
  bool accept = false;
  for (const auto& t : texts) {
    EXPECT_NEAR(t["t"].get<double>(), 0.5, 0.001) << "only the frame asked for";
    std::vector<std::string> keys;
    // ordered_json keeps keys in the order they were read, so this compares the written order as
    // well as the names.
    for (auto it = t.begin(); it != t.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"t", "ev", "screen", "name", "rect", "size", "text", "lines", "missing"}));
    ASSERT_EQ(t["rect"].size(), 4u);
    EXPECT_TRUE(t["size"].is_number_float());
    // Line ranges count code points, not bytes, so the text is decoded before its length is
    // compared: an "ü" is two bytes but one position.
    const auto cps = eng::DecodeUtf8(t["text"].get<std::string>());
    size_t end = 0;
    for (const auto& line : t["lines"]) {
      // Each line must start where the one before it ended, and the last must end at the text's
      // length, so there are no gaps or overlaps. "Akzeptieren" on a single line would run from 0
      // to 11.
      EXPECT_EQ(line["start"].get<size_t>(), end) << t.dump();
      end = line["end"].get<size_t>();
      EXPECT_LE(end, cps.size());
    }
    EXPECT_EQ(end, cps.size()) << "the lines cover the text: " << t.dump();
    // The consent popup's accept button, translated, on the popup of the first launch.
    if (t["screen"] == "popup" && t["name"].get<std::string>().ends_with("BtnAccept/Face/Label")) {
      accept = true;
      EXPECT_EQ(t["text"], "Akzeptieren");
      EXPECT_EQ(t["missing"], 0);
    }
  }
  EXPECT_TRUE(accept);
  bool shade = false, button = false;
  for (const auto& b : boxes) {
    std::vector<std::string> keys;
    for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "ev", "screen", "name", "rect", "kind", "decor"}));
    EXPECT_TRUE(b["kind"] == "button" || b["kind"] == "image") << b.dump();
    // Names are matched by their ending, so the test does not depend on what the object sits
    // under.
    if (b["name"].get<std::string>().ends_with("GDPRPopup/Shade")) shade = b["decor"].get<bool>();
    if (b["name"].get<std::string>().ends_with("BtnAccept/Base")) button = b["kind"] == "button";
  }
  EXPECT_TRUE(shade) << "the popup's shade is a backdrop";
  EXPECT_TRUE(button);
}

// No --seconds is passed, so the quit entry is what ends this run. The click names a target that
// does not exist and must leave one click_ignored event without failing the run.
TEST(HarnessTest, QuitEndsTheRunAndUnknownClicksAreIgnored) {
  HarnessRun h;
  auto r = h.Run({"--script",
                  h.WriteFile("s.jsonl",
                              "{\"at\":0.5,\"click\":\"WndNothing.onClickNothing\"}\n"
                              "{\"at\":1.0,\"quit\":true}\n"),
                  "--stats"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto ignored = r.Events("click_ignored");
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0]["target"], "WndNothing.onClickNothing");
  EXPECT_EQ(ignored[0].begin().key(), "t") << "t comes first";
  EXPECT_NEAR(ignored[0]["t"].get<double>(), 0.5, 0.02);
  auto stats = nlohmann::json::parse(r.stdoutText.substr(0, r.stdoutText.find('\n')));
  // Quit at 1.0 s may take effect a frame later; 1.02 allows for one frame of about 0.017 s.
  EXPECT_LE(stats["game_seconds"].get<double>(), 1.02);
}

TEST(HarnessTest, PresetIsTypedIntoTheStoreAndABadPresetWritesNothing) {
  HarnessRun h;
  const std::string preset =
      h.WriteFile("p.json", R"({"curr_level": 7, "preset_float": 1.5, "big": 1e3, "name": "x"})");
  auto r = h.Run({"--seconds", "0.1", "--preset", preset});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  {
    // The inner scope ends this store object's life before the loop below starts the program on
    // the same folder again.
    eng::KeyValueStore store;
    ASSERT_TRUE(store.Open(h.DataDir() + "/store.db"));
    // The stored type follows how the number is written: 7 is an int32, while 1.5 and 1e3 are
    // floats. Value compares the type along with the number.
    EXPECT_EQ(store.Get("curr_level"), eng::KeyValueStore::Value(int32_t(7)));
    EXPECT_EQ(store.Get("preset_float"), eng::KeyValueStore::Value(1.5f));
    EXPECT_EQ(store.Get("big"), eng::KeyValueStore::Value(1000.0f)) << "an exponent makes a float";
    EXPECT_EQ(store.Get("name"), eng::KeyValueStore::Value(std::string("x")));
  }
  // In order: not an object, an unsupported type, an integer above the int32 limit of 2147483647,
  // and text that does not parse. The middle two put a valid "a" before the bad key, so finding
  // "a" in the store would mean the preset had been written in part.
  for (const char* bad : {"[1,2]", R"({"a": 1, "b": true})", R"({"a": 2, "b": 5000000000})", "{broken"}) {
    auto rb = h.Run({"--seconds", "0.1", "--preset", h.WriteFile("bad.json", bad)});
    EXPECT_EQ(rb.exitCode, 2) << bad;
    eng::KeyValueStore store;
    ASSERT_TRUE(store.Open(h.DataDir() + "/store.db"));
    EXPECT_FALSE(store.Has("a")) << bad;
  }
}

// Runs side by side compete for the cores, so worker threads finish at different moments in
// each; what they report still lands on the same frame, and the traces match line for line.
TEST(HarnessTest, OneSeedRunSideBySideRepeatsToTheEvent) {
  constexpr int kRuns = 20;
  // Held by pointer so that the growing vector never copies a HarnessRun: a copy would share the
  // folder, and its destructor would delete it.
  std::vector<std::unique_ptr<HarnessRun>> runs;
  // Sized up front, so each thread writes its own element and no lock is needed.
  std::vector<qptest::RunResult> results(kRuns);
  for (int i = 0; i < kRuns; ++i) runs.push_back(std::make_unique<HarnessRun>());
  std::vector<std::thread> threads;
  // i is captured by value because the loop changes it while earlier threads are still running.
  for (int i = 0; i < kRuns; ++i)
    threads.emplace_back([&, i] {
      const HarnessRun& h = *runs[i];
      const std::string script =
          h.WriteFile("press.jsonl", "{\"at\":1.0,\"press\":true}\n{\"at\":1.3,\"press\":false}\n");
      // With the start time fixed by --now, the whole trace can be compared, including the "n_"
      // store keys that FramesPerTickRunsTheSameFrames leaves out.
      results[i] = h.Run({"--preset", h.TermsAnswered(), "--script", script, "--seed", "7", "--seconds", "40", "--now",
                          "2027-01-01T10:00:00"});
    });
  // Every thread must be joined before results is read.
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(results[0].exitCode, 0) << results[0].stderrText;
  // The first frames carry what worker threads report (the analytics service becoming ready
  // lets the first ad's revenue through).
  ASSERT_FALSE(results[0].Events("analytics", "name", "purchase").empty());
  for (int i = 1; i < kRuns; ++i) {
    ASSERT_EQ(results[i].exitCode, 0) << results[i].stderrText;
    ASSERT_EQ(results[i].trace.size(), results[0].trace.size()) << "run " << i;
    // Run 0 is the reference. dump() compares the text of each event, key order included, and the
    // ASSERT stops at the first difference, since later lines would probably differ too.
    for (size_t k = 0; k < results[0].trace.size(); ++k)
      ASSERT_EQ(results[i].trace[k].dump(), results[0].trace[k].dump()) << "run " << i << ", line " << k + 1;
  }
}
