// Rules that let the renderer draw more in one call: materials that differ only in colour share a
// call, small meshes of one state are merged on the CPU, effects of one state go together, and
// overlay shapes of one texture are regrouped where nothing else overlaps them. Each rule must
// leave the picture alone: no two different states in one call, no change to back-to-front
// order, no overlay shape drawn before one it overlaps that was submitted earlier.
#include <algorithm>
#include <random>

#include "engine/render/mesh_merge.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/ui/ui_draw_list.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

class DrawMergeTest : public RenderFixture {
 protected:
  ~DrawMergeTest() override { eng::Overlay::Clear(); }
  eng::MeshPtr sphere = eng::Mesh::Create(eng::MakeSphere(0.5f, 24, 48));  // 1225 vertices: too big to merge
  eng::MeshPtr quadA = eng::Mesh::Create(eng::MakePlane(1, 1));
  eng::MeshPtr quadB = eng::Mesh::Create(eng::MakePlane(0.5f, 0.5f));
};

TEST_F(DrawMergeTest, MaterialsThatDifferInMoreThanColourAreNeverMerged) {
  const auto texture = eng::Texture::Create(2, 2);
  struct Case {
    const char* what;
    void (*change)(eng::Material&, const eng::TexturePtr&);
    int calls;
  };
  const Case cases[] = {
      {"colour only", [](eng::Material& m, const eng::TexturePtr&) { m.SetColor(Color(0, 1, 0)); }, 1},
      {"texture", [](eng::Material& m, const eng::TexturePtr& t) { m.SetTexture("_MainTex", t); }, 2},
      {"double-sided", [](eng::Material& m, const eng::TexturePtr&) { m.SetDoubleSided(true); }, 2},
      {"no depth write", [](eng::Material& m, const eng::TexturePtr&) { m.SetDepthWrite(false); }, 2},
      {"render queue", [](eng::Material& m, const eng::TexturePtr&) { m.SetRenderQueue(2500); }, 2},
      {"other property", [](eng::Material& m, const eng::TexturePtr&) { m.SetFloat("_Offset", 0.5f); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = eng::Material::Create(eng::ShaderKind::Lit);
    auto b = eng::Material::Create(eng::ShaderKind::Lit);
    c.change(*b, texture);
    std::vector<eng::Object*> balls;
    for (int k = 0; k < 4; ++k)
      balls.push_back(AddRenderer("ball", sphere, k % 2 ? b : a, {float(k) - 1.5f, 0, 6})->GetObject());
    system.Render();
    EXPECT_EQ(int(device.Records().size()), c.calls);
    for (const auto& r : device.Records()) EXPECT_EQ(r.mesh, sphere.get()) << "big meshes stay instanced";
    for (eng::Object* o : balls) o->SetActive(false);
  }
  // Different shaders never share a call either.
  auto lit = eng::Material::Create(eng::ShaderKind::Lit);
  auto unlit = eng::Material::Create(eng::ShaderKind::Unlit);
  AddRenderer("lit", sphere, lit, {-1, 0, 6});
  AddRenderer("unlit", sphere, unlit, {1, 0, 6});
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Lit), 1);
  EXPECT_EQ(CountDraws(eng::ShaderKind::Unlit), 1);
}

TEST_F(DrawMergeTest, SmallMeshesOfOneStateAreMergedInWorldSpaceWithTheirColours) {
  auto red = eng::Material::Create(eng::ShaderKind::Lit);
  red->SetColor(Color(1, 0, 0));
  auto blue = eng::Material::Create(eng::ShaderKind::Lit);
  blue->SetColor(Color(0, 0, 1));
  AddRenderer("a", quadA, red, {-1, 0, 6});
  AddRenderer("b", quadB, blue, {1, 0, 6});
  AddRenderer("c", quadB, red, {1, 1, 6});
  system.Render();
  ASSERT_EQ(device.Records().size(), 1u);
  const auto& r = device.Records()[0];
  EXPECT_NE(r.mesh, quadA.get());
  EXPECT_NE(r.mesh, quadB.get());
  ASSERT_EQ(r.instances, 1u);
  EXPECT_EQ(r.colors[0], Vec4(1)) << "the colours are in the vertices";
  const eng::MeshData& d = r.mesh->Data();
  ASSERT_EQ(d.positions.size(), 12u);
  EXPECT_EQ(d.indices.size(), 18u);
  for (uint32_t index : d.indices) EXPECT_LT(index, 12u);
  // Every vertex is where the instanced draw would have put it, with its renderer's colour.
  struct Want {
    Vec3 pos;
    Color color;
  };
  std::vector<Want> want;
  const auto expect = [&](const eng::MeshPtr& m, const Vec3& at, const Color& c) {
    for (const Vec3& p : m->Data().positions) want.push_back({p + at, c});
  };
  expect(quadA, {-1, 0, 6}, Color(1, 0, 0));
  expect(quadB, {1, 0, 6}, Color(0, 0, 1));
  expect(quadB, {1, 1, 6}, Color(1, 0, 0));
  for (size_t i = 0; i < d.positions.size(); ++i) {
    const auto hit = std::find_if(want.begin(), want.end(), [&](const Want& w) {
      return glm::distance(w.pos, d.positions[i]) < 1e-5f && w.color == d.colors[i];
    });
    ASSERT_NE(hit, want.end()) << "vertex " << i;
    want.erase(hit);
  }

  // The merged mesh is reused from frame to frame.
  const eng::Mesh* first = r.mesh;
  system.Render();
  ASSERT_EQ(device.Records().size(), 1u);
  EXPECT_EQ(device.Records()[0].mesh, first);
}

TEST_F(DrawMergeTest, AppendTransformedDoesWhatTheVertexShaderDoes) {
  eng::MeshData src = eng::MakePlane(2, 2);
  src.colors.assign(src.positions.size(), Color(0.5f, 1, 1, 0.5f));
  const eng::Mat4 model = glm::translate(eng::Mat4(1), Vec3(1, 2, 3)) *
                          glm::mat4_cast(glm::angleAxis(0.7f, Vec3(0, 0, 1))) * glm::scale(eng::Mat4(1), Vec3(2));
  eng::MeshData out;
  eng::AppendTransformed(eng::MakePlane(1, 1), eng::Mat4(1), Vec4(1), out);  // something before it
  eng::AppendTransformed(src, model, Vec4(1, 0.5f, 1, 1), out);
  ASSERT_EQ(out.positions.size(), 8u);
  ASSERT_EQ(out.normals.size(), 8u);
  ASSERT_EQ(out.uvs.size(), 8u);
  ASSERT_EQ(out.colors.size(), 8u);
  // Worked by hand: the plane's corners (+-1, 0, +-1) doubled, turned 0.7 rad about z (cos 0.764842,
  // sin 0.644218) and moved by (1, 2, 3); its up normal turned the same way. (The order of the
  // plane's corners is the compiler's, so they are matched as a set.)
  std::vector<Vec3> corners = {
      {-0.529684f, 0.711564f, 1}, {2.529684f, 3.288436f, 1}, {2.529684f, 3.288436f, 5}, {-0.529684f, 0.711564f, 5}};
  const Vec3 normal(-0.644218f, 0.764842f, 0);
  for (size_t i = 0; i < 4; ++i) {
    const auto hit = std::find_if(corners.begin(), corners.end(),
                                  [&](const Vec3& c) { return glm::distance(out.positions[4 + i], c) < 1e-5f; });
    ASSERT_NE(hit, corners.end()) << "vertex " << i << " is no corner of the moved plane";
    corners.erase(hit);
    EXPECT_NEAR(glm::distance(glm::normalize(out.normals[4 + i]), normal), 0, 1e-5f) << "vertex " << i;
    EXPECT_EQ(out.uvs[4 + i], src.uvs[i]);
    EXPECT_EQ(out.colors[4 + i], Color(0.5f, 0.5f, 1, 0.5f));
  }
  for (size_t k = 6; k < out.indices.size(); ++k) EXPECT_GE(out.indices[k], 4u) << "indices move with the vertices";
}

TEST_F(DrawMergeTest, TransparentMergesKeepBackToFrontOrder) {
  auto glass = eng::Material::Create(eng::ShaderKind::Unlit);
  glass->SetBlend(eng::BlendMode::Alpha);
  // Far to near: small, big, small, small; the big sphere sits between the smalls in depth.
  AddRenderer("far", quadA, glass, {0, 0, 20});
  AddRenderer("big", sphere, glass, {0, 0, 15})->SetColorOverride(Color(1, 1, 1, 0.5f));
  AddRenderer("near1", quadB, glass, {0, 0, 10});
  AddRenderer("near2", quadA, glass, {0, 0, 9});
  AddRenderer("solid", quadA, eng::Material::Create(), {0, 0, 30});
  AddRenderer("solid2", quadB, eng::Material::Create(), {0, 1, 30});
  system.Render();
  std::vector<std::pair<eng::BlendMode, size_t>> calls;
  for (const auto& r : device.Records()) calls.emplace_back(r.blend, r.mesh->Data().positions.size());
  const std::vector<std::pair<eng::BlendMode, size_t>> want = {
      {eng::BlendMode::Opaque, 8},    // both opaque quads, order inside does not matter
      {eng::BlendMode::Alpha, 4},     // the far quad alone: the sphere comes next
      {eng::BlendMode::Alpha, 1225},  // the sphere, instanced
      {eng::BlendMode::Alpha, 8}};    // the two near quads merged, near2 last
  EXPECT_EQ(calls, want);
  const auto& nearest = device.Records().back().mesh->Data().positions;
  float z = 0;
  for (size_t k = 4; k < 8; ++k) z += nearest[k].z / 4;
  EXPECT_NEAR(z, 9, 1e-5f) << "the nearest quad is drawn last";
}

TEST_F(DrawMergeTest, NeighbouringEffectsOfOneStateShareACallWithTheirColours) {
  const auto trailMaterial = [](const Color& c) {
    auto m = eng::Material::Create(eng::ShaderKind::Particle);
    m->SetColor(c);
    return m;
  };
  const auto addTrail = [&](float z, const eng::MaterialPtr& m) {
    auto* t = scene.CreateObject("trail")->AddComponent<eng::TrailRenderer>();
    t->SetMaterial(m);
    t->GetTransform().SetPosition({0, 0, z});
    t->Record({0, 0, z}, 0);
    t->Record({0, 1, z}, 0);
    return t;
  };
  addTrail(12, trailMaterial(Color(1, 0, 0)));
  addTrail(11, trailMaterial(Color(0, 1, 0)));
  eng::Object* puff = scene.CreateObject("puff");
  puff->GetTransform().SetPosition({0, 0, 10});
  auto* ps = puff->AddComponent<eng::ParticleSystem>();
  ps->SetMaterial(eng::Material::Create(eng::ShaderKind::Particle));
  ps->Stop();
  ps->Emit(3);
  addTrail(9, trailMaterial(Color(0, 0, 1)));
  system.Render();
  std::vector<size_t> vertices;
  for (const auto& r : device.Records()) vertices.push_back(r.vertices);
  ASSERT_EQ(vertices.size(), 3u) << "two trails, the particles (a soft dot: another state), the last trail";
  EXPECT_EQ(vertices[1], 18u);
  EXPECT_EQ(vertices[0], vertices[2] * 2);
  const auto& both = device.Records()[0].colors;
  EXPECT_EQ(both.front().r, 1) << "the far trail first, in its own colour";
  EXPECT_EQ(both.back().g, 1);
  EXPECT_EQ(both.back().r, 0);
  EXPECT_EQ(device.Records()[2].colors.front().b, 1);
}

// Stands for one overlay submission: where it lies and the texture it uses.
struct Shape {
  float x, y, w, h;
  int texture;
};

// Submits the shapes, each with its index in the colour, and returns, for each shape, its place
// in the order the batches draw.
std::vector<size_t> DrawOrder(const std::vector<Shape>& shapes, const eng::TexturePtr* textures) {
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    eng::Overlay::SubmitQuad(textures[s.texture], {s.x, s.y}, {s.x + s.w, s.y + s.h}, {0, 0}, {1, 1},
                             Color(float(i), 0, 0, 1));
  }
  std::vector<size_t> place(shapes.size());
  const auto& verts = eng::Overlay::Vertices();
  size_t n = 0;
  for (const eng::OverlayBatch& b : eng::Overlay::Batches()) {
    EXPECT_EQ(b.count % 6, 0u);
    for (size_t k = b.first; k < b.first + b.count; k += 6) {
      const size_t shape = size_t(verts[k].color.r);
      const eng::TexturePtr& own = textures[shapes[shape].texture];
      EXPECT_EQ(b.texture, own ? own : eng::Texture::White()) << "a shape is drawn with its own texture";
      place[shape] = n++;
    }
  }
  EXPECT_EQ(n, shapes.size());
  return place;
}

bool Overlap(const Shape& a, const Shape& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(DrawMergeTest, OverlayRegroupsByTextureOnlyWhereNothingOverlaps) {
  const eng::TexturePtr textures[3] = {eng::Texture::Create(4, 4), eng::Texture::Create(4, 4), nullptr};
  // A row of buttons: panel, icon and label each, side by side: three calls for any number.
  std::vector<Shape> row;
  for (int k = 0; k < 5; ++k) {
    const float x = 10 + 200 * float(k);
    row.push_back({x, 10, 180, 80, 0});
    row.push_back({x + 10, 20, 40, 40, 1});
    row.push_back({x + 60, 20, 100, 40, 2});
  }
  const auto place = DrawOrder(row, textures);
  EXPECT_EQ(eng::Overlay::Batches().size(), 3u);
  for (size_t i = 0; i < row.size(); ++i)
    for (size_t j = i + 1; j < row.size(); ++j)
      if (Overlap(row[i], row[j])) {
        EXPECT_LT(place[i], place[j]) << i << " under " << j;
      }
  eng::Overlay::Clear();

  // Shapes only touching at an edge count as overlapping.
  const std::vector<Shape> touching = {{0, 0, 10, 10, 0}, {10, 0, 10, 10, 1}, {20, 0, 10, 10, 0}, {0, 10, 10, 10, 0}};
  DrawOrder(touching, textures);
  EXPECT_EQ(eng::Overlay::Batches().size(), 3u);
  eng::Overlay::Clear();

  // Random scenes: every pair of overlapping shapes is drawn in the order submitted.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 1000), size(5, 200);
  std::uniform_int_distribution<int> tex(0, 2);
  for (int round = 0; round < 30; ++round) {
    std::vector<Shape> shapes;
    for (int k = 0; k < 120; ++k) shapes.push_back({pos(rng), pos(rng), size(rng), size(rng), tex(rng)});
    const auto order = DrawOrder(shapes, textures);
    EXPECT_LT(eng::Overlay::Batches().size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
      for (size_t j = i + 1; j < shapes.size(); ++j)
        if (Overlap(shapes[i], shapes[j])) {
          ASSERT_LT(order[i], order[j]) << "round " << round;
        }
    eng::Overlay::Clear();
  }
}

TEST_F(DrawMergeTest, OverlayKeepsClippedShapesApartFromUnclippedOnes) {
  const auto atlas = eng::Texture::Create(4, 4);
  eng::Overlay::SubmitQuad(atlas, {0, 0}, {10, 10}, {0, 0}, {1, 1}, Color::White());
  eng::Overlay::SetClip({100, 100, 50, 50});
  eng::Overlay::SubmitQuad(atlas, {100, 100}, {110, 110}, {0, 0}, {1, 1}, Color::White());
  eng::Overlay::SubmitQuad(nullptr, {120, 120}, {130, 130}, {0, 0}, {1, 1}, Color::White());
  eng::Overlay::SubmitQuad(atlas, {140, 100}, {150, 110}, {0, 0}, {1, 1}, Color::White());  // joins the clipped one
  eng::Overlay::ClearClip();
  eng::Overlay::SubmitQuad(atlas, {300, 0}, {310, 10}, {0, 0}, {1, 1}, Color::White());  // joins the first
  // A big shape cut by the clip: only what is left of it counts, so the glyph at (400, 400)
  // below still joins the first batch.
  eng::Overlay::SetClip({100, 100, 50, 50});
  eng::Overlay::SubmitQuad(nullptr, {100, 100}, {600, 600}, {0, 0}, {1, 1}, Color::White());
  eng::Overlay::ClearClip();
  eng::Overlay::SubmitQuad(atlas, {400, 400}, {410, 410}, {0, 0}, {1, 1}, Color::White());  // joins the first
  const auto& batches = eng::Overlay::Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_FALSE(batches[0].clipped);
  EXPECT_EQ(batches[0].count, 18u);
  EXPECT_TRUE(batches[1].clipped);
  EXPECT_EQ(batches[1].count, 12u);
  EXPECT_TRUE(batches[2].clipped);
  EXPECT_EQ(batches[2].texture, eng::Texture::White());
  EXPECT_EQ(batches[2].count, 12u) << "the two plain clipped shapes";
  system.Render();
  EXPECT_EQ(CountDraws(eng::ShaderKind::Overlay), 3);
}

TEST_F(DrawMergeTest, UiDrawListSubmitsEachShapeSoTextsOfOneAtlasShareACall) {
  const auto atlas = eng::Texture::Create(4, 4);
  const auto icon = eng::Texture::Create(4, 4);
  eng::UIDrawList list;
  const auto quad = [&](const eng::TexturePtr& t, float x, float y) {
    const Vec2 pos[4] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    list.AddQuad(t, pos, uv, Color::White());
  };
  quad(atlas, 0, 0);
  quad(atlas, 500, 500);  // same batch of the list, far from the first glyph
  quad(icon, 490, 0);     // covers neither glyph
  quad(atlas, 20, 0);
  const Vec2 fan[4] = {{495, 495}, {520, 495}, {520, 520}, {495, 520}};  // over the second glyph
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  list.AddFan(icon, fan, uv, 4, Color::White());
  quad(atlas, 40, 0);
  ASSERT_EQ(list.Batches().size(), 5u);
  list.Submit();
  const auto& batches = eng::Overlay::Batches();
  ASSERT_EQ(batches.size(), 2u) << "atlas glyphs, then both icon shapes";
  EXPECT_EQ(batches[0].texture, atlas);
  EXPECT_EQ(batches[0].count, 24u);
  EXPECT_EQ(batches[1].count, 12u);
}

}  // namespace
}  // namespace rt
