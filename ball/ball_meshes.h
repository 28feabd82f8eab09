// Generated meshes of the ball models: small primitives the accessories are made of (torus,
// cone, box), merging transformed parts into one mesh with a vertex colour, painting a sphere
// by a function of its surface direction, and cutting a mesh into shatter pieces. Plain
// MeshData; the skin model builder turns it into renderers.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/mesh_data.h"

namespace qp {

// A ring around +y in the xz plane: radius to the tube's centre, tube radius.
eng::MeshData MakeTorus(float radius, float tube, int segments = 32, int sides = 10);
// A cone standing on the xz plane (base at y = 0, tip at y = height).
eng::MeshData MakeCone(float radius, float height, int segments = 24);
// A box centred on the origin, flat-shaded.
eng::MeshData MakeBox(const eng::Vec3& size);

// Appends src moved by m (normals turned with it), every vertex coloured c.
void AppendMesh(eng::MeshData& dst, const eng::MeshData& src, const eng::Mat4& m, const eng::Color& c);
eng::Mat4 Placement(const eng::Vec3& position, const eng::Vec3& eulerDegrees = eng::Vec3(0),
                    const eng::Vec3& scale = eng::Vec3(1));

// Sets every vertex colour from the unit direction of its normal.
void PaintByNormal(eng::MeshData& mesh, const std::function<eng::Color(const eng::Vec3& n)>& paint);

// The triangles of mesh sorted into pieces by where their centre lies: 1 (whole), 2 (left and
// right halves) or 8 (octants). Empty pieces are left out.
std::vector<eng::MeshData> SplitIntoPieces(const eng::MeshData& mesh, int pieces);

}  // namespace qp
