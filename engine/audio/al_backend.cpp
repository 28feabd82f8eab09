/*
 * Plays clips on a fixed pool of OpenAL sources, one per voice, through a real device or a
 * loopback device that mixes only when Advance asks for it. Start uploads a clip's samples the
 * first time and finds them again by clip id; buffers of clips that are gone are freed when
 * another upload is needed. Calls that reach OpenAL first make this backend's context current,
 * tracked in a static shared by all instances. The factory opens device and context, hands both to
 * the backend, then creates the sources once.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/audio/voice_backend.h"
#include "engine/core/log.h"

namespace eng {
namespace {

constexpr int kLoopbackRate = 44100;

class AlBackend final : public VoiceBackend {
 public:
  AlBackend(ALCdevice* device, ALCcontext* context, LPALCRENDERSAMPLESSOFT render)
      : m_device(device), m_context(context), m_render(render) {}

  // The order matters: OpenAL refuses to delete a buffer still attached to a source, so sources
  // are stopped, detached and deleted first. The context must not be current when it is destroyed,
  // and the device closes last. Clearing s_current keeps a later context at the same address from
  // being taken for the current one.
  ~AlBackend() override {
    MakeCurrent();
    for (ALuint s : m_sources) {
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
    }
    if (!m_sources.empty()) alDeleteSources(ALsizei(m_sources.size()), m_sources.data());
    for (auto& [id, upload] : m_buffers) alDeleteBuffers(1, &upload.buffer);
    alcMakeContextCurrent(nullptr);
    s_current = nullptr;
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
  }

  // OpenAL may give fewer sources than asked; the pool is what it gave.
  void CreateSources(int wanted) {
    MakeCurrent();
    for (int i = 0; i < wanted; ++i) {
      ALuint s = 0;
      // Clears any older error, so the check below speaks only of this source.
      alGetError();
      alGenSources(1, &s);
      if (alGetError() != AL_NO_ERROR) break;
      // Every game sound is heard as it is, wherever its object stands.
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s, AL_POSITION, 0, 0, 0);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0);
      m_sources.push_back(s);
    }
    // Runs parallel to m_sources: the same voice number indexes both.
    m_clips.resize(m_sources.size());
  }

  int VoiceCount() const override { return int(m_sources.size()); }

  void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override {
    MakeCurrent();
    ALuint s = m_sources[size_t(voice)];
    // A source must be stopped before its buffer can be changed.
    alSourceStop(s);
    ALuint buffer = clip ? BufferFor(clip) : 0;
    alSourcei(s, AL_BUFFER, ALint(buffer));
    // Set only after BufferFor has run: until then the old clip counts as attached, so its buffer
    // is not deleted while this source still uses it.
    m_clips[size_t(voice)] = clip;
    Apply(s, params);
    // Buffer 0 (no clip, an empty one or a refused upload) leaves the voice stopped and silent.
    if (buffer) alSourcePlay(s);
  }

  // The voice keeps its clip and buffer until its next Start.
  void Stop(int voice) override {
    MakeCurrent();
    alSourceStop(m_sources[size_t(voice)]);
  }

  void SetParams(int voice, const VoiceParams& params) override {
    MakeCurrent();
    Apply(m_sources[size_t(voice)], params);
  }

  bool IsPlaying(int voice) const override {
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[size_t(voice)], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
  }

  void SetListenerGain(float gain) override {
    MakeCurrent();
    alListenerf(AL_GAIN, std::max(0.f, gain));
  }

  void Advance(float seconds) override {
    if (!m_render) return;  // a real device keeps its own time
    MakeCurrent();
    // A long stall is not made up in full: a second of mixing is enough to end every effect.
    m_pendingFrames = std::min(m_pendingFrames + double(seconds) * kLoopbackRate, double(kLoopbackRate));
    constexpr int kChunk = 2048;
    // Two samples per frame, as the loopback context is stereo. The mixed sound is not read;
    // rendering is what moves the sources forward in time.
    m_scratch.resize(size_t(kChunk) * 2);
    // For example, 0.1 s gives 4410 frames, rendered as 2048, 2048 and 314. A fraction of a frame
    // stays in m_pendingFrames for the next call.
    while (m_pendingFrames >= 1) {
      int frames = int(std::min<double>(m_pendingFrames, kChunk));
      m_render(m_device, m_scratch.data(), frames);
      m_pendingFrames -= frames;
    }
  }

 private:
  // The weak pointer lets the cache notice that a clip is gone without keeping it alive.
  struct Upload {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  // Skips the switch when s_current already matches, which holds only while context changes go
  // through this class.
  void MakeCurrent() const {
    if (s_current == m_context) return;
    alcMakeContextCurrent(m_context);
    s_current = m_context;
  }

  static void Apply(ALuint s, const VoiceParams& p) {
    alSourcef(s, AL_GAIN, std::max(0.f, p.gain));
    // OpenAL takes only a positive pitch, so 0 or less becomes 0.01.
    alSourcef(s, AL_PITCH, std::clamp(p.pitch, 0.01f, 16.f));
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  }

  // Returns 0 when there is nothing to play. A refused upload is not remembered, so each later
  // Start of that clip tries again and warns again.
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& shared) {
    const AudioClip& clip = *shared;
    auto it = m_buffers.find(clip.Id());
    if (it != m_buffers.end()) return it->second.buffer;
    ReleaseUnusedBuffers();
    if (clip.SampleCount() == 0) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    // The size is in bytes: 44100 samples make 88200.
    alBufferData(buffer, AL_FORMAT_MONO16, clip.Samples().data(), ALsizei(clip.SampleCount() * sizeof(int16_t)),
                 clip.SampleRate());
    if (alGetError() != AL_NO_ERROR) {
      LogWarning("audio", "OpenAL refused the samples of clip \"" + clip.Name() + "\"");
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    m_buffers[clip.Id()] = {shared, buffer};
    return buffer;
  }

  // A clip nobody holds any more is attached to no voice (voices keep theirs alive).
  void ReleaseUnusedBuffers() {
    for (auto it = m_buffers.begin(); it != m_buffers.end();) {
      bool attached =
          std::any_of(m_clips.begin(), m_clips.end(), [&](const auto& c) { return c && c->Id() == it->first; });
      if (!attached && it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        // erase gives the next entry, so only the other branch steps forward.
        it = m_buffers.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  ALCdevice* m_device;
  ALCcontext* m_context;
  // Null for a real device, which makes Advance return at once.
  LPALCRENDERSAMPLESSOFT m_render;
  std::vector<ALuint> m_sources;
  std::vector<std::shared_ptr<const AudioClip>> m_clips;  // per voice: the clip its buffer holds
  std::unordered_map<uint64_t, Upload> m_buffers;
  std::vector<int16_t> m_scratch;
  double m_pendingFrames = 0;
  static inline ALCcontext* s_current = nullptr;
};

// Closes the device on failure, so the caller can just return null.
ALCcontext* CreateContext(ALCdevice* device, const ALCint* attributes) {
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context) alcCloseDevice(device);
  return context;
}

}  // namespace

// Null when no device, context or source can be had; fewer sources than asked for is still a
// success.
std::unique_ptr<VoiceBackend> MakeOpenAlBackend(OpenAlOutput output, int voices, std::string& deviceName) {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  if (output == OpenAlOutput::Device) {
    device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    if (!(context = CreateContext(device, nullptr))) return nullptr;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    deviceName = name ? name : "OpenAL";
  } else {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render || !(device = open(nullptr))) return nullptr;
    // Key and value pairs ended by 0. Stereo and short must match the int16_t scratch buffer that
    // Advance renders into.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 kLoopbackRate,
                                 0};
    if (!(context = CreateContext(device, attributes))) return nullptr;
    deviceName = "OpenAL loopback";
  }
  // From here the backend owns device and context, so the null return below closes both through
  // its destructor.
  auto backend = std::make_unique<AlBackend>(device, context, render);
  backend->CreateSources(voices);
  if (backend->VoiceCount() == 0) return nullptr;
  return backend;
}

}  // namespace eng
