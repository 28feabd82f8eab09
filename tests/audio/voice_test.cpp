// The voice pool over the null device and over OpenAL's silent device: plays end when their
// clip would, delays count the sound clock, pitch sets the rate, full pools steal the oldest
// one-shot, and sources copy, stop and mute as components should.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

using eng::AudioClip;
using eng::AudioDevice;
using eng::AudioSystem;
using eng::VoiceParams;

// One step of the sound clock. The length checks below allow 2.5 of these, about 0.042 s, because
// the tests can notice an end only after a whole step.
constexpr float kFrame = 1.f / 60.f;

std::shared_ptr<const AudioClip> Tone(float seconds, std::string name = "tone") {
  return AudioClip::SynthesizeText(
      R"({"duration": )" + std::to_string(seconds) + R"(, "layers": [{"wave": "square", "freq": 220}]})", name);
}

// Steps the sound clock frame by frame until the voice ends; seconds it lasted (capped).
double SecondsUntilEnd(AudioSystem& sys, eng::VoiceHandle v, double cap = 5) {
  double t = 0;
  // A voice that has already ended gives 0, and one that does not end gives about the cap, so a
  // failure shows as a wrong number instead of a hang.
  while (sys.IsActive(v) && t < cap) {
    sys.Update(kFrame);
    t += kFrame;
  }
  return t;
}

// Each TEST_P body runs once per device kind, on a fresh pool of four voices. The small pool lets
// a test fill it with a handful of plays.
class Voices : public ::testing::TestWithParam<AudioDevice::Kind> {
 protected:
  void SetUp() override {
    m_device = GetParam() == AudioDevice::Kind::Null ? AudioDevice::OpenNull(4) : AudioDevice::OpenSilent(4);
    // A skip here returns before the system is built, and gtest then leaves out the test body, so
    // no test sees a null m_system.
    if (GetParam() == AudioDevice::Kind::Silent && m_device->IsNull())
      GTEST_SKIP() << "this OpenAL has no loopback device";
    m_system = std::make_unique<AudioSystem>(*m_device);
  }
  // Declared before the system, which is built on a reference to it: members are destroyed in
  // reverse order, so the device outlives its user.
  std::unique_ptr<AudioDevice> m_device;
  std::unique_ptr<AudioSystem> m_system;
};

TEST_P(Voices, APlayLastsAsLongAsItsClipAtItsPitch) {
  auto clip = Tone(0.5f);
  // The expected time is the clip length divided by the pitch: 0.5 / 2 = 0.25 s and 0.5 / 0.5 = 1
  // s.
  struct Case {
    float pitch;
    double seconds;
  };
  for (Case c : {Case{1.f, 0.5}, Case{2.f, 0.25}, Case{0.5f, 1.0}}) {
    eng::VoiceHandle v = m_system->Play(clip, VoiceParams{1, c.pitch, false});
    ASSERT_TRUE(m_system->IsActive(v));
    EXPECT_NEAR(SecondsUntilEnd(*m_system, v), c.seconds, 2.5 * kFrame) << "pitch " << c.pitch;
    // The ended voice must have left the pool, so the next case starts from an empty one.
    EXPECT_EQ(m_system->ActiveVoiceCount(), 0);
  }
}

TEST_P(Voices, PitchChangedWhilePlayingChangesTheRate) {
  eng::VoiceHandle v = m_system->Play(Tone(1.f), VoiceParams{});
  for (int i = 0; i < 30; ++i) m_system->Update(kFrame);  // half the clip at rate 1
  m_system->SetParams(v, VoiceParams{1, 2, false});       // the other half at rate 2
  // Half a second of the clip remains, and rate 2 plays it in 0.25 s. A pitch read only at the
  // start of the play would give 0.5 s here.
  EXPECT_NEAR(SecondsUntilEnd(*m_system, v), 0.25, 2.5 * kFrame);
}

TEST_P(Voices, LoopsPlayUntilStopped) {
  eng::VoiceHandle v = m_system->Play(Tone(0.1f), VoiceParams{1, 1, true});
  // 120 frames are 2 s, twenty times the length of the clip.
  for (int i = 0; i < 120; ++i) m_system->Update(kFrame);
  EXPECT_TRUE(m_system->IsActive(v));
  // Stop must act at once: the checks below run with no update in between.
  m_system->Stop(v);
  EXPECT_FALSE(m_system->IsActive(v));
  EXPECT_EQ(m_system->ActiveVoiceCount(), 0);
}

TEST_P(Voices, DelayedPlayStartsWhenTheSoundClockReachesIt) {
  // The third argument is the delay in seconds. Until it has passed the handle counts as
  // scheduled.
  eng::VoiceHandle v = m_system->Play(Tone(0.2f), VoiceParams{}, 0.5f);
  ASSERT_TRUE(m_system->IsScheduled(v));
  int frames = 0;
  while (m_system->IsScheduled(v)) {
    m_system->Update(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 30) << "starts on the frame that reaches 0.5 s, not before";
  EXPECT_TRUE(m_system->IsActive(v));
  // The clip's length counts from the start of the sound, not from the call, so a full 0.2 s,
  // about 12 frames, is still to come.
  EXPECT_NEAR(SecondsUntilEnd(*m_system, v), 0.2, 2.5 * kFrame);
}

TEST_P(Voices, AFullPoolStealsTheOldestOneShot) {
  auto clip = Tone(1.f);
  // The loop is the oldest voice of all and leaves three for the shots. Shots 0 to 2 fill the
  // pool, shot 3 takes the voice of shot 0, and shot 4 that of shot 1.
  eng::VoiceHandle loop = m_system->Play(clip, VoiceParams{1, 1, true});
  std::vector<eng::VoiceHandle> shots;
  for (int i = 0; i < 5; ++i) {
    shots.push_back(m_system->PlayOneShot(clip));
    // A frame between shots gives them different start times. Five frames are far less than the 1
    // s clip, so no voice ends by itself.
    m_system->Update(kFrame);
  }
  EXPECT_EQ(m_system->ActiveVoiceCount(), 4);
  EXPECT_TRUE(m_system->IsActive(loop)) << "a looping sound is never stolen";
  EXPECT_FALSE(m_system->IsActive(shots[0]));
  EXPECT_FALSE(m_system->IsActive(shots[1]));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(m_system->IsActive(shots[size_t(i)])) << i;
  // A stolen handle no longer reaches the voice that now plays something else.
  m_system->Stop(shots[0]);
  // Had the old handle still reached its former voice, the count would have dropped to 3.
  EXPECT_EQ(m_system->ActiveVoiceCount(), 4);
}

TEST_P(Voices, APoolOfLoopsRefusesMore) {
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(m_system->Play(Tone(0.1f), VoiceParams{1, 1, true}).Empty());
  // Swallows log output while the refused play runs. The empty sink set afterwards takes this one
  // out again, so later tests are not muted.
  eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {});
  // With four loops there is no one-shot to steal, so the play is refused with an empty handle and
  // the loops stay.
  EXPECT_TRUE(m_system->PlayOneShot(Tone(0.1f)).Empty());
  eng::SetLogSink({});
  EXPECT_EQ(m_system->ActiveVoiceCount(), 4);
}

TEST_P(Voices, AVoiceThatEndedIsReusedAtOnce) {
  auto clip = Tone(0.05f);
  for (int i = 0; i < 4; ++i) m_system->PlayOneShot(clip);
  // The clip lasts 3 frames, so 6 updates leave room for a late end.
  for (int i = 0; i < 6; ++i) m_system->Update(kFrame);
  std::vector<eng::VoiceHandle> fresh;
  // Four new plays need the whole pool; they can be active together only if none took the voice of
  // another.
  for (int i = 0; i < 4; ++i) fresh.push_back(m_system->PlayOneShot(Tone(1.f)));
  for (auto v : fresh) EXPECT_TRUE(m_system->IsActive(v));
}

// The generator turns the kind into the last part of the test name, which gtest allows to hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Devices, Voices, ::testing::Values(AudioDevice::Kind::Null, AudioDevice::Kind::Silent),
                         [](const auto& info) { return info.param == AudioDevice::Kind::Null ? "Null" : "OpenAL"; });

TEST(AudioDevice, OpenNeverFailsAndMuteKeepsTheGain) {
  eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {});
  auto device = AudioDevice::Open(8);
  eng::SetLogSink({});
  ASSERT_NE(device, nullptr);
  // The check asks for at least one voice, not for the eight requested.
  EXPECT_GT(device->VoiceCount(), 0);
  // The gain is set before muting, so a mute that stored 0 as the gain would show up in the check
  // after unmuting.
  device->SetListenerGain(0.5f);
  device->SetMuted(true);
  device->SetMuted(false);
  EXPECT_FLOAT_EQ(device->ListenerGain(), 0.5f);
  EXPECT_TRUE(AudioDevice::OpenNull()->IsNull());
}

// Players and sources, over the null device and a real main loop.
class Sources : public ::testing::Test {
 protected:
  // Time is static state shared by the tests, and one of them sets its scale to 0. Resetting on
  // both sides keeps that from leaking either way.
  void SetUp() override { eng::Time::Reset(); }
  void TearDown() override { eng::Time::Reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_loop.Frame(kFrame);
  }
  // The order of these members matters: the system needs the device, the loop needs the scene, and
  // both must exist when m_added is initialised. In reverse, the loop goes before the system it
  // was given.
  std::unique_ptr<AudioDevice> m_device = AudioDevice::OpenNull(8);
  AudioSystem m_system{*m_device};
  eng::Scene m_scene;
  eng::MainLoop m_loop{m_scene};
  // Registers the system with the loop during construction; the comma operator then supplies the
  // value true.
  bool m_added = (m_loop.AddSystem(&m_system), true);
};

TEST_F(Sources, DelaysCountRealTimeNotGameTime) {
  eng::AudioPlayer player(Tone(0.3f));
  eng::Time::SetTimeScale(0);  // the game is paused; a delayed sound still comes
  player.PlayDelayed(0.2f);
  EXPECT_TRUE(player.IsPlaying()) << "a waiting play counts as playing";
  Frames(11);
  // Eleven frames are 0.183 s, so the sound has not started, yet the waiting play already holds a
  // voice.
  EXPECT_EQ(m_system.ActiveVoiceCount(), 1);
  Frames(1 + 17);  // starts at 0.2 s (frame 12) and ends 0.3 s later (frame 30)
  EXPECT_TRUE(player.IsPlaying());
  // This makes 31 frames in all, one past the expected end at frame 30.
  Frames(2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(Sources, PlayRestartsAndCopiesOverlap) {
  eng::AudioPlayer a(Tone(0.5f));
  a.SetPitch(1.5f);
  a.Play();
  Frames(10);
  a.Play();  // restarts: one voice, and it runs its whole length again
  EXPECT_EQ(m_system.ActiveVoiceCount(), 1);
  // A copy takes the settings but not the voice. Otherwise stopping one player would silence the
  // other.
  eng::AudioPlayer copy = a;
  EXPECT_FALSE(copy.IsPlaying());
  EXPECT_FLOAT_EQ(copy.Pitch(), 1.5f);
  copy.Play();
  EXPECT_EQ(m_system.ActiveVoiceCount(), 2);
  a.Stop();
  EXPECT_TRUE(copy.IsPlaying());
  Frames(21);  // 0.5 s at pitch 1.5 is 20 frames
  EXPECT_FALSE(copy.IsPlaying());
}

TEST_F(Sources, MutedPlayersKeepPlayingSilently) {
  eng::AudioPlayer p(Tone(0.2f));
  p.SetMute(true);
  // Muting must not keep a play from taking its voice; lifting the mute can then let it be heard
  // without a restart.
  p.Play();
  EXPECT_TRUE(p.IsPlaying());
  p.SetMute(false);
  EXPECT_TRUE(p.IsPlaying());
}

TEST_F(Sources, SourceCopiesWithItsObjectAndStopsWithIt) {
  eng::Object* obj = m_scene.CreateObject("fire_loop");
  auto* src = obj->AddComponent<eng::AudioSource>(Tone(0.5f));
  src->SetLoop(true);
  src->SetVolume(0.7f);
  Frames(1);
  src->Play();
  // The original is playing at this point, which shows that the copy takes the clip, loop and
  // volume but not the playing state.
  eng::Object* copyObj = m_scene.Instantiate(obj, nullptr);
  auto* copy = copyObj->GetComponent<eng::AudioSource>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsPlaying());
  EXPECT_EQ(copy->Clip(), src->Clip());
  EXPECT_TRUE(copy->Loop());
  EXPECT_FLOAT_EQ(copy->Volume(), 0.7f);
  copy->Play();
  EXPECT_EQ(m_system.ActiveVoiceCount(), 2);

  // Deactivating stops the voice at once, while Destroy needs the frame below. Both sources loop,
  // so neither could have ended by itself.
  obj->SetActive(false);
  EXPECT_FALSE(src->IsPlaying());
  m_scene.Destroy(copyObj);
  Frames(1);
  EXPECT_EQ(m_system.ActiveVoiceCount(), 0);

  eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {});
  src->Play();  // inactive: ignored
  eng::SetLogSink({});
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(Sources, PlayOnAwakeStartsWhenActivated) {
  eng::Object* tmpl = m_scene.CreateTemplate("gift_open");
  auto* src = tmpl->AddComponent<eng::AudioSource>(Tone(0.5f));
  // Set on the template before Instantiate, so the live copy has to carry the flag over.
  src->m_playOnAwake = true;
  EXPECT_EQ(m_system.ActiveVoiceCount(), 0) << "a template never plays";
  eng::Object* live = m_scene.Instantiate(tmpl, nullptr);
  Frames(1);
  EXPECT_TRUE(live->GetComponent<eng::AudioSource>()->IsPlaying());
}

TEST(AudioPlayer, WithoutASystemPlaysNothing) {
  // This holds only if the systems of earlier tests took themselves out of Instance when they were
  // destroyed.
  ASSERT_EQ(AudioSystem::Instance(), nullptr);
  eng::AudioPlayer p(Tone(0.2f));
  p.Play();
  EXPECT_FALSE(p.IsPlaying());
  // Stopping a player that got no voice must pass without a crash.
  p.Stop();
}

}  // namespace
