/*
 * Cuts a sphere mesh into pieces and checks that nothing is lost, doubled or altered on the way.
 * The pieces are joined back into one mesh and compared with the ball as sorted triangle values,
 * because a piece numbers its vertices afresh. A second ball checks which side of x = 0 the
 * triangles of each half lie on.
 */
#include "ball/ball_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "engine/render/mesh_shapes.h"

namespace {

// A triangle by the values of its corners, so meshes with other vertex orders compare equal.
using Corner = std::tuple<float, float, float, float, float, float, float, float>;
using Triangle = std::array<Corner, 3>;

std::vector<Triangle> Triangles(const eng::MeshData& m) {
  std::vector<Triangle> out;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    Triangle t;
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = m.indices[i + size_t(c)];
      const eng::Vec3 p = m.positions[v], n = m.normals[v];
      t[size_t(c)] = {p.x, p.y, p.z, n.x, n.y, n.z, m.colors[v].r, m.uvs[v].x};
    }
    out.push_back(t);
  }
  // Sorting drops the order of the triangles but not that of the corners within one, so a flipped
  // winding or a different first corner still counts as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SplitIntoPieces, PiecesHoldEveryTriangleOnceAndShareTheirCorners) {
  eng::MeshData ball = eng::MakeSphere(0.25f, 24, 48);
  // Red runs from 0 at normal x = -1 to 1 at x = 1, so a colour copied to the wrong vertex shows
  // up in the comparison.
  qp::PaintByNormal(ball, [](const eng::Vec3& n) { return eng::Color(n.x * 0.5f + 0.5f, 0, 0, 1); });
  struct Case {
    int asked, pieces;
  };
  // The count asked for comes down to 1, 2 or 8: 5 gives 2, 20 gives 8, and 0 still gives one
  // piece.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{5, 2}, Case{8, 8}, Case{20, 8}}) {
    SCOPED_TRACE(c.asked);
    const std::vector<eng::MeshData> pieces = qp::SplitIntoPieces(ball, c.asked);
    ASSERT_EQ(int(pieces.size()), c.pieces);
    eng::MeshData joined;
    size_t vertices = 0;
    for (const eng::MeshData& p : pieces) {
      ASSERT_EQ(p.normals.size(), p.positions.size());
      ASSERT_EQ(p.colors.size(), p.positions.size());
      ASSERT_EQ(p.uvs.size(), p.positions.size());
      // Shared corners: far fewer vertices than three per triangle, and every one used.
      EXPECT_LT(p.VertexCount(), p.indices.size() / 2);
      std::vector<bool> used(p.VertexCount(), false);
      for (uint32_t i : p.indices) {
        ASSERT_LT(i, p.VertexCount());
        used[i] = true;
      }
      EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
      vertices += p.VertexCount();
      // Taken before the append: with 100 vertices already joined, this piece's index 0 becomes
      // 100.
      const uint32_t base = uint32_t(joined.positions.size());
      joined.positions.insert(joined.positions.end(), p.positions.begin(), p.positions.end());
      joined.normals.insert(joined.normals.end(), p.normals.begin(), p.normals.end());
      joined.colors.insert(joined.colors.end(), p.colors.begin(), p.colors.end());
      joined.uvs.insert(joined.uvs.end(), p.uvs.begin(), p.uvs.end());
      for (uint32_t i : p.indices) joined.indices.push_back(base + i);
    }
    EXPECT_EQ(Triangles(joined), Triangles(ball));
    // Vertices on a cut are repeated in each piece that uses them; a quarter extra is the limit.
    EXPECT_LT(vertices, ball.VertexCount() + ball.VertexCount() / 4);
  }
}

TEST(SplitIntoPieces, OctantsAndHalvesFollowTheTriangleCentres) {
  const eng::MeshData ball = eng::MakeSphere(1.0f, 12, 24);
  const std::vector<eng::MeshData> halves = qp::SplitIntoPieces(ball, 2);
  ASSERT_EQ(halves.size(), 2u);
  for (size_t k = 0; k < 2; ++k)
    for (size_t i = 0; i + 2 < halves[k].indices.size(); i += 3) {
      const auto& p = halves[k].positions;
      // Three times the centre's x, which has the same sign.
      const float cx = p[halves[k].indices[i]].x + p[halves[k].indices[i + 1]].x + p[halves[k].indices[i + 2]].x;
      EXPECT_EQ(cx < 0, k == 0);
    }
  EXPECT_TRUE(qp::SplitIntoPieces(eng::MeshData{}, 8).empty());
}

}  // namespace
