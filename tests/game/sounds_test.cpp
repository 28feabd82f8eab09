// Sound effects by id over the null audio device and a real main loop: registration, gaps
// measured from the (possibly delayed) start of the last accepted play, delays in real time,
// overlapping copies and their cut, pitch factors, mute with the restart of looping sounds, the
// "sound" trace, and the designers' recipe file with every id the game plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "fx/sound_bank.h"
#include "fx/sounds_man.h"

namespace {

using qp::SoundInst;
using qp::SoundsMan;

// Drives the sound manager through its static calls and checks the result from several sides: the
// sources in the scene, the active voices, the parsed trace lines and the log warnings. The base
// fixture owns the device, audio system, scene and loop, and its tests build a small bank by hand,
// step whole frames and then look. The derived fixture builds banks from JSON files instead and
// examines the samples of their clips. Mute state, time, the trace writer and the log sink are
// global, so each test has to put back what it changes.
constexpr float kFrame = 1.f / 60.f;

// Builds the recipe as JSON text around the duration, so a call such as Tone(0.3f, "pop") asks for
// "duration": 0.300000 with a single 440 Hz sine layer.
std::shared_ptr<const eng::AudioClip> Tone(float seconds, const std::string& name) {
  return eng::AudioClip::SynthesizeText(
      R"({"duration": )" + std::to_string(seconds) + R"(, "layers": [{"wave": "sine", "freq": 440}]})", name);
}

// Member order matters here: the audio system is built from the device and the loop from the
// scene, so each must be declared after what it uses. Destruction then runs the other way round.
class Sounds : public ::testing::Test {
 protected:
  // Resetting time makes real time start from zero in each test, and unmuting undoes whatever an
  // earlier test left in the static mute flag. The writer parses every trace line, so a line that
  // isn't valid JSON throws instead of passing unnoticed.
  void SetUp() override {
    eng::Time::Reset();
    SoundsMan::MuteSFX(false);
    eng::Trace::SetWriter([this](const std::string& line) { m_trace.push_back(nlohmann::json::parse(line)); });
  }
  void TearDown() override {
    // The writer holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    eng::Trace::SetWriter(nullptr);
    SoundsMan::MuteSFX(false);
    eng::Time::Reset();
  }

  // "Sounds" with a 0.3 s one-shot "pop" (base pitch 1.25, volume 0.8) and a looping "hum".
  eng::Object* BuildBank() {
    eng::Object* root = m_scene.CreateObject("Sounds");
    auto* pop = m_scene.CreateObject("pop", root)->AddComponent<eng::AudioSource>(Tone(0.3f, "pop"));
    pop->SetPitch(1.25f);
    pop->SetVolume(0.8f);
    auto* hum = m_scene.CreateObject("hum", root)->AddComponent<eng::AudioSource>(Tone(0.5f, "hum"));
    hum->SetLoop(true);
    // Added last, once both sources are in place, because tests look ids up right after this call
    // without running a frame.
    root->AddComponent<SoundsMan>();
    return root;
  }
  void Frames(int n) {
    // Each step is a full loop frame of 1/60 s, so n frames move real time on by n/60 s: 30 frames
    // are half a second.
    for (int i = 0; i < n; ++i) m_loop.Frame(kFrame);
  }
  // The source of every object under `root` named `id` (the sound and its copies).
  static std::vector<eng::AudioSource*> Copies(eng::Object* root, const std::string& id) {
    // Children are visited in order, so the sound itself comes first and its copies follow; tests
    // rely on index 0 being the original. Objects already marked for destruction are left out,
    // even if they are still in the child list.
    std::vector<eng::AudioSource*> out;
    for (eng::Object* c : root->Children())
      if (c->Name() == id && !c->IsDestroyRequested()) out.push_back(c->GetComponent<eng::AudioSource>());
    return out;
  }
  // Counts since m_trace was last cleared, so a test that wants only later plays clears it first.
  // Each line must have an "ev" key, since operator[] on a const json object can't add a missing
  // one.
  size_t SoundEvents() const {
    return size_t(
        std::count_if(m_trace.begin(), m_trace.end(), [](const nlohmann::json& j) { return j["ev"] == "sound"; }));
  }

  std::unique_ptr<eng::AudioDevice> m_device = eng::AudioDevice::OpenNull(16);
  eng::AudioSystem m_audio{*m_device};
  eng::Scene m_scene;
  eng::MainLoop m_loop{m_scene};
  // The comma expression turns a void-style call into a member initializer, so the audio system
  // joins the loop before any test body runs. It must stay below m_audio and m_loop, which it
  // uses.
  bool m_added = (m_loop.AddSystem(&m_audio), true);
  std::vector<nlohmann::json> m_trace;
};

TEST_F(Sounds, RegistersDirectChildrenWithASourceByName) {
  eng::Object* root = m_scene.CreateObject("Sounds");
  m_scene.CreateObject("plain", root);  // no source: skipped
  auto* first = m_scene.CreateObject("dup", root)->AddComponent<eng::AudioSource>(Tone(0.1f, "a"));
  auto* second = m_scene.CreateObject("dup", root)->AddComponent<eng::AudioSource>(Tone(0.1f, "b"));
  eng::Object* group = m_scene.CreateObject("group", root);
  m_scene.CreateObject("deep", group)->AddComponent<eng::AudioSource>(Tone(0.1f, "c"));
  root->AddComponent<SoundsMan>();

  EXPECT_EQ(SoundsMan::Instance(), root->GetComponent<SoundsMan>());
  EXPECT_FALSE(SoundsMan::IsRegistered("plain"));
  EXPECT_FALSE(SoundsMan::IsRegistered("deep")) << "only direct children name sounds";
  ASSERT_NE(SoundsMan::GetSound("dup"), nullptr);
  EXPECT_EQ(SoundsMan::GetSound("dup")->Src(), second) << "a later child of the same name wins";
  EXPECT_NE(SoundsMan::GetSound("dup")->Src(), first);
}

TEST_F(Sounds, UnknownIdsPlayNothing) {
  BuildBank();
  EXPECT_EQ(SoundsMan::Play("nope"), nullptr);
  EXPECT_EQ(SoundsMan::PlayPitch("nope", 1.5f), nullptr);
  EXPECT_FALSE(SoundsMan::Stop("nope"));
  EXPECT_EQ(SoundsMan::GetSound("nope"), nullptr);
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 0);
  EXPECT_EQ(SoundEvents(), 0u);
}

TEST_F(Sounds, SoundsOfADestroyedBankReadAsUnknown) {
  eng::Object* root = BuildBank();
  Frames(1);
  m_scene.Destroy(root);
  // Destroy only requests the removal; this frame carries it out before the lookups below.
  Frames(1);
  EXPECT_EQ(SoundsMan::Play("pop"), nullptr);
  EXPECT_FALSE(SoundsMan::Stop("hum"));
  EXPECT_EQ(SoundsMan::Instance(), nullptr);
}

TEST_F(Sounds, GapRefusesRequestsTooSoonAfterTheLastAcceptedStart) {
  // A gap of 0.14 s refuses a second play after 0 or 0.1 s and accepts it after 0.15 s. The last
  // case waits just as long as its 0.1 s gap, which is enough, and a gap of 0 accepts two plays in
  // the same frame.
  struct Case {
    float gap;
    int framesBetween;
    bool accepted;
  };
  // 6 frames = 0.1 s, 9 frames = 0.15 s.
  const Case cases[] = {{0, 0, true}, {0.14f, 0, false}, {0.14f, 6, false}, {0.14f, 9, true}, {0.1f, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap) + ", frames " + std::to_string(c.framesBetween));
    eng::Object* root = BuildBank();
    m_trace.clear();
    Frames(1);
    SoundInst* inst = SoundsMan::Play("pop", 0, c.gap);
    ASSERT_NE(inst, nullptr);
    // Kept by value, because an accepted second play moves LastPlay.
    const double firstStart = inst->LastPlay();
    EXPECT_DOUBLE_EQ(firstStart, eng::Time::RealTime());
    Frames(c.framesBetween);
    // Play returns the sound whether or not it accepts the request, so the pointer proves nothing;
    // the trace, copies and voices below tell the two outcomes apart.
    EXPECT_EQ(SoundsMan::Play("pop", 0, c.gap), inst);
    EXPECT_EQ(SoundEvents(), c.accepted ? 2u : 1u) << "only accepted plays are traced";
    // The first play (0.3 s) is still sounding, so an accepted second one runs on a copy.
    EXPECT_EQ(Copies(root, "pop").size(), c.accepted ? 2u : 1u);
    EXPECT_EQ(m_audio.ActiveVoiceCount(), c.accepted ? 2 : 1);
    if (!c.accepted) {
      EXPECT_DOUBLE_EQ(inst->LastPlay(), firstStart) << "a refused play moves nothing";
    }
    // The next case builds a bank with the same names, so the old one goes at once rather than at
    // the next frame, and every voice is stopped so that the voice count starts from zero.
    m_scene.DestroyImmediate(root);
    m_audio.StopAll();
  }
}

TEST_F(Sounds, StaggeredDelaysWithoutAGapAllSound) {
  eng::Object* root = BuildBank();
  Frames(1);
  // The cup pours ten balls in one frame, each tick 0.07 s after the one before.
  for (int i = 0; i < 10; ++i) SoundsMan::Play("pop", 0.07f * float(i), 0);
  EXPECT_EQ(SoundEvents(), 10u);
  // A play still waiting for its delay already occupies the source, so the first request takes the
  // sound's own source and the other nine each get a copy.
  EXPECT_EQ(Copies(root, "pop").size(), 10u);
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 10);
  // LastPlay includes the delay: the tenth play has i = 9, so it starts 9 * 0.07 = 0.63 s from
  // now.
  EXPECT_NEAR(SoundsMan::GetSound("pop")->LastPlay() - eng::Time::RealTime(), 0.63, 1e-6);
}

TEST_F(Sounds, DelayedPlayStartsAfterItsDelayInRealTime) {
  eng::Object* root = BuildBank();
  eng::Time::SetTimeScale(0);  // a paused game: the delay still runs out
  Frames(1);
  SoundInst* inst = SoundsMan::Play("pop", 0.5f, 0);
  EXPECT_DOUBLE_EQ(inst->LastPlay(), eng::Time::RealTime() + 0.5);
  EXPECT_TRUE(inst->isPlaying()) << "a waiting play counts as playing";
  // The 0.3 s clip at base pitch 1.25 lasts 0.24 s: it ends at 0.74 s only if it began at 0.5 s.
  Frames(42);  // 0.7 s after the request
  EXPECT_TRUE(inst->isPlaying());
  Frames(5);  // 0.783 s
  EXPECT_FALSE(inst->isPlaying());
  // A single play runs on the sound's own source, so no copy was needed.
  EXPECT_EQ(Copies(root, "pop").size(), 1u);
}

TEST_F(Sounds, AStartStillAheadBlocksTheGap) {
  BuildBank();
  Frames(1);
  SoundInst* inst = SoundsMan::Play("pop", 0.5f, 0);
  Frames(12);  // 0.2 s later the first play is still 0.3 s ahead
  // The time since the last start is 0.2 - 0.5 = -0.3 s, which is below the 0.1 s gap, so a start
  // in the future refuses the request just as a recent one does.
  SoundsMan::Play("pop", 0, 0.1f);
  EXPECT_EQ(SoundEvents(), 1u);
  EXPECT_NEAR(inst->LastPlay() - eng::Time::RealTime(), 0.3, 1e-4) << "the refused play left the start ahead";
  Frames(24);  // 0.6 s: 0.1 s past the first start
  EXPECT_NE(SoundsMan::Play("pop", 0, 0.1f), nullptr);
  // The event count is the real proof of acceptance, since a refused play would have returned the
  // sound too. At 0.6 s the first start is 0.1 s old, which meets the gap.
  EXPECT_EQ(SoundEvents(), 2u);
}

TEST_F(Sounds, OverlappingCopiesAreCutAfterDelayPlusTwoSeconds) {
  eng::Object* root = BuildBank();
  eng::Time::SetTimeScale(0);  // copies are cut in real time too
  Frames(1);
  // The first play takes the sound's own source, which has no cut time and so outlasts both
  // copies.
  SoundsMan::Play("hum");
  SoundsMan::Play("hum");        // a copy, cut at 2 s
  SoundsMan::Play("hum", 0.5f);  // another, cut at 2.5 s
  std::vector<eng::AudioSource*> all = Copies(root, "hum");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]->GetObject()->Parent(), root) << "copies sit beside the sound";
  // A copy inherits the loop flag, so without the timed cut it would sound for ever.
  EXPECT_TRUE(all[1]->Loop());
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 3);
  EXPECT_EQ(SoundsMan::GetSound("hum")->CopyCount(), 2u);
  EXPECT_EQ(SoundsMan::GetSound("hum")->Src(), all[0]) << "the copies are not registered";

  // The frame counts add up to 118, 122 and 152, or about 1.97, 2.03 and 2.53 s, which brackets
  // the first cut at 2 s closely and passes the second at 0.5 + 2 = 2.5 s.
  Frames(118);  // 1.97 s
  EXPECT_EQ(Copies(root, "hum").size(), 3u);
  Frames(4);  // 2.03 s
  EXPECT_EQ(Copies(root, "hum").size(), 2u);
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 2);
  Frames(30);  // 2.53 s
  EXPECT_EQ(Copies(root, "hum").size(), 1u);
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 1) << "the sound itself loops on";
  EXPECT_EQ(SoundsMan::GetSound("hum")->CopyCount(), 0u);
}

TEST_F(Sounds, StopStopsTheSoundButNotItsCopies) {
  eng::Object* root = BuildBank();
  Frames(1);
  // The delayed play keeps the source busy while it waits, which forces the next play onto a copy.
  // Stop then has to cancel a start that hasn't happened yet.
  SoundsMan::Play("hum", 0.2f);
  SoundsMan::Play("hum");
  EXPECT_TRUE(SoundsMan::Stop("hum"));
  EXPECT_FALSE(SoundsMan::GetSound("hum")->isPlaying());
  ASSERT_EQ(Copies(root, "hum").size(), 2u);
  EXPECT_TRUE(Copies(root, "hum")[1]->IsPlaying());
  EXPECT_TRUE(SoundsMan::Stop("hum")) << "a known id that is silent still answers true";
}

TEST_F(Sounds, PlayPitchSetsTheOwnSourceWhileACopyKeepsThePreviousPitch) {
  eng::Object* root = BuildBank();
  Frames(1);
  SoundInst* inst = SoundsMan::PlayPitch("pop", 1.2f);
  EXPECT_FLOAT_EQ(inst->Pitch(), 1.2f);
  EXPECT_FLOAT_EQ(inst->Src()->Pitch(), 1.25f * 1.2f) << "a factor of the designer's pitch";
  SoundsMan::PlayPitch("pop", 1.5f);  // the source is busy: a copy at the old pitch
  std::vector<eng::AudioSource*> all = Copies(root, "pop");
  ASSERT_EQ(all.size(), 2u);
  // The own source takes the new factor, 1.25 * 1.5 = 1.875, while the copy made by the same call
  // stays at 1.25 * 1.2 = 1.5.
  EXPECT_FLOAT_EQ(all[0]->Pitch(), 1.25f * 1.5f);
  EXPECT_FLOAT_EQ(all[1]->Pitch(), 1.25f * 1.2f);
  EXPECT_FLOAT_EQ(SoundsMan::Play("pop")->Pitch(), 1.5f) << "a plain play keeps the last factor";

  ASSERT_EQ(m_trace.size(), 3u);
  // The float 1.2f widened to double is about 1.20000005 and would fail this comparison, so the
  // trace has to write the short decimal form.
  EXPECT_DOUBLE_EQ(m_trace[0]["pitch"].get<double>(), 1.2);
  EXPECT_DOUBLE_EQ(m_trace[1]["pitch"].get<double>(), 1.5) << "the trace shows the pitch asked for";
  EXPECT_DOUBLE_EQ(m_trace[2]["pitch"].get<double>(), 1.5);

  inst->Pitch(0);  // the run controller's pitch before its first fixed step
  // The base pitch times a factor of 0 would be 0, so the source must be given something higher
  // than the plain product.
  EXPECT_GT(inst->Src()->Pitch(), 0.f) << "the audio device needs a pitch above 0";
  inst->Volume(0.5f);
  EXPECT_FLOAT_EQ(inst->Src()->Volume(), 0.8f * 0.5f);
}

TEST_F(Sounds, SoundEventLinesCarryIdPitchAndDelay) {
  BuildBank();
  std::vector<std::string> lines;
  // Takes the place of the fixture's writer to compare raw text: parsing would hide the key order,
  // the three decimals of the time and the ".0" on whole numbers.
  eng::Trace::SetWriter([&](const std::string& line) { lines.push_back(line); });
  SoundsMan::PlayPitch("pop", 1.5f, 0.1f, 0);
  SoundsMan::Play("hum");
  ASSERT_EQ(lines.size(), 2u);
  // The time is 0.000 because SetUp reset the clock and no frame has run since.
  EXPECT_EQ(lines[0], R"({"t":0.000,"ev":"sound","id":"pop","pitch":1.5,"delay":0.1})");
  EXPECT_EQ(lines[1], R"({"t":0.000,"ev":"sound","id":"hum","pitch":1.0,"delay":0.0})");
}

TEST_F(Sounds, MuteStopsAndBlocksThenRestartsWhatWasLooping) {
  eng::Object* root = BuildBank();
  Frames(1);
  SoundsMan::Play("hum");
  SoundsMan::Play("hum");  // a copy: muting silences it too
  SoundsMan::Play("pop");
  m_trace.clear();

  SoundsMan::MuteSFX(true);
  EXPECT_TRUE(SoundsMan::SfxMuted());
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 0);
  EXPECT_EQ(SoundsMan::Play("pop"), SoundsMan::GetSound("pop")) << "a muted sound still answers";
  SoundsMan::PlayPitch("pop", 1.3f);
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 0);
  EXPECT_EQ(SoundEvents(), 0u) << "muted requests are not accepted";
  // Half a second passes while muted, well short of the copy's cut at 2 s, so the silenced copy is
  // still in the scene for the last check.
  Frames(30);

  SoundsMan::MuteSFX(false);
  EXPECT_TRUE(SoundsMan::GetSound("hum")->isPlaying()) << "the loop comes back";
  EXPECT_FALSE(SoundsMan::GetSound("pop")->isPlaying()) << "one-shots asked for while muted are lost";
  // The one voice is the hum's own source; its copy still exists but isn't started again.
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 1);
  EXPECT_EQ(Copies(root, "hum").size(), 2u) << "the silenced copy goes at its own time";
}

// The clip lasts 1 s and is muted 0.6 s in. Played again from the start it still sounds 0.8 s
// later, which tells a restart from a resume. Unmuting follows muting with no frame between, and
// this sound restarts although it doesn't loop.
TEST_F(Sounds, UnmuteRestartsFromTheBeginning) {
  eng::Object* root = m_scene.CreateObject("Sounds");
  m_scene.CreateObject("long", root)->AddComponent<eng::AudioSource>(Tone(1.0f, "long"));
  root->AddComponent<SoundsMan>();
  Frames(1);
  SoundsMan::Play("long");
  Frames(36);  // 0.6 s in
  SoundsMan::MuteSFX(true);
  SoundsMan::MuteSFX(false);
  Frames(48);  // 0.8 s later: a resumed play would have ended at 0.4 s
  EXPECT_TRUE(SoundsMan::GetSound("long")->isPlaying());
  SoundsMan::MuteSFX(false);  // no change: nothing restarts
  // 48 + 14 = 62 frames, about 1.03 s after the restart, so the clip has ended. Had the repeated
  // unmute restarted it at 0.8 s, it would still be sounding here.
  Frames(14);
  EXPECT_FALSE(SoundsMan::GetSound("long")->isPlaying());
}

TEST_F(Sounds, LoopRequestedWhileMutedStartsOnUnmuteUnlessStopped) {
  BuildBank();
  SoundsMan::MuteSFX(true);
  // Nothing sounds now, but the request for a looping sound is remembered and honoured at unmute;
  // the Stop further down withdraws it.
  SoundsMan::Play("hum", 0.2f);
  SoundsMan::MuteSFX(false);
  EXPECT_TRUE(SoundsMan::GetSound("hum")->isPlaying());

  SoundsMan::MuteSFX(true);
  SoundsMan::Stop("hum");  // fire mode ended while muted: the loop is no longer wanted
  SoundsMan::MuteSFX(false);
  EXPECT_FALSE(SoundsMan::GetSound("hum")->isPlaying());
}

TEST_F(Sounds, ABankBuiltWhileMutedStartsMuted) {
  // Muting is static and works with no bank in the scene, so one built afterwards has to pick the
  // state up.
  SoundsMan::MuteSFX(true);
  BuildBank();
  SoundsMan::Play("pop");
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 0);
  SoundsMan::MuteSFX(false);
  SoundsMan::Play("pop");
  EXPECT_EQ(m_audio.ActiveVoiceCount(), 1);
}

// --- the designers' file ----------------------------------------------------------------------

// Zero crossings per second over [from, to) of the clip: a rough pitch track.
double CrossingRate(const eng::AudioClip& clip, double from, double to) {
  const auto& s = clip.Samples();
  // The end is clamped to the clip, and a window lying wholly past it counts nothing. The start
  // must be before the end, as the rate divides by the window's length.
  size_t a = size_t(from * clip.SampleRate()), b = std::min(s.size(), size_t(to * clip.SampleRate()));
  int n = 0;
  // Starts one past the window's first sample because each step looks back at the one before. Zero
  // counts as positive, so touching zero from above is no crossing. A plain 440 Hz sine crosses
  // twice a cycle and gives about 880.
  for (size_t i = a + 1; i < b; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  // Divides by the window asked for, not the part the clip covers, so a clip that ends early reads
  // lower.
  return n / (to - from);
}

double Peak(const eng::AudioClip& clip) {
  int peak = 0;
  // Widened to int before abs, so the lowest sample, -32768, gives 32768 and a peak just above 1.
  // A clip with no samples gives 0.
  for (int16_t v : clip.Samples()) peak = std::max(peak, std::abs(int(v)));
  return peak / 32767.0;
}

class SoundBank : public Sounds {
 protected:
  eng::Object* Build() { return qp::BuildSounds(m_scene, nullptr, QP_CONTENT_DIR "/sounds.json"); }
  // Dereferences without checking, so the id must be registered and have its clip already.
  const eng::AudioClip& ClipOf(const std::string& id) { return *SoundsMan::GetSound(id)->Src()->Clip(); }
};

TEST_F(SoundBank, EveryIdTheGamePlaysHasAShortCleanClip) {
  std::vector<std::string> warnings;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view m) { warnings.emplace_back(m); });
  eng::Object* root = Build();
  // The sink refers to a local vector, so it is removed as soon as the build is done.
  eng::SetLogSink({});
  // The message is evaluated only when the check fails, and then the list has at least one entry,
  // so front() is never called on an empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(root->Name(), "Sounds");
  EXPECT_EQ(SoundsMan::Instance(), root->GetComponent<SoundsMan>());

  const std::vector<std::string> played = {
      "jump",       "brick",       "ball_brick", "broke_glass",      "broke_glass_2",     "game_over",
      "game_compl", "fire_start",  "fire_loop",  "mult_balls",       "cup_in_ball",       "cup_out_ball",
      "cup_full",   "touch_brick", "kill_brick", "broke_stack_digg", "broke_stack_digg2", "gift_open",
      "random",     "click",       "coin"};
  const std::vector<std::string> jingles = {"game_over", "game_compl"};
  for (const std::string& id : played) {
    SCOPED_TRACE(id);
    // Asserted rather than expected, because the next lines dereference the sound and its clip.
    ASSERT_TRUE(SoundsMan::IsRegistered(id));
    eng::AudioSource* src = SoundsMan::GetSound(id)->Src();
    ASSERT_NE(src->Clip(), nullptr);
    const eng::AudioClip& clip = *src->Clip();
    const bool jingle = std::find(jingles.begin(), jingles.end(), id) != jingles.end();
    EXPECT_GT(clip.Duration(), 0.02f);
    EXPECT_LT(clip.Duration(), jingle ? 2.0f : 1.5f);
    EXPECT_LT(Peak(clip), 0.95) << "headroom below clipping";
    EXPECT_GT(Peak(clip), 0.3) << "not silent (a broken recipe gives silence)";
    EXPECT_GT(src->Volume(), 0.f);
    EXPECT_LE(src->Volume(), 1.f);
    EXPECT_EQ(src->Loop(), id == "fire_loop");
    if (!src->Loop()) {
      // One-shots fade out instead of stopping on a click.
      EXPECT_LT(std::abs(clip.Samples().back()) / 32767.0, 0.02);
    }
  }
  EXPECT_TRUE(ClipOf("fire_loop").SeamlessLoop());
}

TEST_F(SoundBank, ClipsFitTheirMoments) {
  Build();
  const eng::AudioClip& brick = ClipOf("brick");
  // After its 20 ms click.
  EXPECT_GT(CrossingRate(brick, 0.07, 0.1), 1.25 * CrossingRate(brick, 0.02, 0.045)) << "the break pop rises";
  const eng::AudioClip& over = ClipOf("game_over");
  EXPECT_LT(CrossingRate(over, 1.0, 1.2), 0.7 * CrossingRate(over, 0.02, 0.2)) << "the game-over tune falls";
  const eng::AudioClip& win = ClipOf("game_compl");
  EXPECT_GT(CrossingRate(win, 0.4, 0.8), 1.5 * CrossingRate(win, 0.0, 0.1)) << "the win jingle climbs";
  const eng::AudioClip& thud = ClipOf("ball_brick");
  // For a plain tone, 400 crossings a second mean 200 Hz; the 3000 asked of the glass below means
  // 1500 Hz.
  EXPECT_LT(CrossingRate(thud, 0.0, 0.15), 400) << "the wall bump is a low thud";
  const eng::AudioClip& glass = ClipOf("broke_glass");
  EXPECT_GT(CrossingRate(glass, 0.0, 0.3), 3000) << "glass is bright";
}

TEST_F(SoundBank, BadFilesAndEntriesLeaveAUsableBank) {
  const std::string path = (std::filesystem::temp_directory_path() / "qp_sounds_test.json").string();
  // The third file has five entries: only "ok" becomes a child, and the missing id, the missing
  // recipe, the text volume and the zero pitch bring four warnings. A file that can't be parsed,
  // or whose "sounds" isn't a list, costs one warning and gives no children.
  struct Case {
    const char* text;
    std::vector<std::string> ids;
    int warnings;
  };
  const Case cases[] = {
      {"not json", {}, 1},
      {R"({"sounds": 3})", {}, 1},
      {R"({"sounds": [{"id": "ok", "recipe": {"duration": 0.1, "layers": [{"wave": "sine"}]}},
                      {"recipe": {"layers": []}},
                      {"id": "norecipe"},
                      {"id": "badvolume", "volume": "loud", "recipe": {"duration": 0.1, "layers": [{"wave": "sine"}]}},
                      {"id": "badpitch", "pitch": 0, "recipe": {"duration": 0.1, "layers": [{"wave": "sine"}]}}]})",
       {"ok"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the bank reads it.
    std::ofstream(path) << c.text;
    int warnings = 0;
    eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view) { ++warnings; });
    eng::Object* root = qp::BuildSounds(m_scene, nullptr, path);
    eng::SetLogSink({});
    EXPECT_EQ(warnings, c.warnings);
    std::vector<std::string> ids;
    for (eng::Object* child : root->Children()) ids.push_back(child->Name());
    EXPECT_EQ(ids, c.ids);
    // Even a bank with no sounds gets its manager, so the game can still call it.
    EXPECT_NE(root->GetComponent<SoundsMan>(), nullptr);
    m_scene.DestroyImmediate(root);
  }
  std::filesystem::remove(path);

  int warnings = 0;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view) { ++warnings; });
  eng::Object* root = qp::BuildSounds(m_scene, nullptr, "/nonexistent/sounds.json");
  eng::SetLogSink({});
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(root->Children().empty());
}

// The bank made on worker threads is the bank made in place, clip for clip and in file order,
// and a bad recipe is still reported once, by Take on the calling thread.
TEST_F(SoundBank, WorkerThreadsMakeTheSameClipsAndReportOnTake) {
  std::vector<std::vector<int16_t>> reference;
  {
    qp::SoundBankSynthesis inPlace(QP_CONTENT_DIR "/sounds.json", 0);
    for (const auto& sound : inPlace.Take()) reference.push_back(sound.clip->Samples());
  }
  // Guards the loop below, which would pass without comparing anything if both lists were empty.
  ASSERT_GT(reference.size(), 10u);
  for (int workers : {1, 3, 8, 64}) {
    SCOPED_TRACE(workers);
    qp::SoundBankSynthesis bank(QP_CONTENT_DIR "/sounds.json", workers);
    const auto sounds = bank.Take();
    ASSERT_EQ(sounds.size(), reference.size());
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(sounds[i].clip->Samples(), reference[i]) << sounds[i].spec.id;
  }

  const std::string path = (std::filesystem::temp_directory_path() / "qp_sounds_workers_test.json").string();
  std::ofstream(path) << R"({"sounds": [{"id": "ok", "recipe": {"duration": 0.1, "layers": [{"wave": "sine"}]}},
                                         {"id": "broken", "recipe": {"layers": "none"}}]})";
  std::vector<std::string> warnings;
  const auto thread = std::this_thread::get_id();
  bool elsewhere = false;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view m) {
    warnings.emplace_back(m);
    // Once set, the flag stays set, so a single warning from another thread is enough to fail the
    // test.
    elsewhere = elsewhere || std::this_thread::get_id() != thread;
  });
  {
    // The inner scope destroys the bank while the sink is still in place, so a second report made
    // as it shuts down would be counted too.
    qp::SoundBankSynthesis bank(path, 2);
    eng::Object* root = qp::BuildSounds(m_scene, nullptr, bank);
    // An entry whose recipe is present but broken keeps its place as a child, unlike one with no
    // recipe at all, which is dropped.
    ASSERT_EQ(root->Children().size(), 2u);
    EXPECT_EQ(root->Children()[1]->Name(), "broken");
  }
  eng::SetLogSink({});
  std::filesystem::remove(path);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("broken"), std::string::npos);
  EXPECT_FALSE(elsewhere);
}

// Without workers the bank can leave its clips to the frames: the sounds exist and register at
// once, each gets the clip Take would make, one a frame in file order, and a play before its
// clip is made sounds nothing, with no warning.
TEST_F(SoundBank, ABankWithoutWorkersCanMakeItsClipsOneAFrame) {
  std::vector<qp::SoundBankSynthesis::Sound> reference;
  {
    qp::SoundBankSynthesis inPlace(QP_CONTENT_DIR "/sounds.json", 0);
    reference = inPlace.Take();
  }
  ASSERT_GT(reference.size(), 3u);
  std::vector<std::string> warnings;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view m) { warnings.emplace_back(m); });
  qp::SoundBankSynthesis bank(QP_CONTENT_DIR "/sounds.json", 0);
  // With zero workers nothing is made in the background, which is what lets the one-a-frame timing
  // below take effect.
  ASSERT_FALSE(bank.InBackground());
  eng::Object* root = qp::BuildSounds(m_scene, nullptr, bank, qp::ClipTiming::OneAFrame);
  ASSERT_EQ(root->Children().size(), reference.size());
  // The last sound in file order waits longest for its clip, so it is the one to play too early
  // and again at the end.
  const std::string last = reference.back().spec.id;
  ASSERT_TRUE(SoundsMan::IsRegistered(last));
  EXPECT_EQ(SoundsMan::GetSound(last)->Src()->Clip(), nullptr);
  SoundsMan::Play(last);
  EXPECT_FALSE(SoundsMan::GetSound(last)->Src()->IsPlaying());
  for (size_t frame = 0; frame < reference.size(); ++frame) {
    Frames(1);
    for (size_t i = 0; i < reference.size(); ++i) {
      const auto& clip = root->Children()[i]->GetComponent<eng::AudioSource>()->Clip();
      // Checks both directions: after the first frame only sound 0 has a clip, after the second
      // sounds 0 and 1, so a clip made early fails just like one made late.
      ASSERT_EQ(clip != nullptr, i <= frame) << "sound " << i << " after frame " << frame;
      if (clip) {
        EXPECT_EQ(clip->Samples(), reference[i].clip->Samples()) << reference[i].spec.id;
      }
    }
  }
  SoundsMan::Play(last);
  EXPECT_TRUE(SoundsMan::GetSound(last)->Src()->IsPlaying());
  eng::SetLogSink({});
  // The sink was in place from before the bank was made, so this also covers the early play of a
  // sound with no clip.
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// A bank with workers makes its clips in the background whatever the timing asked.
TEST_F(SoundBank, ABankWithWorkersHasEveryClipAtOnce) {
  qp::SoundBankSynthesis bank(QP_CONTENT_DIR "/sounds.json", 2);
  ASSERT_TRUE(bank.InBackground());
  eng::Object* root = qp::BuildSounds(m_scene, nullptr, bank, qp::ClipTiming::OneAFrame);
  // No frame has run since the build, so a clip found here can't have come from the one-a-frame
  // path.
  for (eng::Object* child : root->Children()) {
    EXPECT_NE(child->GetComponent<eng::AudioSource>()->Clip(), nullptr) << child->Name();
  }
}

}  // namespace
