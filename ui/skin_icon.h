// Pictures of ball models for the shop's UI: the canvas is drawn over the 3D scene, so a model
// placed under an item cannot show itself there. SkinIconRenderer draws a model's visible mesh
// renderers into an RGBA picture on the CPU (orthographic, seen from the front, +z, with the
// game's soft light); SkinIcon mirrors a model on a UI image: the model's rotation and colour are
// drawn into the picture (again whenever they change), its scale relative to the resting scale
// becomes the image's scale, and optionally its local position the image's offset. So the pop,
// spin and hop effects queued on the model show on screen.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace eng {
class UIImage;
}

namespace qp {

class SkinIconRenderer {
 public:
  // Draws `model` (its root's own placement replaced by `pose`) into size × size pixels, transparent where there is no model. `extent` is the
  // half-width of the view in the model's units; anything beyond is cut off.
  static void Draw(const eng::Object* model, const eng::Mat4& pose, float extent, int size, std::vector<uint8_t>& rgba);
  // Half the size of the model's bounds around its root, for choosing `extent`.
  static float Extent(const eng::Object* model);
};

class SkinIcon : public eng::Component {
  ENG_COMPONENT(SkinIcon)
 public:
  eng::Ref<eng::Object> m_model;  // the model copy whose renderers are kept hidden
  eng::Ref<eng::UIImage> m_image;
  float m_baseScale = 1;          // the model's resting local scale (m_objScale)
  bool m_followPosition = false;  // the model's local position moves the image too
  int m_size = 160;

  // Draws the picture now (the item was just filled) and hides the model's own renderers.
  void Refresh();
  void LateUpdate() override;

 private:
  bool LookChanged();
  void MirrorPlacement();
  eng::TexturePtr m_texture;
  bool m_restKnown = false;
  eng::Vec3 m_restPosition{0};
  eng::Quat m_lastRotation{0, 0, 0, 0};
  eng::Color m_lastColor{-1, -1, -1, -1};
  float m_extent = 0;
  std::vector<uint8_t> m_pixels;
};

}  // namespace qp
