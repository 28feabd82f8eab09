// The ring templates of the tower shapes and where the tower stands against the ball. The
// scene assembly makes one template per shape for ShapeMan; tests and benchmarks make their own.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "tower/ring_mesh.h"

namespace qp {

// Where the tower stands against the ball. The ball drops along the vertical through the world
// origin, so the tower's axis stands kBallLineRadius behind it (towards -z, away from a camera
// on +z) and the line crosses the middle of the ring parts.
struct TowerLayout {
  // The ball the rings are laid out for.
  static constexpr float kBallRadius = 0.2f;
  static constexpr float kBallLineRadius = 1.05f;
  // A part's top lies this far below its ring's origin. The ball bounces 0.3 below the last
  // smashed ring's origin, which is 0.02 below the next ring's origin; the drop keeps the
  // ball's bottom clear of that ring at any ring scale (0.9 .. 1.1).
  static constexpr float kPartTopDrop = 0.26f;
  // The top ring's origin: a fresh ball bounces on the origin, as if a ring at 0.3 had gone.
  static constexpr float kTowerRootY = 0.02f;
  static constexpr float kPoleRadius = 0.42f;
};

// A ring template: a Figure of shape.parts parts with an effect runner, holding one part (a
// FigurePart with the generated sector mesh about its middle, a trigger hull collider and a frozen rigid body).
eng::Object* MakeRingTemplate(eng::Scene& scene, const RingShape& shape, const eng::MaterialPtr& material);

// The collision hull of a part around its pivot: a prism on chords of the arcs, as few as keep
// the outer chords beyond the ball's reach (eight corners from five parts a ring up), so the
// ball meets the sector's true faces. Few points matter: each shown part builds its own hull
// when its ring joins the physics world, and a finely sampled one costs three times as much.
std::vector<eng::Vec3> RingPartHullPoints(const RingShape& shape);

}  // namespace qp
