// One sound's settings and its current play: clip, volume, pitch, loop, mute. A plain object
// for code that is not a component; AudioSource wraps one. Plays go through
// AudioSystem::Instance(); without a system a play is dropped. A copy has the same settings
// and is not playing, so copies give overlapping plays of one sound.
#pragma once
#include <memory>

#include "engine/audio/audio_system.h"

namespace eng {

class AudioPlayer {
 public:
  AudioPlayer() = default;
  explicit AudioPlayer(std::shared_ptr<const AudioClip> clip) : m_clip(std::move(clip)) {}
  AudioPlayer(const AudioPlayer& other);
  AudioPlayer& operator=(const AudioPlayer& other);
  ~AudioPlayer();

  const std::shared_ptr<const AudioClip>& Clip() const { return m_clip; }
  void SetClip(std::shared_ptr<const AudioClip> clip);
  float Volume() const { return m_volume; }
  void SetVolume(float volume);
  // Playback rate through OpenAL's pitch: it changes the tone and speed of a sound already playing.
  float Pitch() const { return m_pitch; }
  void SetPitch(float pitch);
  bool Loop() const { return m_loop; }
  void SetLoop(bool loop);
  // A muted player still plays (and IsPlaying stays true), silently.
  bool Mute() const { return m_mute; }
  void SetMute(bool mute);

  // Starts from the beginning, cutting off this player's previous play.
  void Play();
  // As Play, after that many real seconds; IsPlaying is true while it waits.
  void PlayDelayed(float seconds);
  void Stop();
  bool IsPlaying() const;

 private:
  VoiceParams Params() const;
  void PushParams();

  std::shared_ptr<const AudioClip> m_clip;
  float m_volume = 1;
  float m_pitch = 1;
  bool m_loop = false;
  bool m_mute = false;
  VoiceHandle m_voice;
};

}  // namespace eng
