// The renderer's reused per-frame buffers keep what recent frames needed, not the most any frame
// ever needed: after a big frame (a long tower merged, a screen full of texts) they hold on to
// their memory for a few seconds, in case it comes back, and then give it back.
#include "engine/core/buffer_slack.h"

#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "render_fixture.h"

namespace rt {
namespace {

using eng::Color;
using eng::SlackWatch;

TEST(SlackWatch, ReleasesOnlyAfterAWholeStretchOfSlack) {
  struct Case {
    const char* what;
    size_t used, kept;
    bool released;
  };
  const Case cases[] = {
      {"a small buffer in use is always kept", 1, SlackWatch::kKeepBytes, false},
      {"an unused one is not", 0, SlackWatch::kKeepBytes, true},
      {"nothing kept, nothing to give back", 0, 0, false},
      {"a quarter used is not slack", 25000, 100000, false},
      {"less than a quarter is", 24999, 100000, true},
      {"an unused big buffer is", 0, 100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlackWatch watch;
    for (int frame = 1; frame < SlackWatch::kSlackFrames; ++frame) ASSERT_FALSE(watch.Oversized(c.used, c.kept));
    EXPECT_EQ(watch.Oversized(c.used, c.kept), c.released);
  }
  SlackWatch watch;  // one frame that needs the memory starts the stretch again
  for (int frame = 1; frame < SlackWatch::kSlackFrames; ++frame) watch.Oversized(0, 100000);
  EXPECT_FALSE(watch.Oversized(90000, 100000));
  for (int frame = 1; frame < SlackWatch::kSlackFrames; ++frame) ASSERT_FALSE(watch.Oversized(0, 100000));
  EXPECT_TRUE(watch.Oversized(0, 100000));
}

class BufferSlackTest : public RenderFixture {
 protected:
  ~BufferSlackTest() override { eng::Overlay::Clear(); }

  // Rows of texts in four fonts, each row's atlas pages close enough to overlap the next: every
  // row of a page is a group of its own, 4 x rows groups in all.
  void SubmitTexts(int rows) {
    for (int r = 0; r < rows; ++r)
      for (int page = 0; page < 4; ++page) {
        const float y = float(r * 4 + page) * 2.0f;
        for (int k = 0; k < 40; ++k)
          eng::Overlay::SubmitQuad(pages[page], {float(k * 20), y}, {float(k * 20 + 18), y + 1.5f}, {0, 0}, {1, 1},
                                   Color::White());
      }
  }
  void Frames(int n, int rows) {
    for (int i = 0; i < n; ++i) {
      SubmitTexts(rows);
      system.Render();
    }
  }

  eng::TexturePtr pages[4] = {eng::Texture::Create(8, 8), eng::Texture::Create(8, 8), eng::Texture::Create(8, 8),
                              eng::Texture::Create(8, 8)};
};

TEST_F(BufferSlackTest, OverlayGivesBackWhatABigScreenGrew) {
  Frames(1, 1);
  const size_t small = eng::Overlay::ReservedBytes();
  Frames(2, 200);  // 800 groups, 32 000 glyph quads
  const size_t big = eng::Overlay::ReservedBytes();
  ASSERT_GT(big, 8 * 1024 * 1024u);
  Frames(SlackWatch::kSlackFrames - 2, 1);
  EXPECT_EQ(eng::Overlay::ReservedBytes(), big) << "kept through a few seconds, in case the screen comes back";
  Frames(2, 1);
  EXPECT_LT(eng::Overlay::ReservedBytes(), small + 128 * 1024)
      << "the 796 unused groups' records stay, not their vertices";
}

TEST_F(BufferSlackTest, MergedMeshesGiveBackWhatALongTowerGrew) {
  const eng::MeshData shape = eng::MakeAnnularSector(0.6f, 1.6f, 0.4f, 2, 41, 6);
  auto lit = eng::Material::Create(eng::ShaderKind::Lit);
  std::vector<eng::Object*> bricks;
  for (int k = 0; k < 400; ++k)  // small meshes of one state, each its own: merged on the CPU
    bricks.push_back(
        AddRenderer("brick", eng::Mesh::Create(shape), lit, {float(k % 20) * 0.4f - 4, float(k / 20) * 0.4f - 4, 12})
            ->GetObject());
  system.Render();
  const size_t big = system.MergePoolBytes();
  ASSERT_GT(big, 256 * 1024u);
  for (size_t k = 2; k < bricks.size(); ++k) bricks[k]->SetActive(false);
  // A frame's merged meshes are weighed at the start of the next one.
  for (int i = 0; i < SlackWatch::kSlackFrames; ++i) system.Render();
  EXPECT_EQ(system.MergePoolBytes(), big);
  system.Render();
  EXPECT_LT(system.MergePoolBytes(), 64 * 1024u);
  EXPECT_GT(device.Records().size(), 0u);
}

}  // namespace
}  // namespace rt
