// The voice pool and the frame clock of sound: starts delayed plays when their time comes
// (in real time, counted by Update, never by sleeping) and frees voices whose clip ended.
// The app creates one over its AudioDevice and adds it to the main loop; AudioPlayer and
// AudioSource reach it through Instance(). When every voice is busy, a new play takes the
// voice of the oldest non-looping play. The device must outlive the system.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/main_loop.h"

namespace eng {

// Names one play on one voice; it reads as inactive once that play ended or its voice was taken.
struct VoiceHandle {
  int index = -1;
  uint64_t serial = 0;
  bool Empty() const { return index < 0; }
};

class AudioSystem : public System {
 public:
  explicit AudioSystem(AudioDevice& device);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The most recently created system that is still alive, or null.
  static AudioSystem* Instance() { return s_instance; }

  AudioDevice& Device() { return m_device; }
  int PoolSize() const { return int(m_voices.size()); }
  int ActiveVoiceCount() const;  // playing or waiting for their delay

  // Starts now when delay <= 0, else after delay real seconds. An empty handle when the clip
  // is missing or every voice holds a looping sound.
  VoiceHandle Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, float delay = 0);
  // Fire and forget: an overlapping copy that nobody stops.
  VoiceHandle PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1, float pitch = 1, float delay = 0);
  void Stop(VoiceHandle voice);
  void StopAll();
  void SetParams(VoiceHandle voice, const VoiceParams& params);
  bool IsActive(VoiceHandle voice) const;     // playing, or waiting for its delay
  bool IsScheduled(VoiceHandle voice) const;  // waiting for its delay

  // Seconds counted by Update since the system was made.
  double Now() const { return m_now; }
  // Moves the sound clock on by real seconds: the device mixes, due plays start, ended ones free.
  void Update(float realSeconds);
  void BeginFrame() override;

 private:
  enum class State { Free, Scheduled, Playing };
  struct Voice {
    State state = State::Free;
    uint64_t serial = 0;
    double startAt = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
  };

  int ClaimVoice();
  const Voice* Find(VoiceHandle h) const;
  void Release(int index);

  AudioDevice& m_device;
  std::vector<Voice> m_voices;
  double m_now = 0;
  AudioSystem* m_previous = nullptr;
  static inline AudioSystem* s_instance = nullptr;
};

}  // namespace eng
