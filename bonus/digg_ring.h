// One ring of the digging stack: its children are the bricks. Knows the ring above it, so a
// brick can ask how many bricks are still standing over its ring. Made from the stack's ring
// template by StackDigg::Build.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace qp {

class DiggRing : public eng::Component {
  ENG_COMPONENT(DiggRing)
 public:
  int m_fullSize = 0;            // bricks the ring started with
  eng::Ref<DiggRing> m_topRing;  // the ring directly above; none for the top ring

  // Bricks still shown.
  int CheckRing() const;
  // Bricks still shown in all the rings above (this one not counted).
  int RecursiveCheck() const;
  // One shared material of colour col for every brick.
  void SetColor(const eng::Color& col);
  // Touches needed by every brick (labels keep their text until the next counted touch).
  void SetCounter(int c);
  int FullSize() const { return m_fullSize; }
  void SetTop(DiggRing* r) { m_topRing = r; }
  DiggRing* GetTop() const { return m_topRing.Get(); }
  // The bricks fly off and shrink.
  void Kill();

  void Start() override;
};

}  // namespace qp
