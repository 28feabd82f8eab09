// The game's sound objects, built from the designers' recipe file (content/sounds.json): one
// child of a "Sounds" object per sound id, named after the id, with an audio source holding the
// synthesized clip, base volume, base pitch and loop flag, and SoundsMan on the parent. The
// app's scene assembly calls BuildSounds once at start-up.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {
class Object;
class Scene;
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

// Creates "Sounds" under `parent` (a root when null) with every sound of the file, then adds
// SoundsMan to it, which registers them. Returns the "Sounds" object.
eng::Object* BuildSounds(eng::Scene& scene, eng::Object* parent, const std::string& recipesPath);

}  // namespace qp
