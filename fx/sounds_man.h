// The game's sound effects by id: every direct child of the SoundsMan object that carries an
// audio source is registered under its name when SoundsMan first becomes active, and stays
// registered for the game. Gameplay and screens call the static operations only, so nobody
// holds a sound; an unknown id plays nothing. One SoundsMan in the scene (see BuildSounds).
#pragma once
#include <string>
#include <unordered_map>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "fx/sound_inst.h"

namespace qp {

class SoundsMan : public eng::Component {
  ENG_COMPONENT(SoundsMan)
 public:
  SoundsMan() = default;

  static SoundsMan* Instance() { return _instance; }

  // The id's instance after the play request (accepted or not); null for an unknown id.
  static SoundInst* Play(const std::string& name, float delay = 0, float gap = 0);
  // Play, then the instance's pitch factor is set: the id's own source takes the new pitch,
  // while an overlapping copy started by this request keeps the pitch the source had.
  static SoundInst* PlayPitch(const std::string& name, float pitch, float delay = 0, float gap = 0);
  // Stops the id's own source (copies ring out); false for an unknown id.
  static bool Stop(const std::string& name);
  static SoundInst* GetSound(const std::string& name);
  // The SoundInst beside the source, added when missing.
  static SoundInst* GetSountInst(eng::AudioSource* src);
  static void MuteSFX(bool mute);
  static bool SfxMuted() { return m_sfxMute; }
  static bool IsRegistered(const std::string& name) { return Find(name) != nullptr; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static eng::AudioSource* Find(const std::string& name);

  // Never cleared: a source whose object is gone reads as an unknown id.
  static inline std::unordered_map<std::string, eng::Ref<eng::AudioSource>> m_clips;
  static inline bool m_sfxMute = false;
  static inline SoundsMan* _instance = nullptr;
};

}  // namespace qp
