// Merging small meshes of one draw state into one mesh on the CPU, so that a handful of
// different little meshes (bricks of a ring, glyph quads of 3D texts) cost one draw call.
// RenderSystem uses it each frame; the result is in world space with the instance colour
// baked into the vertex colours, exactly what the mesh vertex shader computes per instance.
#pragma once
#include <cstddef>

#include "engine/core/math.h"
#include "engine/core/mesh_data.h"

namespace eng {

// Meshes up to this many vertices × instances are worth transforming on the CPU; bigger ones
// stay instanced.
constexpr size_t kMergeMaxVertices = 1024;

// Appends src placed by model, with colour multiplied into every vertex colour. Missing normals,
// uvs and colours get the device's defaults ((0, 1, 0), (0, 0), white).
void AppendTransformed(const MeshData& src, const Mat4& model, const Vec4& color, MeshData& out);

}  // namespace eng
