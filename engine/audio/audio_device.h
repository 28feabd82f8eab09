// The sound output: owns the OpenAL device and context (or a stand-in) and its fixed set of
// voices. The app opens one at start-up and hands it to the AudioSystem; headless runs open
// the null device. Open() never fails: without a sound card it falls back to a silent device.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/voice_backend.h"

namespace eng {

class AudioDevice {
 public:
  static constexpr int kDefaultVoices = 32;

  enum class Kind {
    Output,  // OpenAL playing to the system's output (which may be OpenAL Soft's null backend)
    Silent,  // OpenAL Soft mixing into a discarded buffer, paced by the frame clock
    Null,    // no sound library at all: voices only keep time
  };

  // The default output; then a silent OpenAL device; then the null device.
  static std::unique_ptr<AudioDevice> Open(int voices = kDefaultVoices);
  // A silent OpenAL device (the null device when OpenAL has no loopback).
  static std::unique_ptr<AudioDevice> OpenSilent(int voices = kDefaultVoices);
  static std::unique_ptr<AudioDevice> OpenNull(int voices = kDefaultVoices);

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Kind GetKind() const { return m_kind; }
  bool IsNull() const { return m_kind == Kind::Null; }
  const std::string& Name() const { return m_name; }
  int VoiceCount() const { return m_backend->VoiceCount(); }

  // The listener's gain scales everything; muting keeps the gain for when it is unmuted.
  void SetListenerGain(float gain);
  float ListenerGain() const { return m_gain; }
  void SetMuted(bool muted);
  bool Muted() const { return m_muted; }

  VoiceBackend& Backend() { return *m_backend; }

 private:
  AudioDevice(Kind kind, std::string name, std::unique_ptr<VoiceBackend> backend);
  void ApplyGain();

  Kind m_kind;
  std::string m_name;
  std::unique_ptr<VoiceBackend> m_backend;
  float m_gain = 1;
  bool m_muted = false;
};

}  // namespace eng
