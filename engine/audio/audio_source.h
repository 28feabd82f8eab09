// The audio source component: an AudioPlayer on a scene object. Designers set its clip,
// volume, pitch and loop flag; it stops when its object is deactivated or destroyed.
// Instantiating its object gives a copy with the same settings that is not playing.
#pragma once
#include "engine/audio/audio_player.h"
#include "engine/core/component.h"

namespace eng {

class AudioSource : public Component {
  ENG_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  explicit AudioSource(std::shared_ptr<const AudioClip> clip) : m_player(std::move(clip)) {}

  const std::shared_ptr<const AudioClip>& Clip() const { return m_player.Clip(); }
  void SetClip(std::shared_ptr<const AudioClip> clip) { m_player.SetClip(std::move(clip)); }
  float Volume() const { return m_player.Volume(); }
  void SetVolume(float volume) { m_player.SetVolume(volume); }
  float Pitch() const { return m_player.Pitch(); }
  void SetPitch(float pitch) { m_player.SetPitch(pitch); }
  bool Loop() const { return m_player.Loop(); }
  void SetLoop(bool loop) { m_player.SetLoop(loop); }
  bool Mute() const { return m_player.Mute(); }
  void SetMute(bool mute) { m_player.SetMute(mute); }
  // Starts playing whenever the source becomes active and enabled.
  bool m_playOnAwake = false;

  // Ignored, with one log line, while the object is inactive or the source disabled.
  void Play();
  void PlayDelayed(float seconds);
  void Stop() { m_player.Stop(); }
  bool IsPlaying() const { return m_player.IsPlaying(); }

  void OnEnable() override;
  void OnDisable() override { m_player.Stop(); }
  void OnDestroy() override { m_player.Stop(); }

 private:
  bool CanPlay() const;
  AudioPlayer m_player;
};

}  // namespace eng
