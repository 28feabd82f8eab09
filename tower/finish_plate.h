// The plate of the finish ring: takes the level's finish colour (see-through while the finish
// glass is on) and shatters when the ball breaks through. m_core is the intact plate, m_parts
// the parent of its shatter pieces; they share one material, that of m_parts' first child.
// Kill(src, dst) is the shared shatter, also used by the bonus stage.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class FinishPlate : public eng::Component {
  ENG_COMPONENT(FinishPlate)
 public:
  static constexpr float kGlassAlpha = 0.65f;

  eng::Ref<eng::Object> m_core;
  eng::Ref<eng::Object> m_parts;

  void SetColor(const eng::Color& col, bool transparent);
  void Kill();
  // Flings every child of transSrc outwards and shrinks it; with transDst they move under it
  // and are destroyed 2 s later.
  static void Kill(eng::Object* transSrc, eng::Object* transDst);
};

}  // namespace qp
