/*
 * Builds a clip from JSON in two stages: all layers are parsed and checked, then each is added
 * into one buffer of doubles. Render then cross-fades a looping clip, applies the gain and clamps
 * to float samples. Errors travel as exceptions up to SynthesizeRecipe, which turns them into the
 * result's error text. Oscillator, filter and noise state is local to each layer's rendering, so
 * layers affect each other only by summing.
 */
#include "engine/audio/synth_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace eng {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMaxDuration = 30.0;  // longer than any effect; guards against typos like 400

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Curve { Linear, Exp, Power };

struct Envelope {
  double attack = 0.002, decay = 0, sustain = 1, release = 0.01;
};

// An unset length means up to the end of the buffer being filled, and a filter cut-off of 0 means
// that filter is off.
struct Layer {
  Wave wave = Wave::Sine;
  double freqStart = 440, freqEnd = 440;
  Curve curve = Curve::Linear;
  double power = 1;
  double duty = 0.5;
  double gain = 1;
  double start = 0;
  std::optional<double> length;
  Envelope env;
  double vibratoRate = 0, vibratoDepth = 0;
  double lowpass = 0, highpass = 0;
};

// The recipe's own small generator: the game's shared random stream must not move when
// sounds are built.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : m_state(seed * 2654435761u + 0x9e3779b9u) {
    // Zero is a fixed point of the shifts below: the generator would return -1 for ever.
    if (m_state == 0) m_state = 1;
  }
  double Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    // Maps the 32-bit state to the range -1 to 1; a state of 2147483648 gives 0.
    return double(m_state) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t m_state;
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// A missing key gives the fallback, but a key with a non-number value is an error.
double Number(const nlohmann::json& j, const char* key, double fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number()) Fail(std::string("\"") + key + "\" must be a number");
  return it->get<double>();
}

Wave ParseWave(const std::string& name) {
  if (name == "sine") return Wave::Sine;
  if (name == "square") return Wave::Square;
  if (name == "triangle") return Wave::Triangle;
  if (name == "saw") return Wave::Saw;
  if (name == "noise") return Wave::Noise;
  Fail("unknown wave \"" + name + "\"");
}

void ParseFrequency(const nlohmann::json& j, Layer& layer) {
  auto it = j.find("freq");
  if (it == j.end()) {
    // Rate 0 makes RenderLayer draw a new random value for each sample; other waves keep the
    // default 440.
    if (layer.wave == Wave::Noise) layer.freqStart = layer.freqEnd = 0;
    return;
  }
  if (it->is_number()) {
    layer.freqStart = layer.freqEnd = it->get<double>();
  } else if (it->is_object()) {
    layer.freqStart = Number(*it, "start", 440);
    layer.freqEnd = Number(*it, "end", layer.freqStart);
    auto c = it->find("curve");
    if (c != it->end()) {
      if (c->is_number()) {
        layer.curve = Curve::Power;
        // The exponent must stay above 0: pow(0, 0) is 1, which would open the sweep at its end
        // frequency.
        layer.power = std::max(0.01, c->get<double>());
      } else if (*c == "exp") {
        layer.curve = Curve::Exp;
      } else if (*c != "linear") {
        Fail("\"curve\" must be \"linear\", \"exp\" or a number");
      }
    }
  } else {
    Fail("\"freq\" must be a number or an object");
  }
  if (layer.freqStart < 0 || layer.freqEnd < 0) Fail("frequencies must not be negative");
  // The exponential sweep works with the ratio end / start, so neither may be 0.
  if (layer.curve == Curve::Exp && (layer.freqStart <= 0 || layer.freqEnd <= 0))
    Fail("an \"exp\" sweep needs frequencies above 0");
}

Layer ParseLayer(const nlohmann::json& j) {
  if (!j.is_object()) Fail("a layer must be an object");
  Layer layer;
  if (auto w = j.find("wave"); w != j.end()) layer.wave = ParseWave(w->get<std::string>());
  // Needs the wave parsed first, because the default frequency depends on it.
  ParseFrequency(j, layer);
  layer.duty = std::clamp(Number(j, "duty", 0.5), 0.01, 0.99);
  layer.gain = Number(j, "gain", 1);
  layer.start = std::max(0.0, Number(j, "start", 0));
  // Left unset when absent, since an explicit 0 means a layer that renders nothing.
  if (j.contains("length")) layer.length = std::max(0.0, Number(j, "length", 0));
  if (auto e = j.find("env"); e != j.end()) {
    layer.env.attack = std::max(0.0, Number(*e, "attack", layer.env.attack));
    layer.env.decay = std::max(0.0, Number(*e, "decay", layer.env.decay));
    layer.env.sustain = std::clamp(Number(*e, "sustain", layer.env.sustain), 0.0, 1.0);
    layer.env.release = std::max(0.0, Number(*e, "release", layer.env.release));
  }
  if (auto v = j.find("vibrato"); v != j.end()) {
    layer.vibratoRate = Number(*v, "rate", 6);
    layer.vibratoDepth = Number(*v, "depth", 0.02);
  }
  layer.lowpass = std::max(0.0, Number(j, "lowpass", 0));
  layer.highpass = std::max(0.0, Number(j, "highpass", 0));
  return layer;
}

// Here u is the progress through the layer, from 0 towards 1. Halfway from 880 to 220, the
// exponential curve gives 440, the linear one 550, and power 2 gives 880 - 660 * 0.25 = 715.
double SweptFrequency(const Layer& l, double u) {
  switch (l.curve) {
    case Curve::Exp:
      return l.freqStart * std::pow(l.freqEnd / l.freqStart, u);
    case Curve::Power:
      return l.freqStart + (l.freqEnd - l.freqStart) * std::pow(u, l.power);
    case Curve::Linear:
      break;
  }
  return l.freqStart + (l.freqEnd - l.freqStart) * u;
}

// Attack, decay and sustain as if the note were held for ever.
double HeldLevel(const Envelope& e, double t) {
  // The strict comparison also keeps a zero attack from dividing by zero; the decay test below
  // does the same.
  if (t < e.attack) return t / e.attack;
  t -= e.attack;
  if (t < e.decay) return 1.0 - (1.0 - e.sustain) * (t / e.decay);
  return e.sustain;
}

// The release ramps down from wherever the held envelope was when it began, so a layer
// shorter than attack + release still fades to silence at its end.
double EnvelopeLevel(const Envelope& e, double t, double length) {
  // A 0.1 s layer with a 0.04 s release starts its ramp at 0.06 s and is at half the held level at
  // 0.08 s.
  double releaseStart = std::max(0.0, length - e.release);
  if (t < releaseStart) return HeldLevel(e, t);
  double from = HeldLevel(e, releaseStart);
  double left = length - t;
  return e.release > 0 ? from * std::max(0.0, left) / e.release : 0.0;
}

double Oscillator(Wave wave, double phase, double duty) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Square:
      return phase < duty ? 1.0 : -1.0;
    // Triangle and saw start at zero like the sine, so a layer never opens with a jump.
    case Wave::Triangle:
      // Rises from 0 to 1 at phase 0.25, falls to -1 at 0.75 and returns to 0 at the end of the
      // cycle.
      return phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
    case Wave::Saw: {
      // The half-cycle shift puts the jump from 1 to -1 in the middle of the cycle, at phase 0.5.
      double p = phase + 0.5;
      return 2 * (p - std::floor(p)) - 1;
    }
    case Wave::Noise:
      break;
  }
  return 0;
}

// The share of the gap to the input that the filter closes per sample: about 0.133 for 1000 Hz at
// 44100. It is above 0 for ordinary cut-offs, so RenderLayer uses 0 to mean no filter.
double OnePoleCoefficient(double cutoff, int sampleRate) { return 1.0 - std::exp(-kTwoPi * cutoff / sampleRate); }

void RenderLayer(const Layer& l, int index, uint32_t seed, int sampleRate, size_t clipSamples, bool loop,
                 std::vector<double>& mix) {
  size_t first = size_t(std::llround(l.start * sampleRate));
  // Also guards the unsigned subtractions mix.size() - first below from wrapping.
  if (first >= mix.size()) return;
  // In a looping clip a layer may start in the fade tail, past clipSamples; the min keeps that
  // subtraction from wrapping.
  size_t count = l.length ? size_t(std::llround(*l.length * sampleRate)) : clipSamples - std::min(first, clipSamples);
  // A looping clip renders its layers on into the cross-fade tail.
  if (loop && !l.length) count = mix.size() - first;
  count = std::min(count, mix.size() - first);
  if (count == 0) return;

  NoiseSource noise(seed + uint32_t(index));
  // Taken from the count after cutting, so the sweep and the release still finish at the layer's
  // last rendered sample.
  double length = double(count) / sampleRate;
  double phase = 0, held = noise.Next();
  double lpState = 0, hpState = 0;
  double lpA = l.lowpass > 0 ? OnePoleCoefficient(l.lowpass, sampleRate) : 0;
  double hpA = l.highpass > 0 ? OnePoleCoefficient(l.highpass, sampleRate) : 0;
  for (size_t n = 0; n < count; ++n) {
    double t = double(n) / sampleRate;
    double f = SweptFrequency(l, t / length);
    if (l.vibratoDepth != 0) f *= 1 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
    double x;
    if (l.wave == Wave::Noise) {
      // With a rate, a value is held until the phase completes a cycle: 4410 Hz at 44100 gives
      // steps of about ten samples.
      x = f > 0 ? held : noise.Next();
    } else {
      x = Oscillator(l.wave, phase, l.duty);
    }
    // Adding up the phase, rather than computing it from time, keeps the wave continuous while the
    // frequency changes.
    phase += f / sampleRate;
    if (phase >= 1) {
      // One step may cover more than a whole cycle when the frequency exceeds the sample rate, so
      // all whole cycles are removed.
      phase -= std::floor(phase);
      if (l.wave == Wave::Noise) held = noise.Next();
    }
    if (lpA > 0) x = lpState += lpA * (x - lpState);
    if (hpA > 0) {
      // The high-pass follows the slow part of the signal and subtracts it, leaving the fast part.
      hpState += hpA * (x - hpState);
      x -= hpState;
    }
    // The envelope is read at the middle of the sample, half a sample after t.
    double env = loop ? 1.0 : EnvelopeLevel(l.env, t + 0.5 / sampleRate, length);
    mix[first + n] += x * env * l.gain;
  }
}

SynthResult Render(const nlohmann::json& recipe) {
  if (!recipe.is_object()) Fail("a recipe must be a JSON object");
  auto layersIt = recipe.find("layers");
  if (layersIt == recipe.end() || !layersIt->is_array() || layersIt->empty())
    Fail("a recipe needs a non-empty \"layers\" array");

  SynthResult out;
  out.sampleRate = int(Number(recipe, "sampleRate", 44100));
  if (out.sampleRate < 8000 || out.sampleRate > 192000) Fail("\"sampleRate\" must be 8000..192000");
  out.loop = recipe.value("loop", false);

  std::vector<Layer> layers;
  for (const auto& j : *layersIt) layers.push_back(ParseLayer(j));

  double duration = Number(recipe, "duration", 0);
  if (duration <= 0) {
    // The latest end wins: layers of 0.3 s at 0 and 0.4 s at 0.1 give a 0.5 s clip. Layers without
    // a length do not count.
    for (const Layer& l : layers)
      if (l.length) duration = std::max(duration, l.start + *l.length);
  }
  if (duration <= 0) Fail("\"duration\" is missing and no layer has a \"length\"");
  if (duration > kMaxDuration) Fail("\"duration\" is longer than 30 s");

  size_t clipSamples = size_t(std::llround(duration * out.sampleRate));
  size_t fade = 0;
  // The default fade is 2205 samples at 44100; the cap at half the clip keeps it within a short
  // one.
  if (out.loop) fade = std::min(size_t(Number(recipe, "loopFade", 0.05) * out.sampleRate), clipSamples / 2);
  std::vector<double> mix(clipSamples + fade, 0.0);
  uint32_t seed = uint32_t(Number(recipe, "seed", 1));
  for (size_t i = 0; i < layers.size(); ++i)
    RenderLayer(layers[i], int(i), seed, out.sampleRate, clipSamples, out.loop, mix);

  // The sound just after the loop point is what the clip's first samples must continue into
  // when it wraps: blend the tail into the head so the wrap from the last sample is seamless.
  for (size_t i = 0; i < fade; ++i) {
    // At i = 0 the head is replaced entirely by the sample that follows the clip's last one; with
    // a fade of 4, the head's own weight goes 0, 0.25, 0.5, 0.75.
    double w = double(i) / double(fade);
    mix[i] = mix[i] * w + mix[clipSamples + i] * (1 - w);
  }
  // The tail has been blended in and must not be played, nor count towards the peak below.
  mix.resize(clipSamples);

  double gain = Number(recipe, "gain", 1);
  if (recipe.value("normalize", false)) {
    double peak = 0;
    for (double s : mix) peak = std::max(peak, std::abs(s));
    // With a gain of 0.8 and a peak of 0.5 the factor is 1.6, so the loudest sample lands on 0.8.
    // A silent mix keeps its gain, avoiding a division by zero.
    if (peak > 0) gain /= peak;
  }
  out.samples.resize(mix.size());
  // Summed layers can exceed full scale; anything beyond -1 to 1 is flattened.
  for (size_t i = 0; i < mix.size(); ++i) out.samples[i] = float(std::clamp(mix[i] * gain, -1.0, 1.0));
  return out;
}

}  // namespace

SynthResult SynthesizeRecipe(const nlohmann::json& recipe) {
  try {
    // Type errors thrown by the JSON library, such as a number given for "wave", are caught here
    // just like those from Fail.
    return Render(recipe);
  } catch (const std::exception& e) {
    SynthResult bad;
    bad.error = e.what();
    return bad;
  }
}

}  // namespace eng
