// The sound synthesizer: turns a small JSON recipe into mono float samples. Called by
// AudioClip::Synthesize at start-up; pure and deterministic (noise comes from the recipe's seed).
//
// Recipe (every field optional except "layers"; times in seconds, frequencies in Hz):
//   {
//     "duration": 0.4,        length of the clip (default: the end of the longest layer)
//     "sampleRate": 44100,
//     "gain": 1.0,            master gain after mixing
//     "normalize": false,     scale so the loudest sample reaches "gain"
//     "seed": 1,              seed of the noise layers (layer i uses seed + i)
//     "loop": false,          seamless loop: the tail is cross-faded into the head over
//                             "loopFade" (default 0.05 s) and envelopes are not applied,
//                             so the clip repeats without a dip or a click
//     "layers": [ {
//       "wave": "sine" | "square" | "triangle" | "saw" | "noise",
//       "freq": 440,          or {"start": 880, "end": 220, "curve": "exp" | "linear" | 2.0}
//                             (a number is the power p of start + (end - start) * t^p);
//                             for noise, the rate of a new random value (0 or absent: white)
//       "duty": 0.5,          square only: the high part of a cycle
//       "gain": 1.0,
//       "start": 0.0,         offset of the layer in the clip
//       "length": ...,        default: to the end of the clip
//       "env": {"attack": 0.002, "decay": 0, "sustain": 1, "release": 0.01},
//                             linear ADSR over the layer's length; release ends at its end
//       "vibrato": {"rate": 6, "depth": 0.02},   depth as a fraction of the frequency
//       "lowpass": 3000, "highpass": 100         one-pole filters (cut-off Hz), in that order
//     } ]
//   }
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace eng {

struct SynthResult {
  std::vector<float> samples;
  int sampleRate = 44100;
  bool loop = false;
  std::string error;  // empty on success
};

// Never throws; a malformed recipe gives an empty result with its error set.
SynthResult SynthesizeRecipe(const nlohmann::json& recipe);

}  // namespace eng
