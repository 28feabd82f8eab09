/*
 * Finds sounds by name in a static map and passes each request to the SoundInst beside the source,
 * which is added when first needed. The map and the mute flag are static and so outlive the
 * component: a later SoundsMan adds to or replaces entries and takes over the mute state.
 */
#include "fx/sounds_man.h"

#include "engine/core/object.h"

namespace qp {

void SoundsMan::Awake() {
  _instance = this;
  for (eng::Object* child : GetObject()->Children()) {
    auto* src = child->GetComponent<eng::AudioSource>();
    if (!src) continue;
    m_clips[child->Name()] = src;
    // A sound registered after the player switched effects off starts out muted too.
    if (m_sfxMute) GetSountInst(src)->Mute(true);
  }
}

void SoundsMan::OnDestroy() {
  // The comparison keeps a newer SoundsMan's pointer when an older one is destroyed after it woke.
  if (_instance == this) _instance = nullptr;
}

eng::AudioSource* SoundsMan::Find(const std::string& name) {
  auto it = m_clips.find(name);
  return it == m_clips.end() ? nullptr : it->second.Get();
}

SoundInst* SoundsMan::Play(const std::string& name, float delay, float gap) {
  SoundInst* inst = GetSound(name);
  if (inst) inst->Request(delay, gap, inst->Pitch());
  return inst;
}

SoundInst* SoundsMan::PlayPitch(const std::string& name, float pitch, float delay, float gap) {
  SoundInst* inst = GetSound(name);
  if (!inst) return nullptr;
  inst->Request(delay, gap, pitch);
  // Set even when the request was refused, so a source that is still sounding changes pitch too.
  inst->Pitch(pitch);
  return inst;
}

bool SoundsMan::Stop(const std::string& name) {
  SoundInst* inst = GetSound(name);
  if (!inst) return false;
  inst->Stop();
  return true;
}

SoundInst* SoundsMan::GetSound(const std::string& name) {
  eng::AudioSource* src = Find(name);
  return src ? GetSountInst(src) : nullptr;
}

SoundInst* SoundsMan::GetSountInst(eng::AudioSource* src) {
  ENG_ASSERT(src != nullptr && src->GetObject() != nullptr, "pass a source that sits on an object");
  eng::Object* obj = src->GetObject();
  if (auto* inst = obj->GetComponent<SoundInst>()) return inst;
  return obj->AddComponent<SoundInst>();
}

void SoundsMan::MuteSFX(bool mute) {
  m_sfxMute = mute;
  // SoundInst ignores a state it already has, so repeating the same value restarts nothing.
  for (auto& [name, src] : m_clips)
    if (src) GetSountInst(src.Get())->Mute(mute);
}

}  // namespace qp
