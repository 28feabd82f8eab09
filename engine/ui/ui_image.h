// An image widget: its rectangle in a colour, optionally textured (a whole texture or a uv
// rectangle of one), with rounded corners (a generated nine-slice) and a fill amount shown
// horizontally, vertically or radially over 360 degrees (progress bars, the circular fire bar).
#pragma once
#include "engine/render/texture.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

enum class UIFillMethod { None, Horizontal, Vertical, Radial360 };
// Where the fill starts: Left/Right for horizontal, Bottom/Top for vertical, and the direction
// of the start edge for radial fills.
enum class UIFillOrigin { Left, Right, Bottom, Top };

class UIImage : public UIGraphic {
  ENG_COMPONENT(UIImage)
 public:
  UIImage() : UIGraphic(true) {}

  const TexturePtr& GetTexture() const { return m_texture; }
  // uv: u0, v0 (top), u1, v1 (bottom) of the texture.
  void SetTexture(TexturePtr texture, Vec4 uv = Vec4(0, 0, 1, 1)) {
    m_texture = std::move(texture);
    m_uv = uv;
  }
  // Rounded corners of that radius in canvas units (0: square). Untextured images only.
  void SetCornerRadius(float r) { m_cornerRadius = r; }
  float CornerRadius() const { return m_cornerRadius; }

  UIFillMethod FillMethod() const { return m_fillMethod; }
  // The origin defaults to Left, Bottom or Top (radial) by method.
  void SetFillMethod(UIFillMethod method);
  void SetFillMethod(UIFillMethod method, UIFillOrigin origin, bool clockwise = true);
  float FillAmount() const { return m_fillAmount; }
  void SetFillAmount(float amount) { m_fillAmount = amount; }  // drawn clamped to 0..1

  void Draw(const UIRect& rect, const UIDrawContext& ctx) override;

 private:
  void DrawQuads(const UIRect& rect, const UIRect& clip, const UIDrawContext& ctx, Color color);
  void DrawRadial(const UIRect& rect, float amount, const UIDrawContext& ctx, Color color);

  TexturePtr m_texture;
  Vec4 m_uv{0, 0, 1, 1};
  float m_cornerRadius = 0;
  UIFillMethod m_fillMethod = UIFillMethod::None;
  UIFillOrigin m_fillOrigin = UIFillOrigin::Left;
  bool m_clockwise = true;
  float m_fillAmount = 1;
};

}  // namespace eng
