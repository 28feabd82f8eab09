// What the audio device does for the voice pool: a fixed number of voices, each playing one
// clip at a gain and pitch. Implemented over OpenAL (al_backend.cpp) and without any sound
// library (null_backend.cpp). Owned by AudioDevice; only AudioSystem drives it.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace eng {

struct VoiceParams {
  float gain = 1;
  float pitch = 1;  // playback rate: 2 is an octave up and twice as fast
  bool loop = false;
};

class VoiceBackend {
 public:
  virtual ~VoiceBackend() = default;
  virtual int VoiceCount() const = 0;
  virtual void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetParams(int voice, const VoiceParams& params) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetListenerGain(float gain) = 0;
  // Real seconds since the last call: devices without a clock of their own move on by this.
  virtual void Advance(float seconds) = 0;
};

// A backend that plays nothing but keeps time: each voice ends when its clip would have ended
// at its pitch, so "is it still playing" answers the same as on a real device.
std::unique_ptr<VoiceBackend> MakeNullBackend(int voices);

}  // namespace eng

namespace eng {

enum class OpenAlOutput {
  Device,    // the system's default output
  Loopback,  // OpenAL Soft mixing into a buffer nobody hears: the whole path without a sound card
};
// Null when OpenAL cannot give that output; deviceName is set on success.
std::unique_ptr<VoiceBackend> MakeOpenAlBackend(OpenAlOutput output, int voices, std::string& deviceName);

}  // namespace eng
