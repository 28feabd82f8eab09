// Pictures of ball models for the shop's UI: the canvas is drawn over the 3D scene, so a model
// placed under an item cannot show itself there. SkinIconRenderer turns a model's visible mesh
// renderers into a texture pass (orthographic, seen from the front, +z, with the game's soft
// light and a highlight) that the GPU draws into a target texture before the frame's scene.
// SkinIcon mirrors a model on a UI image: the model's rotation and colour are drawn into the
// picture (again whenever they change, from the next LateUpdate on screen: pictures of hidden
// screens are never made), its scale relative to the resting scale becomes the image's scale,
// and optionally its local position the image's offset. So the pop, spin and hop effects
// queued on the model show on screen. Icons of the same skin in the same resting look share
// one picture, made once per process.
#pragma once
#include <cstddef>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"
#include "engine/render/texture_pass.h"

namespace eng {
class UIImage;
}

namespace qp {

class SkinIconRenderer {
 public:
  // The pass that draws `model` (its root's own placement replaced by `pose`) into `target`,
  // transparent where there is no model. `extent` is the half-width of the view in the model's
  // units; anything beyond is cut off.
  static eng::TexturePass Pass(const eng::Object* model, const eng::Mat4& pose, float extent, eng::TexturePtr target);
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
  int m_size = 256;
  int m_skin = -1;  // >= 0: the picture at rest is shared by every icon of this skin

  // The item was just filled: hides the model's own renderers and takes its rotation as the
  // resting one; the picture follows on the next LateUpdate.
  void Refresh();
  void LateUpdate() override;

  // Pictures queued for drawing since start-up, and shared pictures kept (for tests and stats).
  static int PicturesDrawn();
  static size_t SharedPictures();
  static void ForgetSharedPictures();

 private:
  bool LookChanged();
  void MirrorPlacement();
  eng::TexturePtr Picture(eng::Object* model);
  eng::TexturePtr m_live;  // this icon's own picture while the model is off its resting look
  bool m_restKnown = false;
  eng::Vec3 m_restPosition{0};
  eng::Quat m_restRotation{1, 0, 0, 0};
  eng::Quat m_lastRotation{0, 0, 0, 0};
  eng::Color m_lastColor{-1, -1, -1, -1};
  float m_extent = 0;
};

}  // namespace qp
