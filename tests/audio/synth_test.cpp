// The recipe synthesizer: exact length, deterministic output, envelopes, sweeps, loops,
// filters and what a broken recipe gives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth_recipe.h"
#include "engine/core/log.h"

namespace {

using nlohmann::json;

// Uses EXPECT, so a failed recipe is reported with its text and the test goes on with whatever
// samples came back.
std::vector<float> Render(const json& recipe) {
  eng::SynthResult r = eng::SynthesizeRecipe(recipe);
  EXPECT_EQ(r.error, "") << recipe.dump();
  return r.samples;
}

// Counts sign changes in [from, to), a simple measure of pitch. Zero counts as positive: 0.5, 0,
// -0.2, 0.3 gives 2.
int ZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

// Covers [from, to) without a bounds check, so callers must keep to within the sample count.
float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// The largest jump between neighbouring samples, used as the yardstick for what counts as a click.
float MaxStep(const std::vector<float>& s) {
  float m = 0;
  for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::abs(s[i] - s[i - 1]));
  return m;
}

// Collects every log line above Info while it lives. The sink holds this object's address, so the
// destructor must remove it, and a second capture alive at the same time would take over the sink.
struct LogCapture {
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel level, std::string_view tag, std::string_view msg) {
      if (level != eng::LogLevel::Info) lines.push_back(std::string(tag) + ": " + std::string(msg));
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  std::vector<std::string> lines;
};

TEST(Synth, HasTheRequestedLengthAndSampleRate) {
  for (double duration : {0.05, 0.25, 1.3}) {
    for (int rate : {22050, 44100}) {
      json recipe = {{"duration", duration}, {"sampleRate", rate}, {"layers", {{{"wave", "sine"}}}}};
      eng::SynthResult r = eng::SynthesizeRecipe(recipe);
      ASSERT_EQ(r.error, "");
      // 0.05 s at 22050 is 1102.5 samples, which llround takes up to 1103, so rounding down would
      // fail here.
      EXPECT_EQ(r.samples.size(), size_t(std::llround(duration * rate))) << duration << " s at " << rate;
      EXPECT_EQ(r.sampleRate, rate);
    }
  }
  // Without a duration the clip ends with its longest layer.
  json byLayers = {{"layers", {{{"length", 0.1}}, {{"start", 0.2}, {"length", 0.05}}}}};
  // The second layer ends at 0.2 + 0.05 = 0.25 s, later than the first at 0.1 s, giving 11025
  // samples at the default 44100 rate.
  EXPECT_EQ(Render(byLayers).size(), size_t(std::llround(0.25 * 44100)));
}

TEST(Synth, IsDeterministicAndTheSeedPicksTheNoise) {
  json recipe = {{"duration", 0.2},
                 {"seed", 3},
                 {"layers", {{{"wave", "noise"}, {"lowpass", 2000}}, {{"wave", "square"}, {"freq", 300}}}}};
  std::vector<float> a = Render(recipe);
  // Compares floats exactly: the same recipe must give the same samples, not just similar ones.
  EXPECT_EQ(a, Render(recipe));
  recipe["seed"] = 4;
  EXPECT_NE(a, Render(recipe));
}

TEST(Synth, EveryWaveStartsAndEndsNearSilence) {
  for (const char* wave : {"sine", "square", "triangle", "saw", "noise"}) {
    json recipe = {{"duration", 0.3},
                   {"layers", {{{"wave", wave}, {"freq", 330}, {"env", {{"attack", 0.01}, {"release", 0.05}}}}}}};
    std::vector<float> s = Render(recipe);
    ASSERT_FALSE(s.empty());
    EXPECT_LT(std::abs(s.front()), 0.01f) << wave;
    EXPECT_LT(std::abs(s.back()), 0.01f) << wave;
    // The 0.01 s attack is 441 samples, so a straight rise reaches about 20 / 441 = 0.045 within
    // this window, just under the limit.
    EXPECT_LT(Peak(s, 0, 20), 0.05f) << wave << ": the attack should rise from silence";
    EXPECT_LT(Peak(s, s.size() - 20, s.size()), 0.05f) << wave << ": the release should end in silence";
    EXPECT_GT(Peak(s, s.size() / 3, 2 * s.size() / 3), 0.5f) << wave << ": the held part is loud";
  }
}

// A square wave keeps the same magnitude throughout, so its peak in a window reads the envelope
// directly. In samples, the attack ends at 4410, the decay at 8820, and the release runs from
// 35280 to 44100.
TEST(Synth, AdsrHoldsTheSustainLevel) {
  json recipe = {{"duration", 1.0},
                 {"layers",
                  {{{"wave", "square"},
                    {"freq", 100},
                    {"env", {{"attack", 0.1}, {"decay", 0.1}, {"sustain", 0.4}, {"release", 0.2}}}}}}};
  std::vector<float> s = Render(recipe);
  EXPECT_NEAR(Peak(s, 4000, 4500), 1.0f, 0.05f);    // the top of the attack
  EXPECT_NEAR(Peak(s, 13000, 30000), 0.4f, 0.01f);  // sustain
  // Sample 39690 is the middle of the release, where a straight fall from 0.4 has reached 0.2. The
  // peak is the window's first and loudest part.
  EXPECT_NEAR(Peak(s, 39690, 40000), 0.2f, 0.02f);  // halfway through the release
}

TEST(Synth, SweepsChangeThePitchTheWayTheyAreAsked) {
  struct Case {
    json freq;
    bool rising;
  };
  std::vector<Case> cases = {
      {{{"start", 200}, {"end", 2000}}, true},
      {{{"start", 200}, {"end", 2000}, {"curve", "exp"}}, true},
      {{{"start", 200}, {"end", 2000}, {"curve", 3.0}}, true},
      {{{"start", 2000}, {"end", 200}, {"curve", "exp"}}, false},
  };
  for (const Case& c : cases) {
    std::vector<float> s = Render({{"duration", 0.5}, {"layers", {{{"wave", "sine"}, {"freq", c.freq}}}}});
    size_t q = s.size() / 4;
    // Compares the first and last quarters of the clip, which are equally long, so more crossings
    // means a higher pitch. The factor of two keeps a slight drift from passing as a sweep.
    int head = ZeroCrossings(s, 0, q), tail = ZeroCrossings(s, 3 * q, s.size());
    if (c.rising)
      EXPECT_GT(tail, 2 * head) << c.freq.dump();
    else
      EXPECT_LT(2 * tail, head) << c.freq.dump();
  }
  // A steady 441 Hz tone crosses zero twice a cycle: 441 cycles in one second.
  std::vector<float> steady = Render({{"duration", 1.0}, {"layers", {{{"freq", 441}}}}});
  EXPECT_NEAR(ZeroCrossings(steady, 0, steady.size()), 2 * 441, 2);
}

TEST(Synth, VibratoWobblesAroundTheBaseFrequency) {
  std::vector<float> plain = Render({{"duration", 1.0}, {"layers", {{{"freq", 500}}}}});
  std::vector<float> wobbly =
      Render({{"duration", 1.0}, {"layers", {{{"freq", 500}, {"vibrato", {{"rate", 4}, {"depth", 0.2}}}}}}});
  // Over whole vibrato cycles the mean pitch is unchanged, but a quarter cycle runs sharp.
  EXPECT_NEAR(ZeroCrossings(wobbly, 0, wobbly.size()), ZeroCrossings(plain, 0, plain.size()), 6);
  size_t quarter = 44100 / 16;  // the first half of the first vibrato cycle rises
  // Half a vibrato cycle is 5512 samples, or 0.125 s, in which the plain tone crosses zero about
  // 125 times. A sine wobble of depth 0.2 averages about 13 percent sharp there, some 16 crossings
  // more, so a margin of 10 is passed.
  EXPECT_GT(ZeroCrossings(wobbly, 0, 2 * quarter), ZeroCrossings(plain, 0, 2 * quarter) + 10);
}

TEST(Synth, LayersStartAtTheirOffsetAndMix) {
  std::vector<float> s =
      Render({{"duration", 0.4},
              {"layers", {{{"freq", 300}, {"length", 0.1}}, {{"wave", "square"}, {"freq", 600}, {"start", 0.2}}}}});
  EXPECT_GT(Peak(s, 0, 4410), 0.5f);
  // Exactly zero, not just quiet: the first layer must stop at 0.1 s, sample 4410, and the second
  // must not begin before 0.2 s, sample 8820.
  EXPECT_EQ(Peak(s, 4410, 8820), 0.f) << "silence between the two layers";
  // The second layer has no length of its own, so it should last to the end of the clip at sample
  // 17640. The window keeps clear of both of its edges.
  EXPECT_GT(Peak(s, 9000, 17000), 0.9f);
}

TEST(Synth, FiltersRemoveTheirBand) {
  std::vector<float> white = Render({{"duration", 0.5}, {"layers", {{{"wave", "noise"}}}}});
  std::vector<float> low = Render({{"duration", 0.5}, {"layers", {{{"wave", "noise"}, {"lowpass", 500}}}}});
  // Noise without its high band changes sign less often, so the crossing count shows the low-pass
  // working without a spectrum.
  EXPECT_LT(ZeroCrossings(low, 0, low.size()) * 3, ZeroCrossings(white, 0, white.size()));

  // A 100 Hz square through a 4 kHz high-pass keeps only the edges of its steps.
  std::vector<float> square = Render({{"duration", 0.5}, {"layers", {{{"wave", "square"}, {"freq", 100}}}}});
  std::vector<float> high =
      Render({{"duration", 0.5}, {"layers", {{{"wave", "square"}, {"freq", 100}, {"highpass", 4000}}}}});
  auto energy = [](const std::vector<float>& v) {
    double e = 0;
    for (float x : v) e += double(x) * x;
    return e;
  };
  EXPECT_LT(energy(high) * 10, energy(square));
}

TEST(Synth, LoopWrapsWithoutAClick) {
  // 443 Hz does not fit a whole number of cycles in 0.1 s: cut plainly, the wrap would jump.
  for (const char* wave : {"sine", "saw", "noise"}) {
    json recipe = {{"duration", 0.1}, {"loop", true}, {"layers", {{{"wave", wave}, {"freq", 443}, {"lowpass", 3000}}}}};
    std::vector<float> s = Render(recipe);
    float wrap = std::abs(s.front() - s.back());
    // The wrap from the last sample to the first may be no bigger than a step already found inside
    // the clip, so it cannot stand out. The 1 percent allows for rounding.
    EXPECT_LE(wrap, MaxStep(s) * 1.01f) << wave;
    EXPECT_TRUE(eng::SynthesizeRecipe(recipe).loop);
  }
  // 443 Hz for 0.1 s is 44.3 cycles, so with no release the sine stops at about 0.95 while its
  // first sample is near 0. A normal step is only about 0.06, which shows that the loop check can
  // fail.
  std::vector<float> cut = Render({{"duration", 0.1}, {"layers", {{{"freq", 443}, {"env", {{"release", 0}}}}}}});
  EXPECT_GT(std::abs(cut.front() - cut.back()), MaxStep(cut) * 2) << "the plain cut does jump (fixture check)";
}

// Covers text that does not parse, wrong types, missing or empty parts and out-of-range values,
// including an exponential sweep from 0 Hz, which has no ratio to grow by. Each must still give a
// named, silent clip that is not empty, so a caller gets something it can play.
TEST(Synth, BadRecipesGiveSilenceAndOneLine) {
  const char* bad[] = {
      "not json",
      R"({"duration": 0.2})",
      R"({"duration": 0.2, "layers": []})",
      R"({"duration": 0.2, "layers": [{"wave": "organ"}]})",
      R"({"duration": -1, "layers": [{"wave": "sine"}]})",
      R"({"layers": [{"wave": "sine"}]})",
      R"({"duration": 400, "layers": [{"wave": "sine"}]})",
      R"({"duration": 0.2, "layers": [{"freq": {"start": 0, "end": 100, "curve": "exp"}}]})",
      R"({"duration": 0.2, "layers": [{"freq": "high"}]})",
      R"({"duration": 0.2, "layers": [{"gain": "loud"}]})",
      R"([1, 2])",
  };
  for (const char* text : bad) {
    // Made anew for each recipe, so the count of one line below belongs to this recipe alone.
    LogCapture log;
    auto clip = eng::AudioClip::SynthesizeText(text, "broken");
    ASSERT_NE(clip, nullptr) << text;
    EXPECT_EQ(clip->Name(), "broken");
    EXPECT_GT(clip->SampleCount(), 0u);
    EXPECT_EQ(Peak(std::vector<float>(clip->Samples().begin(), clip->Samples().end()), 0, clip->SampleCount()), 0.f);
    // ASSERT rather than EXPECT, because the next line reads the first entry and must not run on
    // an empty list.
    ASSERT_EQ(log.lines.size(), 1u) << text;
    EXPECT_NE(log.lines[0].find("broken"), std::string::npos);
  }
}

TEST(Synth, ClipsConvertToPcm) {
  std::vector<float> f = {0.f, 1.f, -1.f, 2.f, -0.5f};
  auto clip = eng::AudioClip::FromFloats(f, 22050, "c");
  // Full scale is 32767 on both sides, so -1 gives -32767 and 2 is clamped. -0.5 comes to -16383.5
  // and rounds away from zero to -16384.
  EXPECT_EQ(clip->Samples(), (std::vector<int16_t>{0, 32767, -32767, 32767, -16384}));
  EXPECT_FLOAT_EQ(clip->Duration(), 5.f / 22050.f);
  // Clips made from the same samples still get separate ids.
  EXPECT_NE(clip->Id(), eng::AudioClip::FromFloats(f)->Id());
}

TEST(Synth, ContentRecipesAllBuild) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QP_CONTENT_DIR "/sounds")) {
    if (entry.path().extension() != ".json") continue;
    LogCapture log;
    auto clip = eng::AudioClip::SynthesizeFile(entry.path().string());
    // The condition in the message guards lines[0], which does not exist when the check passes.
    EXPECT_TRUE(log.lines.empty()) << entry.path() << ": " << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(clip->Name(), entry.path().stem().string());
    int peak = 0;
    for (int16_t s : clip->Samples()) peak = std::max(peak, std::abs(int(s)));
    // 3000 is about 9 percent of full scale, low enough for a soft sound but not for one that is
    // silent by mistake.
    EXPECT_GT(peak, 3000) << entry.path() << " is (nearly) silent";
    ++count;
  }
  // Without this, a folder holding no recipes would pass with nothing checked.
  EXPECT_GT(count, 0);
}

}  // namespace
