// Generated meshes of the ring parts: one part is an extruded annular sector (inner and outer
// radius, thickness, angle span) leaving a small angular gap to its neighbours, flat-shaded.
// The scene assembly builds each ring template's single part from a RingShape; the ring
// (Figure) clones that part around the vertical axis. Parameters come from content/shapes.json.
#pragma once
#include <string>
#include <vector>

#include "engine/core/mesh_data.h"

namespace qp {

struct RingShape {
  std::string name;
  int parts = 8;             // parts per ring, 2..10 (the builder's wall pattern has 10 entries)
  float innerRadius = 0.5f;  // world units, clear of the pole
  float outerRadius = 1.6f;
  float thickness = 0.2f;       // less than the builder's ring spacing (0.28)
  float gapDegrees = 1.5f;      // angle left open between neighbouring parts
  float segmentDegrees = 6.0f;  // longest arc of one facet of the curved faces

  // Angle covered by one part: its share of the circle less the gap.
  float SpanDegrees() const { return 360.0f / static_cast<float>(parts) - gapDegrees; }
};

// Pulls a shape's values into the ranges the mesh and the builder need (parts 2..10, radii
// positive and ordered, gap below half a share, facets 1..30 degrees). Returns whether
// anything changed.
bool ClampRingShape(RingShape& shape);

// The template's part: centred on angle 0, covering [-span/2, +span/2] about the vertical
// axis, with angle measured from +x towards -z (so a turn of k steps about +y gives part k),
// y from -thickness/2 to +thickness/2. Faces wind counter-clockwise seen from outside.
eng::MeshData BuildRingPartMesh(const RingShape& shape);

// Every part of a whole ring, part k turned by k * 360 / parts degrees: what a built ring
// shows (for previews, debug drawing and checks).
std::vector<eng::MeshData> BuildRingMeshes(const RingShape& shape);

}  // namespace qp
