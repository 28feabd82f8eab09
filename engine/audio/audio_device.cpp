/*
 * Opens a voice backend through a chain of fallbacks and keeps the listener gain applied to it.
 * Open tries the system output, then OpenSilent tries loopback, and OpenNull ends the chain; the
 * requested voice count is passed along unchanged. Gain and mute are stored apart and meet only in
 * ApplyGain, which pushes one value to the backend.
 */
#include "engine/audio/audio_device.h"

#include "engine/core/log.h"

namespace eng {

AudioDevice::AudioDevice(Kind kind, std::string name, std::unique_ptr<VoiceBackend> backend)
    : m_kind(kind), m_name(std::move(name)), m_backend(std::move(backend)) {}

AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioDevice> AudioDevice::Open(int voices) {
  ENG_ASSERT(voices > 0, "open the audio device with at least one voice");
  std::string name;
  if (auto backend = MakeOpenAlBackend(OpenAlOutput::Device, voices, name)) {
    LogInfo("audio", "output: " + name + ", " + std::to_string(backend->VoiceCount()) + " voices");
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Output, name, std::move(backend)));
  }
  LogWarning("audio", "no sound output could be opened; sounds are mixed silently");
  return OpenSilent(voices);
}

std::unique_ptr<AudioDevice> AudioDevice::OpenSilent(int voices) {
  ENG_ASSERT(voices > 0, "open the audio device with at least one voice");
  std::string name;
  if (auto backend = MakeOpenAlBackend(OpenAlOutput::Loopback, voices, name))
    return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Silent, name, std::move(backend)));
  LogWarning("audio", "OpenAL has no loopback device; using the null audio device");
  return OpenNull(voices);
}

std::unique_ptr<AudioDevice> AudioDevice::OpenNull(int voices) {
  ENG_ASSERT(voices > 0, "open the audio device with at least one voice");
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Null, "null", MakeNullBackend(voices)));
}

void AudioDevice::SetListenerGain(float gain) {
  // A negative gain is stored as 0. While muted, the new gain is only remembered and is heard
  // after SetMuted(false).
  m_gain = gain < 0 ? 0 : gain;
  ApplyGain();
}

void AudioDevice::SetMuted(bool muted) {
  m_muted = muted;
  ApplyGain();
}

void AudioDevice::ApplyGain() { m_backend->SetListenerGain(m_muted ? 0.f : m_gain); }

}  // namespace eng
