/*
 * Keeps time for voices without producing sound. Start records the clip's duration, and Advance
 * moves each position until it reaches that duration and the voice stops playing. Time passes only
 * through Advance.
 */
#include <vector>

#include "engine/audio/voice_backend.h"

namespace eng {
namespace {

class NullBackend final : public VoiceBackend {
 public:
  explicit NullBackend(int voices) : m_voices(size_t(voices)) {}

  int VoiceCount() const override { return int(m_voices.size()); }
  void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override {
    Voice& v = m_voices[size_t(voice)];
    // A null or empty clip never counts as playing, so its voice reads as ended at once.
    v.playing = clip && clip->SampleCount() > 0;
    v.position = 0;
    v.duration = clip ? clip->Duration() : 0;
    v.params = params;
  }
  void Stop(int voice) override { m_voices[size_t(voice)].playing = false; }
  void SetParams(int voice, const VoiceParams& params) override { m_voices[size_t(voice)].params = params; }
  bool IsPlaying(int voice) const override { return m_voices[size_t(voice)].playing; }
  void SetListenerGain(float) override {}
  void Advance(float seconds) override {
    for (Voice& v : m_voices) {
      // A looping voice runs until Stop, so its position is not counted.
      if (!v.playing || v.params.loop) continue;
      // Position is in clip seconds: at pitch 2, a step of 0.5 s uses up a 1 s clip.
      v.position += double(seconds) * v.params.pitch;
      if (v.position >= v.duration) v.playing = false;
    }
  }

 private:
  struct Voice {
    bool playing = false;
    double position = 0;
    double duration = 0;
    VoiceParams params;
  };
  std::vector<Voice> m_voices;
};

}  // namespace

std::unique_ptr<VoiceBackend> MakeNullBackend(int voices) { return std::make_unique<NullBackend>(voices); }

}  // namespace eng
