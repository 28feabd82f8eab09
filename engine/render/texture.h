// An RGBA8 picture with a CPU copy of its pixels; the render device uploads it on first use and
// re-uploads only the rows changed since (glyph atlases grow a sub-rectangle at a time).
// Textures are shared (std::shared_ptr); the GPU copy goes with the last owner. Creating and
// updating a texture needs no device, so UI and game code work the same headless. A target
// texture (CreateTarget) is drawn by the GPU instead (TexturePasses): it has no CPU pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };

class Texture {
 public:
  // width × height pixels, rows top to bottom, 4 bytes (r, g, b, a) each, tightly packed;
  // rgba may be null for a transparent black picture.
  static std::shared_ptr<Texture> Create(int width, int height, const uint8_t* rgba = nullptr,
                                         TextureFilter filter = TextureFilter::Linear,
                                         TextureWrap wrap = TextureWrap::Clamp);
  // width × height pixels all of one colour (r, g, b, a), without a picture to copy from.
  static std::shared_ptr<Texture> CreateFilled(int width, int height, const uint8_t rgba[4],
                                               TextureFilter filter = TextureFilter::Linear,
                                               TextureWrap wrap = TextureWrap::Clamp);
  // A PNG (the one picture format built in) from a file or memory; null and one warning line
  // when it cannot be read.
  static std::shared_ptr<Texture> LoadFile(const std::string& path);
  static std::shared_ptr<Texture> LoadMemory(const uint8_t* bytes, size_t size, const std::string& nameForLog);
  // A picture the GPU draws into (TexturePasses): no CPU pixels, nothing to upload. Its colours
  // are premultiplied by their alpha (the pass starts from transparent black and smooth edges
  // average towards it), and its rows run from the bottom, as GL draws: show it with v flipped.
  static std::shared_ptr<Texture> CreateTarget(int width, int height);
  // A 1×1 opaque white texture shared by everything drawn untextured.
  static const std::shared_ptr<Texture>& White();

  Texture(int width, int height, TextureFilter filter, TextureWrap wrap, bool target = false);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  float AspectRatio() const { return m_height > 0 ? float(m_width) / float(m_height) : 1.0f; }
  TextureFilter Filter() const { return m_filter; }
  TextureWrap Wrap() const { return m_wrap; }
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }  // empty for a target
  bool IsTarget() const { return m_target; }
  bool PremultipliedAlpha() const { return m_target; }
  // Passes drawn into a target so far (by any device, the null one included).
  int DrawCount() const { return m_drawCount; }
  void MarkDrawn() { ++m_drawCount; }

  // Replaces a sub-rectangle (rows of w × 4 bytes, tightly packed); clipped to the picture.
  void Update(int x, int y, int w, int h, const uint8_t* rgba);
  // Replaces every pixel (size must be Width × Height × 4 bytes).
  void UpdateAll(const uint8_t* rgba);

  // Device side: the rows [DirtyBegin, DirtyEnd) changed since the last upload.
  int DirtyBegin() const { return m_dirtyBegin; }
  int DirtyEnd() const { return m_dirtyEnd; }
  void MarkUploaded() { m_dirtyBegin = m_dirtyEnd = 0; }
  uint32_t GpuHandle() const { return m_gpu; }
  void SetGpuHandle(uint32_t handle) { m_gpu = handle; }

 private:
  void MarkRows(int begin, int end);

  int m_width;
  int m_height;
  TextureFilter m_filter;
  TextureWrap m_wrap;
  std::vector<uint8_t> m_pixels;
  int m_dirtyBegin = 0;
  int m_dirtyEnd = 0;
  uint32_t m_gpu = 0;  // 0 = not uploaded yet
  bool m_target = false;
  int m_drawCount = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace eng
