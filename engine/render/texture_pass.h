// Offscreen drawings into target textures (Texture::CreateTarget): game or UI code queues a
// TexturePass during the frame (meshes with their materials and matrices, a camera and a light)
// and RenderSystem draws the queue at the start of its next Render, before the scene, then
// empties it. A newer pass for the same texture replaces the queued one, so the queue holds at
// most one pass per texture even where no renderer drains it. One queue per process, main thread.
#pragma once
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"

namespace eng {

struct TexturePassItem {
  MeshPtr mesh;
  MaterialPtr material;  // its Params(); the item's colour replaces "_Color"
  Mat4 model{1};
  Color color;
};

struct TexturePass {
  TexturePtr target;
  FrameParams frame;  // targetSize is set from the texture
  Color clear = Color::Clear();
  int samples = 4;
  std::vector<TexturePassItem> items;  // opaque ones first, then transparent ones far to near
};

class TexturePasses {
 public:
  static void Queue(TexturePass pass);
  static const std::vector<TexturePass>& Pending();
  static void Clear();
  // Draws every queued pass on `device` and empties the queue; each target's DrawCount grows by
  // one whether or not the device could draw (the null device draws nothing, by design).
  static void DrawAll(RenderDevice& device);
};

}  // namespace eng
