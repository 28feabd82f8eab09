/*
 * Turns a JSON list of synthesis recipes into scene objects with audio sources. ReadSoundBank
 * checks the entries and yields specs; SoundBankSynthesis owns them and, when it has workers, a
 * result slot for each at the same index. BuildSounds then either takes finished clips, or takes
 * bare specs and leaves a component on the root to make one clip a frame. A bank can be emptied
 * once only, by Take or by TakeSpecs.
 */
#include "fx/sound_bank.h"

#include <unordered_set>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth_recipe.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "fx/sounds_man.h"

namespace qp {
namespace {

constexpr const char* kTag = "sounds";

// Fills out as it goes, so a failure can leave it half written and the caller must drop it. Each
// failing return sets the error text and yields false through the comma operator.
bool ParseSpec(const nlohmann::json& j, SoundSpec& out, std::string& error) {
  if (!j.is_object()) return error = "an entry must be an object", false;
  auto id = j.find("id");
  if (id == j.end() || !id->is_string() || id->get<std::string>().empty())
    return error = "an entry needs a non-empty \"id\"", false;
  out.id = id->get<std::string>();
  auto recipe = j.find("recipe");
  if (recipe == j.end() || !recipe->is_object()) return error = "\"" + out.id + "\" has no \"recipe\" object", false;
  out.recipe = *recipe;
  out.volume = j.value("volume", 1.0f);
  out.pitch = j.value("pitch", 1.0f);
  // The entry's own flag wins over the recipe's, which wins over false: an entry without the flag
  // whose recipe has loop true gives a looping source.
  out.loop = j.value("loop", recipe->value("loop", false));
  if (out.volume < 0 || out.pitch <= 0) return error = "\"" + out.id + "\" needs a volume >= 0 and a pitch > 0", false;
  return true;
}

}  // namespace

std::vector<SoundSpec> ReadSoundBank(const std::string& path) {
  const std::optional<std::string> text = eng::ReadFileText(path);
  if (!text) {
    eng::LogWarning(kTag, "cannot read " + path + "; the game runs without sounds");
    return {};
  }
  // The last argument switches parse exceptions off. Bad JSON comes back as a discarded value,
  // which the next test rejects along with a wrong shape.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_array()) {
    eng::LogWarning(kTag, path + " is not an object with a \"sounds\" array; the game runs without sounds");
    return {};
  }
  std::vector<SoundSpec> specs;
  std::unordered_set<std::string> seen;
  for (const auto& entry : doc["sounds"]) {
    SoundSpec spec;
    std::string error;
    // value() and the type tests above keep nlohmann from throwing, but a number where a bool
    // belongs still would: keep the edge safe.
    try {
      if (!ParseSpec(entry, spec, error)) {
        eng::LogWarning(kTag, path + ": " + error + "; skipped");
        continue;
      }
    } catch (const nlohmann::json::exception& e) {
      eng::LogWarning(kTag, path + ": a sound entry has a field of the wrong type (" + e.what() + "); skipped");
      continue;
    }
    // A repeated id is only reported: both entries stay in the list and each gets an object.
    // SoundsMan stores sources by name, so the child it visits last replaces the earlier one.
    if (!seen.insert(spec.id).second)
      eng::LogWarning(kTag, path + ": \"" + spec.id + "\" is listed twice; the later wins");
    specs.push_back(std::move(spec));
  }
  return specs;
}

SoundBankSynthesis::SoundBankSynthesis(const std::string& path, int workers) : m_specs(ReadSoundBank(path)) {
  // A null m_batch is the sign, read by InBackground, Take and TakeSpecs, that no synthesis has
  // started.
  if (workers <= 0) return;
  // Sized before the batch starts, because the vector must not reallocate while workers write to
  // it. Each job touches only index i, so no lock is needed.
  m_results.resize(m_specs.size());
  m_batch = std::make_unique<eng::WorkerBatch>(
      m_specs.size(), [this](size_t i) { m_results[i] = eng::SynthesizeRecipe(m_specs[i].recipe); }, workers);
}

// Members are destroyed in reverse order of declaration, so the batch goes before the specs and
// results that its jobs refer to.
SoundBankSynthesis::~SoundBankSynthesis() = default;

std::vector<SoundBankSynthesis::Sound> SoundBankSynthesis::Take() {
  ENG_ASSERT(!m_taken, "take the sound bank once: build the sounds from it once");
  m_taken = true;
  // The results may be moved out only after the workers have finished writing them.
  if (m_batch) m_batch->Wait();
  std::vector<Sound> out;
  out.reserve(m_specs.size());
  for (size_t i = 0; i < m_specs.size(); ++i) {
    // The clip is made first because it still reads the recipe and id that the move below takes
    // out of m_specs.
    auto clip = eng::AudioClip::FromSynthesis(
        m_batch ? std::move(m_results[i]) : eng::SynthesizeRecipe(m_specs[i].recipe), m_specs[i].id);
    out.push_back({std::move(m_specs[i]), std::move(clip)});
  }
  m_results.clear();
  return out;
}

std::vector<SoundSpec> SoundBankSynthesis::TakeSpecs() {
  // Running workers read the recipes in m_specs, so moving the specs out from under them is
  // refused.
  ENG_ASSERT(!m_taken && !m_batch, "take the specs of a bank without workers, once, instead of its sounds");
  m_taken = true;
  return std::move(m_specs);
}

namespace {

eng::AudioSource* AddSource(eng::Scene& scene, eng::Object* root, const SoundSpec& spec,
                            std::shared_ptr<const eng::AudioClip> clip) {
  eng::Object* obj = scene.CreateObject(spec.id, root);
  auto* src = obj->AddComponent<eng::AudioSource>(std::move(clip));
  src->SetVolume(spec.volume);
  src->SetPitch(spec.pitch);
  src->SetLoop(spec.loop);
  return src;
}

// Makes the clip of one sound a frame, in the file's order, and hands it to that sound's own
// source (copies started before it play nothing); switches itself off after the last.
class LateSoundClips : public eng::Component {
  ENG_COMPONENT(LateSoundClips)
 public:
  struct Pending {
    SoundSpec spec;
    eng::Ref<eng::Object> object;
  };
  LateSoundClips() = default;
  explicit LateSoundClips(std::vector<Pending> pending) : m_pending(std::move(pending)) {}

  void Update() override {
    if (m_next < m_pending.size()) {
      // The index moves on even if the object has gone, so one lost sound cannot hold up the rest.
      // With three pending sounds, the third update makes the last clip and also switches the
      // component off.
      Pending& p = m_pending[m_next++];
      auto clip = eng::AudioClip::FromSynthesis(eng::SynthesizeRecipe(p.spec.recipe), p.spec.id);
      if (eng::Object* obj = p.object.Get())
        if (auto* src = obj->GetComponent<eng::AudioSource>()) src->SetClip(std::move(clip));
    }
    if (m_next >= m_pending.size()) SetEnabled(false);
  }

 private:
  std::vector<Pending> m_pending;
  size_t m_next = 0;
};

}  // namespace

eng::Object* BuildSounds(eng::Scene& scene, eng::Object* parent, SoundBankSynthesis& bank, ClipTiming timing) {
  eng::Object* root = scene.CreateObject("Sounds", parent);
  // The delayed path needs a bank without workers. A bank with workers is taken whole here,
  // whichever timing was asked for.
  if (timing == ClipTiming::OneAFrame && !bank.InBackground()) {
    std::vector<LateSoundClips::Pending> pending;
    for (SoundSpec& spec : bank.TakeSpecs()) {
      // The source is set up from the spec before the spec is moved into the pending list.
      eng::Object* obj = AddSource(scene, root, spec, nullptr)->GetObject();
      pending.push_back({std::move(spec), eng::Ref<eng::Object>(obj)});
    }
    root->AddComponent<LateSoundClips>(std::move(pending));
  } else {
    for (SoundBankSynthesis::Sound& sound : bank.Take()) AddSource(scene, root, sound.spec, std::move(sound.clip));
  }
  // Added last: SoundsMan registers the children it finds when it wakes.
  root->AddComponent<SoundsMan>();
  return root;
}

eng::Object* BuildSounds(eng::Scene& scene, eng::Object* parent, const std::string& recipesPath) {
  // With no workers and the default timing, the clips are finished before the local bank goes out
  // of scope.
  SoundBankSynthesis bank(recipesPath, 0);
  return BuildSounds(scene, parent, bank);
}

}  // namespace qp
