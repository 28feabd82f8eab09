/*
 * Makes immutable clips from PCM, floats or synthesis recipes. The recipe routes form a chain: a
 * file is read to text, text is parsed to JSON, JSON is synthesized, and the floats become 16-bit
 * samples in FromFloats. A failure at any of these steps logs a warning and gives a silent clip,
 * so the result is not null.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "engine/audio/synth_recipe.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Atomic, so clips made on different threads still get different ids; the first is 1.
std::atomic<uint64_t> g_nextClipId{1};

// A tenth of a second of silence: what a broken recipe plays, so callers never hold a null clip.
std::shared_ptr<const AudioClip> SilentClip(std::string name) {
  // 44100 / 10 gives 4410 zero samples.
  return AudioClip::FromSamples(std::vector<int16_t>(AudioClip::kDefaultSampleRate / 10, 0),
                                AudioClip::kDefaultSampleRate, std::move(name));
}

}  // namespace

AudioClip::AudioClip(std::vector<int16_t> samples, int sampleRate, std::string name, bool seamlessLoop)
    : m_samples(std::move(samples)),
      m_sampleRate(sampleRate),
      m_name(std::move(name)),
      m_seamlessLoop(seamlessLoop),
      m_id(g_nextClipId++) {
  ENG_ASSERT(sampleRate > 0, "give the clip a positive sample rate (44100)");
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::vector<int16_t> samples, int sampleRate, std::string name,
                                                        bool seamlessLoop) {
  return std::make_shared<const AudioClip>(std::move(samples), sampleRate, std::move(name), seamlessLoop);
}

std::shared_ptr<const AudioClip> AudioClip::FromFloats(std::span<const float> samples, int sampleRate, std::string name,
                                                       bool seamlessLoop) {
  // Clamping comes before scaling because 1.5 would overflow 16 bits. 1 becomes 32767, -1 becomes
  // -32767 and 0.5 becomes 16384, as lround takes 16383.5 away from zero.
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  return FromSamples(std::move(pcm), sampleRate, std::move(name), seamlessLoop);
}

std::shared_ptr<const AudioClip> AudioClip::Synthesize(const nlohmann::json& recipe, std::string name) {
  return FromSynthesis(SynthesizeRecipe(recipe), std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::FromSynthesis(SynthResult r, std::string name) {
  // The error decides alone; any samples that came with it are dropped.
  if (!r.error.empty()) {
    LogWarning("audio", "sound recipe \"" + name + "\": " + r.error + "; using silence");
    return SilentClip(std::move(name));
  }
  return FromFloats(r.samples, r.sampleRate, std::move(name), r.loop);
}

std::shared_ptr<const AudioClip> AudioClip::SynthesizeText(std::string_view recipeJson, std::string name) {
  // Parse errors come back as a discarded value, not an exception. Valid JSON that is a bad recipe
  // is caught later, in FromSynthesis.
  nlohmann::json recipe = nlohmann::json::parse(recipeJson, nullptr, /*allow_exceptions=*/false);
  if (recipe.is_discarded()) {
    LogWarning("audio", "sound recipe \"" + name + "\" is not valid JSON; using silence");
    return SilentClip(std::move(name));
  }
  return Synthesize(recipe, std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::SynthesizeFile(const std::string& path) {
  // "sounds/click.json" gives "click". The name is taken before reading, so the silent clip
  // carries it too.
  std::string name = std::filesystem::path(path).stem().string();
  const std::optional<std::string> text = ReadFileText(path);
  if (!text) {
    LogWarning("audio", "cannot read sound recipe " + path + "; using silence");
    return SilentClip(std::move(name));
  }
  return SynthesizeText(*text, std::move(name));
}

}  // namespace eng
