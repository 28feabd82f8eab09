// Reused buffers that are refilled every frame (an overlay group's vertices, a merged mesh of
// the render pool) keep their memory between frames, so a warm frame allocates nothing. Left at
// that, each keeps the most it ever held, and a pool of them the sum of those highs, which only
// grows as screens, texts and towers come and go. A SlackWatch, called once a frame per buffer,
// says when one has kept over four times what it needed (or anything at all while unused) for
// kSlackFrames frames in a row: its owner then gives the memory back, so a pool keeps about what
// recent frames used.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

class SlackWatch {
 public:
  static constexpr int kSlackFrames = 300;         // 5 s at 60 frames a second
  static constexpr size_t kKeepBytes = 16 * 1024;  // a buffer in use this small is always kept

  // usedBytes: the most the buffer held this frame; keptBytes: what it keeps (its capacity).
  bool Oversized(size_t usedBytes, size_t keptBytes) {
    const bool slack = usedBytes == 0 ? keptBytes > 0 : keptBytes > kKeepBytes && usedBytes * 4 < keptBytes;
    if (!slack) {
      m_frames = 0;
      return false;
    }
    if (++m_frames < kSlackFrames) return false;
    m_frames = 0;
    return true;
  }

 private:
  int m_frames = 0;
};

template <class T>
size_t KeptBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}
template <class T>
size_t UsedBytes(const std::vector<T>& v) {
  return v.size() * sizeof(T);
}
// Empties the vector and gives its memory back.
template <class T>
void ReleaseMemory(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace eng
