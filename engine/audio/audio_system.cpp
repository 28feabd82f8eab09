/*
 * Hands out a fixed pool of voices and moves each between free, scheduled and playing. Play claims
 * a slot, gives it a fresh serial and either starts the backend or notes a start time; Update
 * later starts due voices and frees ended ones. Slot i of the pool is voice i of the backend.
 * Handles carry slot and serial, and Find checks both, so a stale handle has no effect.
 */
#include "engine/audio/audio_system.h"

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace eng {
namespace {

// Shared by every system, so a handle from one never matches a voice of a later one.
std::atomic<uint64_t> g_nextSerial{1};

// Delays are sums of frame steps; this keeps 0.05 + three frames of 1/60 from missing by a hair.
constexpr double kDueSlack = 1e-6;

}  // namespace

AudioSystem::AudioSystem(AudioDevice& device) : m_device(device), m_voices(size_t(device.VoiceCount())) {
  // Systems nest: the destructor puts the previous one back, which relies on destroying them in
  // reverse order of creation.
  m_previous = s_instance;
  s_instance = this;
}

AudioSystem::~AudioSystem() {
  StopAll();
  if (s_instance == this) s_instance = m_previous;
}

int AudioSystem::ActiveVoiceCount() const {
  int n = 0;
  for (size_t i = 0; i < m_voices.size(); ++i)
    if (IsActive({int(i), m_voices[i].serial})) ++n;
  return n;
}

VoiceHandle AudioSystem::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, float delay) {
  if (!clip) return {};
  int index = ClaimVoice();
  if (index < 0) {
    LogWarning("audio", "every voice holds a looping sound; \"" + clip->Name() + "\" is not played");
    return {};
  }
  Voice& v = m_voices[size_t(index)];
  v.serial = g_nextSerial++;
  v.clip = std::move(clip);
  v.params = params;
  if (delay > 0) {
    v.state = State::Scheduled;
    v.startAt = m_now + delay;
  } else {
    v.state = State::Playing;
    v.startAt = m_now;
    m_device.Backend().Start(index, v.clip, v.params);
  }
  return {index, v.serial};
}

VoiceHandle AudioSystem::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume, float pitch, float delay) {
  return Play(std::move(clip), VoiceParams{volume, pitch, false}, delay);
}

void AudioSystem::Stop(VoiceHandle voice) {
  if (Find(voice)) Release(voice.index);
}

void AudioSystem::StopAll() {
  for (size_t i = 0; i < m_voices.size(); ++i)
    if (m_voices[i].state != State::Free) Release(int(i));
}

void AudioSystem::SetParams(VoiceHandle voice, const VoiceParams& params) {
  if (!Find(voice)) return;
  Voice& v = m_voices[size_t(voice.index)];
  v.params = params;
  // A scheduled voice has not reached the backend yet; the stored parameters are passed to Start
  // when it is due.
  if (v.state == State::Playing) m_device.Backend().SetParams(voice.index, params);
}

bool AudioSystem::IsActive(VoiceHandle voice) const {
  const Voice* v = Find(voice);
  if (!v) return false;
  // A voice stays in the Playing state until the next Update or claim notices its end, so the
  // backend is asked.
  return v->state == State::Scheduled || m_device.Backend().IsPlaying(voice.index);
}

bool AudioSystem::IsScheduled(VoiceHandle voice) const {
  const Voice* v = Find(voice);
  return v && v->state == State::Scheduled;
}

void AudioSystem::Update(float realSeconds) {
  VoiceBackend& backend = m_device.Backend();
  if (realSeconds > 0) {
    // The clock moves before the scan, so a play due in this step starts now, and its clip is not
    // charged for time that passed before it started.
    backend.Advance(realSeconds);
    m_now += realSeconds;
  }
  for (size_t i = 0; i < m_voices.size(); ++i) {
    Voice& v = m_voices[i];
    if (v.state == State::Playing && !backend.IsPlaying(int(i))) {
      Release(int(i));
    } else if (v.state == State::Scheduled && m_now + kDueSlack >= v.startAt) {
      v.state = State::Playing;
      backend.Start(int(i), v.clip, v.params);
    }
  }
}

void AudioSystem::BeginFrame() { Update(Time::UnscaledDeltaTime()); }

// Returns the first slot that is free or whose clip has ended, else evicts the non-looping play
// with the lowest serial, even one still waiting for its delay. With serials 7 (looping), 9 and 8,
// the voice of 8 is taken. Returns -1 when all of them loop.
int AudioSystem::ClaimVoice() {
  int oldest = -1;
  for (size_t i = 0; i < m_voices.size(); ++i) {
    const Voice& v = m_voices[i];
    if (v.state == State::Free) return int(i);
    if (v.state == State::Playing && !m_device.Backend().IsPlaying(int(i))) {
      Release(int(i));
      return int(i);
    }
    if (!v.params.loop && (oldest < 0 || v.serial < m_voices[size_t(oldest)].serial)) oldest = int(i);
  }
  if (oldest >= 0) Release(oldest);
  return oldest;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceHandle h) const {
  if (h.index < 0 || size_t(h.index) >= m_voices.size()) return nullptr;
  const Voice& v = m_voices[size_t(h.index)];
  // The state test matters as well as the serial: free slots have serial 0, and ActiveVoiceCount
  // builds handles with that serial for them.
  return v.state != State::Free && v.serial == h.serial ? &v : nullptr;
}

void AudioSystem::Release(int index) {
  Voice& v = m_voices[size_t(index)];
  // Only a playing voice was started on the backend; a scheduled one is simply forgotten.
  if (v.state == State::Playing) m_device.Backend().Stop(index);
  v.state = State::Free;
  v.serial = 0;
  v.clip.reset();
}

}  // namespace eng
