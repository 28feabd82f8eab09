/*
 * Passes play requests on to the AudioPlayer only while the component is active and enabled; both
 * play calls share that check.
 */
#include "engine/audio/audio_source.h"

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

void AudioSource::Play() {
  if (CanPlay()) m_player.Play();
}

void AudioSource::PlayDelayed(float seconds) {
  if (CanPlay()) m_player.PlayDelayed(seconds);
}

void AudioSource::OnEnable() {
  // Goes straight to the player, without the CanPlay check.
  if (m_playOnAwake) m_player.Play();
}

bool AudioSource::CanPlay() const {
  if (IsActiveAndEnabled()) return true;
  LogWarning("audio", "source on \"" + (GetObject() ? GetObject()->Name() : std::string("?")) +
                          "\" is inactive; its play is ignored");
  return false;
}

}  // namespace eng
