// One platform ring of the tower. Built from a template holding a single part (FigurePart): the
// ring clones that part around its vertical axis, colours the parts and turns the parts of the
// wall pattern into walls. Made by RoadBuilder; breaks once (KillMe) when the ball passes a
// plain part, freeing its parts, and is gone 1 s later. A ring colours and masks itself as
// soon as it is awake; one that is told while still asleep (the builder's hidden rings) keeps
// the order and carries it out when it first wakes, so hidden rings cost one object each.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "tower/figure_part.h"

namespace qp {

class Figure : public eng::Component {
  ENG_COMPONENT(Figure)

 public:
  int m_numParts = 1;                         // parts of the ring, at most 10
  std::vector<eng::Ref<FigurePart>> m_parts;  // index k: the part turned by k steps
  eng::Color m_c1;                            // plain parts
  eng::Color m_c2;                            // walls
  bool m_killed = false;

  // A ring in colour c1 without walls (m_c2 opaque black); builds it when unbuilt.
  void SetColors(const eng::Color& c1);
  void SetMask(const std::vector<int>& mask, const eng::Color& c1, const eng::Color& c2);
  // Builds the ring when unbuilt, then turns part k into a wall where mask[k] is 1.
  void SetMask(const std::vector<int>& mask);
  bool IsKilled() const { return m_killed; }

  // The parts fly off (+-8, 8, 8) with a random spin on the "KILLED" layer, leave the ring for
  // the tower's parent and go 3 s later; the ring's material goes at 2 s, the ring at 1 s.
  void KillMe();
  // The bump when the ball hits a wall: wider for 0.1 s, back in 0.15 s, "ball_brick".
  void ScaleEffect();
  // A part was broken through by the ball: the ring breaks and Game is told.
  void _TriggerEnter(FigurePart* part, const eng::Vec3& point);

  eng::Object* FindFirstObj() const;
  void BuildObj(const eng::Color& col);
  // Clones the parts of a ring made ahead of its use (RingStock) while it is still out of play;
  // BuildObj then takes them instead of cloning, with the same poses, material and numbering.
  void CloneParts();
  bool IsBuilt() const;
  // Built, or told how to build once it wakes.
  bool IsBuildOrdered() const { return IsBuilt() || m_buildPending; }

  void Awake() override;

  // Seconds after the break when the ring, its material and its parts go.
  static constexpr float kRingLife = 1.0f;
  static constexpr float kMaterialLife = 2.0f;
  static constexpr float kPartLife = 3.0f;
  static constexpr float kPartSpeed = 8.0f;
  // A freed part shrinks to this share of its size in its first moments of flight.
  static constexpr float kFlyingPartScale = 0.3f;
  static constexpr float kPartShrinkTime = 0.25f;

 private:
  void ApplyMask(const std::vector<int>& mask);

  // Clones `first` m_numParts - 1 times, each turned one step further about the vertical axis.
  void CloneAround(eng::Object* first, const std::function<void(eng::Object*)>& made);
  void AdoptClonedParts(FigurePart* firstPart);

  bool m_awake = false;
  bool m_partsCloned = false;
  bool m_buildPending = false;
  std::vector<int> m_pendingMask;
};

}  // namespace qp
