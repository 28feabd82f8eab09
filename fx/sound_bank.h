// The game's sound objects, built from the designers' recipe file (content/sounds.json): one
// child of a "Sounds" object per sound id, named after the id, with an audio source holding the
// synthesized clip, base volume, base pitch and loop flag, and SoundsMan on the parent. The
// app's scene assembly calls BuildSounds once at start-up; the app starts a SoundBankSynthesis
// first thing, so the clips are made on worker threads while the rest of start-up goes on.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/worker_batch.h"

namespace eng {
class AudioClip;
class Object;
class Scene;
struct SynthResult;
}  // namespace eng

namespace qp {

struct SoundSpec {
  std::string id;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  nlohmann::json recipe;  // synth_recipe.h
};

// The file's entries in order. A missing or malformed file logs one line and gives none; a bad
// entry logs one line and is skipped.
std::vector<SoundSpec> ReadSoundBank(const std::string& path);

// The clips of a sound bank file, synthesized on a few worker threads (synthesis is the bulk of
// the bank's cost: tens of milliseconds). Reading the file, and its warnings, happen in the
// constructor on the caller's thread; the workers only run the pure synthesis, and Take makes
// the clips (and logs bad recipes) back on the caller's thread. Built once by the app; without
// threads (a single core, the browser build) Take synthesizes in place, or the caller makes
// the clips one at a time later (TakeSpecs, BuildSounds' ClipTiming::OneAFrame).
class SoundBankSynthesis {
 public:
  explicit SoundBankSynthesis(const std::string& path, int workers = eng::WorkerBatch::DefaultWorkers());
  ~SoundBankSynthesis();
  SoundBankSynthesis(const SoundBankSynthesis&) = delete;
  SoundBankSynthesis& operator=(const SoundBankSynthesis&) = delete;

  struct Sound {
    SoundSpec spec;
    std::shared_ptr<const eng::AudioClip> clip;
  };
  // Every sound of the file in order, waiting for the workers first. Once only: the clips move out.
  std::vector<Sound> Take();
  // Whether worker threads make the clips while the caller goes on.
  bool InBackground() const { return m_batch != nullptr; }
  // Instead of Take, for a bank without workers: the sounds' settings, no clip made yet.
  std::vector<SoundSpec> TakeSpecs();

 private:
  std::vector<SoundSpec> m_specs;
  std::vector<eng::SynthResult> m_results;
  std::unique_ptr<eng::WorkerBatch> m_batch;
  bool m_taken = false;
};

// When the clips are made: all before BuildSounds returns, or, for a bank without workers whose
// synthesis would hold up the start, one a frame from the first frame on (a sound asked for
// before its clip is made plays nothing; the browser cannot play any before the first touch).
enum class ClipTiming { Now, OneAFrame };

// Creates "Sounds" under `parent` (a root when null) with every sound of the bank, then adds
// SoundsMan to it, which registers them. Returns the "Sounds" object.
eng::Object* BuildSounds(eng::Scene& scene, eng::Object* parent, SoundBankSynthesis& bank,
                         ClipTiming timing = ClipTiming::Now);
// The same, synthesizing the file on the spot.
eng::Object* BuildSounds(eng::Scene& scene, eng::Object* parent, const std::string& recipesPath);

}  // namespace qp
