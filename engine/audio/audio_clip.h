// A sound's samples: mono 16-bit PCM (44.1 kHz unless told otherwise), immutable once made.
// Clips are made at start-up from samples or synthesized from a recipe (synth_recipe.h) and
// shared by every source that plays them; the audio device uploads each one on its first play.
#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct SynthResult;

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;

  static std::shared_ptr<const AudioClip> FromSamples(std::vector<int16_t> samples, int sampleRate = kDefaultSampleRate,
                                                      std::string name = {}, bool seamlessLoop = false);
  // Floats in [-1, 1]; values outside are clamped.
  static std::shared_ptr<const AudioClip> FromFloats(std::span<const float> samples,
                                                     int sampleRate = kDefaultSampleRate, std::string name = {},
                                                     bool seamlessLoop = false);
  // Builds a clip from a recipe (format in synth_recipe.h). A bad recipe logs one line and
  // gives a short silent clip, so a broken sound never stops the game.
  static std::shared_ptr<const AudioClip> Synthesize(const nlohmann::json& recipe, std::string name = {});
  // The clip of a finished synthesis (SynthesizeRecipe may run on another thread; this logs,
  // so call it on the main thread): silence with one log line when the recipe was bad.
  static std::shared_ptr<const AudioClip> FromSynthesis(SynthResult result, std::string name);
  static std::shared_ptr<const AudioClip> SynthesizeText(std::string_view recipeJson, std::string name = {});
  // Reads and synthesizes a recipe file; the clip is named after the file's stem.
  static std::shared_ptr<const AudioClip> SynthesizeFile(const std::string& path);

  const std::string& Name() const { return m_name; }
  const std::vector<int16_t>& Samples() const { return m_samples; }
  int SampleRate() const { return m_sampleRate; }
  size_t SampleCount() const { return m_samples.size(); }
  float Duration() const { return m_sampleRate > 0 ? float(m_samples.size()) / float(m_sampleRate) : 0.f; }
  // True when the last sample runs on into the first, so the clip loops without a click.
  bool SeamlessLoop() const { return m_seamlessLoop; }
  // Unique for the process: lets the device cache its upload without holding the clip.
  uint64_t Id() const { return m_id; }

  AudioClip(std::vector<int16_t> samples, int sampleRate, std::string name, bool seamlessLoop);

 private:
  std::vector<int16_t> m_samples;
  int m_sampleRate;
  std::string m_name;
  bool m_seamlessLoop;
  uint64_t m_id;
};

}  // namespace eng
