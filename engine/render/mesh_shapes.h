// Generated meshes shared by the game and the tools: ring parts (extruded annular sectors), the
// pole (a cylinder), plates and spheres. Plain MeshData with outward normals, counter-clockwise
// front faces and uvs; give it to Mesh::Create to draw or to the physics module as a collider.
#pragma once
#include "engine/core/mesh_data.h"

namespace eng {

// The slice of a flat ring between startDegrees and startDegrees + sweepDegrees around +y
// (0° on +x, turning towards +z), centred on y = 0, with smooth inner and outer walls.
MeshData MakeAnnularSector(float innerRadius, float outerRadius, float height, float startDegrees, float sweepDegrees,
                           int segments = 8);
// Upright cylinder around +y, centred on y = 0, with caps.
MeshData MakeCylinder(float radius, float height, int segments = 24);
// A flat rectangle in the xz plane facing +y, centred on the origin.
MeshData MakePlane(float width, float depth);
MeshData MakeSphere(float radius, int rings = 12, int segments = 24);

}  // namespace eng
