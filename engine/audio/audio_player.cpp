/*
 * Keeps a sound's settings together with the handle of its latest play and forwards both to the
 * current AudioSystem. Setters store a value, then push the whole set to the voice. Starting a
 * play stops the previous one first, so a player holds at most one voice. The system is looked up
 * at each use, so settings survive without one.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>

namespace eng {

// The voice handle is not copied; otherwise destroying the copy would stop the original's play.
AudioPlayer::AudioPlayer(const AudioPlayer& other)
    : m_clip(other.m_clip),
      m_volume(other.m_volume),
      m_pitch(other.m_pitch),
      m_loop(other.m_loop),
      m_mute(other.m_mute) {}

AudioPlayer& AudioPlayer::operator=(const AudioPlayer& other) {
  if (this == &other) return *this;
  Stop();
  m_clip = other.m_clip;
  m_volume = other.m_volume;
  m_pitch = other.m_pitch;
  m_loop = other.m_loop;
  m_mute = other.m_mute;
  return *this;
}

AudioPlayer::~AudioPlayer() { Stop(); }

void AudioPlayer::SetClip(std::shared_ptr<const AudioClip> clip) {
  // A source given a new clip falls silent, as a tape changed mid-play would.
  Stop();
  m_clip = std::move(clip);
}

void AudioPlayer::SetVolume(float volume) {
  m_volume = std::max(0.f, volume);
  PushParams();
}

void AudioPlayer::SetPitch(float pitch) {
  m_pitch = pitch;
  PushParams();
}

void AudioPlayer::SetLoop(bool loop) {
  m_loop = loop;
  PushParams();
}

void AudioPlayer::SetMute(bool mute) {
  m_mute = mute;
  PushParams();
}

void AudioPlayer::Play() { PlayDelayed(0); }

void AudioPlayer::PlayDelayed(float seconds) {
  Stop();
  if (AudioSystem* sys = AudioSystem::Instance()) m_voice = sys->Play(m_clip, Params(), seconds);
}

void AudioPlayer::Stop() {
  if (m_voice.Empty()) return;
  if (AudioSystem* sys = AudioSystem::Instance()) sys->Stop(m_voice);
  m_voice = {};
}

bool AudioPlayer::IsPlaying() const {
  AudioSystem* sys = AudioSystem::Instance();
  return sys && sys->IsActive(m_voice);
}

VoiceParams AudioPlayer::Params() const { return {m_mute ? 0.f : m_volume, m_pitch, m_loop}; }

void AudioPlayer::PushParams() {
  // A handle whose play has ended is not empty, but the system's own lookup rejects it.
  if (m_voice.Empty()) return;
  if (AudioSystem* sys = AudioSystem::Instance()) sys->SetParams(m_voice, Params());
}

}  // namespace eng
