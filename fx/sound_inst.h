// One sound id's player: the audio source on a sound object plus its volume and pitch factors,
// its rate limit (when the last accepted play starts) and its mute state. Added to the source's
// object on first use through SoundsMan::GetSountInst and kept for the game. A play asked for
// while the source is still busy runs on a temporary copy of the object, which removes itself
// (delay + 2 s of real time later); muting stops those copies with the source.
#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/task.h"

namespace qp {

class SoundsMan;

class SoundInst : public eng::Component {
  ENG_COMPONENT(SoundInst)
 public:
  // How long an overlapping copy outlives its delay.
  static constexpr float kCopyLife = 2.0f;
  // OpenAL refuses a pitch of 0; the game controller starts a level at pitch 0 for one step.
  static constexpr float kMinSourcePitch = 0.05f;

  SoundInst() = default;
  SoundInst(const SoundInst& other);

  // The audio source on this object (looked up, and its base volume and pitch captured, on first use).
  eng::AudioSource* Src();
  float Volume() const { return m_volume; }
  void Volume(float value);  // source volume = base volume x value
  float Pitch() const { return m_pitch; }
  void Pitch(float value);  // source pitch = base pitch x value
  double LastPlay() const { return m_startPlay; }
  bool isPlaying();
  bool Muted() const { return m_muted; }

  // Plays after `delay` real seconds unless muted or within `gap` seconds of the last accepted
  // play's start; a busy source plays the request on a copy. True when the request was accepted.
  bool Play(float delay = 0, float gap = 0);
  // Muting stops what plays and remembers whether to start again (from the beginning) on unmute.
  void Mute(bool mute);
  // Stops the source (not its copies) and forgets a restart owed from a mute.
  void Stop();

  // Live overlapping copies (for tests and diagnostics).
  size_t CopyCount() const;

  void Awake() override { Src(); }

  // Public tuning factors, as designers set them.
  float m_volume = 1;
  float m_pitch = 1;

 private:
  friend class SoundsMan;
  // As Play; the trace shows `tracePitch`, which PlayPitch sets right after the request.
  bool Request(float delay, float gap, float tracePitch);
  eng::AudioSource* MakeCopy(float delay);
  eng::Task CutAfter(float seconds);

  eng::Ref<eng::AudioSource> m_src;
  float m_srcVolume = 1;
  float m_srcPitch = 1;
  // Far in the past, so the first play of a sound with a gap is never refused.
  double m_startPlay = -1e9;
  bool m_muteState = false;
  bool m_muted = false;
  std::vector<eng::Ref<eng::Object>> m_copies;
};

}  // namespace qp
