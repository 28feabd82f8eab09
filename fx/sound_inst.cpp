#include "fx/sound_inst.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace qp {

SoundInst::SoundInst(const SoundInst& other)
    : eng::Component(other),
      m_volume(other.m_volume),
      m_pitch(other.m_pitch),
      m_src(other.m_src),
      m_srcVolume(other.m_srcVolume),
      m_srcPitch(other.m_srcPitch),
      m_startPlay(other.m_startPlay),
      m_muteState(other.m_muteState),
      m_muted(other.m_muted) {}
// A copy owns no copies of its own: the original keeps the list.

eng::AudioSource* SoundInst::Src() {
  if (!m_src && GetObject()) {
    m_src = GetObject()->GetComponent<eng::AudioSource>();
    if (m_src) {
      m_srcPitch = m_src->Pitch();
      m_srcVolume = m_src->Volume();
    }
  }
  return m_src.Get();
}

void SoundInst::Volume(float value) {
  m_volume = value;
  if (eng::AudioSource* src = Src()) src->SetVolume(m_srcVolume * value);
}

void SoundInst::Pitch(float value) {
  m_pitch = value;
  if (eng::AudioSource* src = Src()) src->SetPitch(std::max(kMinSourcePitch, m_srcPitch * value));
}

bool SoundInst::isPlaying() {
  eng::AudioSource* src = Src();
  return src && src->IsPlaying();
}

bool SoundInst::Play(float delay, float gap) { return Request(delay, gap, m_pitch); }

bool SoundInst::Request(float delay, float gap, float tracePitch) {
  eng::AudioSource* src = Src();
  if (!src) return false;
  if (m_muted) {
    // A loop asked for while muted starts on unmute; a one-shot is simply lost.
    m_muteState = src->Loop();
    return false;
  }
  const double now = eng::Time::RealTime();
  // m_startPlay may lie ahead when the last play was delayed: that counts as "just played".
  // A gap of 0 is no limit at all, so a burst of staggered delays (balls poured from the cup,
  // extra balls born) sounds every one of its plays.
  if (gap > 0 && now - m_startPlay < gap) return false;

  eng::AudioSource* player = src->IsPlaying() ? MakeCopy(delay) : src;
  if (delay > 0)
    player->PlayDelayed(delay);
  else
    player->Play();
  m_startPlay = now + delay;

  eng::Trace::Emit(
      "sound",
      {{"id", GetObject()->Name()}, {"pitch", eng::Trace::Float(tracePitch)}, {"delay", eng::Trace::Float(delay)}});
  return true;
}

eng::AudioSource* SoundInst::MakeCopy(float delay) {
  eng::Object* self = GetObject();
  eng::Object* copy = GetScene()->Instantiate(self, self->Parent());
  auto* inst = copy->GetComponent<SoundInst>();
  inst->StartTask(inst->CutAfter(delay + kCopyLife));
  std::erase_if(m_copies, [](const eng::Ref<eng::Object>& c) { return !c || c->IsDestroyRequested(); });
  m_copies.emplace_back(copy);
  return copy->GetComponent<eng::AudioSource>();
}

eng::Task SoundInst::CutAfter(float seconds) {
  // Real time, like the delay it follows: a paused game still frees its copies.
  co_await eng::WaitRealSeconds(seconds);
  GetScene()->Destroy(GetObject());
}

void SoundInst::Mute(bool mute) {
  if (mute == m_muted) return;
  m_muted = mute;
  eng::AudioSource* src = Src();
  if (mute) {
    m_muteState = src && src->IsPlaying();
    if (m_muteState) src->Stop();
    for (auto& c : m_copies)
      if (c)
        if (auto* s = c->GetComponent<eng::AudioSource>()) s->Stop();
  } else if (m_muteState && src) {
    src->Play();
  }
}

void SoundInst::Stop() {
  m_muteState = false;
  if (eng::AudioSource* src = Src(); src && src->IsPlaying()) src->Stop();
}

size_t SoundInst::CopyCount() const {
  return size_t(std::count_if(m_copies.begin(), m_copies.end(),
                              [](const eng::Ref<eng::Object>& c) { return c && !c->IsDestroyRequested(); }));
}

}  // namespace qp
