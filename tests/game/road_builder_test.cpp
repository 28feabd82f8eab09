// The tower builder: wall patterns, sector modes, the tower's layout and 30-ring window, the
// per-level size wave, finish glass rules, the build trace event, the top-ring query, and towers
// built from copies made ahead (the same tower as a fresh build).
#include "tower/road_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "tests/game/builder_rig.h"

namespace {

using eng::Color;
using eng::Object;
using eng::Vec3;
using qp::Figure;
using qp::RoadBuilder;
using qp::RoadSettings;
using tower_test::BuilderRig;
using tower_test::FakeFinish;
using tower_test::FakeFunnel;

int Gaps(const std::vector<int>& mask, int count) {
  // Counts only the entries that belong to the ring; what lies beyond it in the longer mask is
  // ignored.
  return static_cast<int>(std::count(mask.begin(), mask.begin() + count, 0));
}

TEST(FillArrayWall, PatternsAreNeverAllWallsAndGetASecondGapOnlyInTheUpperHalf) {
  struct Case {
    int count, fill;
    float depth;
    int minGaps, maxGaps;
  };
  // Depth runs from 0 at the top, and below 0.5 is the upper half. The last two columns are the
  // exact fewest and most gaps over all seeds, so a case with 1 and 2 must produce both.
  const Case cases[] = {
      {6, 100, 0.7f, 1, 1},                         // lower half: exactly one gap
      {6, 100, 0.5f, 1, 1},                         // the lower half starts at 0.5
      {6, 100, 0.2f, 1, 2},                         // upper half: a second gap when the candidate lands on a part
      {4, 100, 0.0f, 1, 2},  {3, 100, 0.0f, 1, 1},  // three parts never get the second gap
      {10, 100, 0.1f, 2, 2},                        // every candidate lands on a part
      {6, 0, 0.2f, 6, 6},    {6, 50, 0.2f, 1, 6},  {2, 100, 0.0f, 1, 1},
  };
  for (const Case& c : cases) {
    // Both start outside the possible range, so the first seed replaces them.
    int seenMin = 99, seenMax = -1;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      eng::Random::InitState(seed);
      // 7 is neither wall nor gap, so an entry the function left alone can be told from one it
      // wrote.
      std::vector<int> mask(10, 7);
      RoadBuilder::FillArrayWall(mask, c.count, c.fill, c.depth);
      const int gaps = Gaps(mask, c.count);
      seenMin = std::min(seenMin, gaps);
      seenMax = std::max(seenMax, gaps);
      // At a fill of 100 the only zeros are the gaps cut on purpose, so exactly two of them are
      // the first and second gap.
      if (c.fill == 100 && gaps == 2) {
        const auto first = std::find(mask.begin(), mask.end(), 0) - mask.begin();
        const auto second = std::find(mask.begin() + first + 1, mask.begin() + c.count, 0) - mask.begin();
        // Gaps at 1 and 2 differ by 1 and fail; gaps at 1 and 3 leave a part between them and
        // pass.
        EXPECT_GT(second - first, 1) << "count " << c.count << " seed " << seed
                                     << ": the second gap neighbours the first";
      }
      for (int k = c.count; k < 10; ++k)
        EXPECT_TRUE(mask[k] == 7 || mask[k] == 0) << "entry " << k << " beyond the ring is only ever cleared";
    }
    EXPECT_EQ(seenMin, c.minGaps) << "count " << c.count << " fill " << c.fill << " depth " << c.depth;
    EXPECT_EQ(seenMax, c.maxGaps) << "count " << c.count << " fill " << c.fill << " depth " << c.depth;
  }
}

TEST(RoadBuilder, BuildLaysOutRingsPoleFinishAndFunnelAndShowsOnlyThirtyRings) {
  BuilderRig rig;
  RoadSettings s;
  s.length = 40;
  const int rings = rig.BuildLevel1(s);
  EXPECT_EQ(rings, 40);
  const auto all = rig.Rings();
  ASSERT_EQ(all.size(), 40u);
  for (int idx = 0; idx < 40; ++idx) {
    const eng::Transform& t = all[idx]->GetTransform();
    // The step down is 0.28 per ring: ring 0 lies at 0 and ring 39 at -10.92.
    EXPECT_NEAR(t.LocalPosition().y, -0.28f * idx, 1e-5f) << "ring " << idx;
    EXPECT_EQ(t.LocalPosition().x, 0.0f);
    const eng::Quat turn = glm::angleAxis(2.0f * idx, Vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    EXPECT_NEAR(std::abs(glm::dot(t.LocalRotation(), turn)), 1.0f, 1e-5f) << "ring " << idx;
    EXPECT_EQ(t.LocalScale(), Vec3(RoadBuilder::GetScale(idx, 40, 1))) << "ring " << idx;
    EXPECT_EQ(all[idx]->GetObject()->ActiveSelf(), idx < 30) << "ring " << idx;
    // Hidden rings are one object each until they are revealed.
    EXPECT_EQ(all[idx]->m_parts.size(), idx < 30 ? 6u : 0u) << "ring " << idx;
    EXPECT_TRUE(all[idx]->IsBuildOrdered()) << "ring " << idx;
    // Dividing by 39 and not 40 makes the last ring take the far end of the gradient, exactly 1.
    EXPECT_EQ(all[idx]->m_c1, rig.skin.GetColor(idx / 39.0f)) << "ring " << idx;
  }
  // Only the shown rings are in the physics world, as static triggers (no bodies).
  rig.Frames(2);
  EXPECT_EQ(rig.world.GetStats().colliders, 30 * 6);
  EXPECT_EQ(rig.world.GetStats().bodies, 0);

  // The pole is four ring steps longer than the tower: 0.28 * 44 = 12.32. Half of that, 6.16, is
  // its scale, and 0.84 - 6.16 = -5.32 its height. Height plus scale thus stays at 0.84, three
  // steps above the top ring.
  const float k = 0.28f * 44;
  EXPECT_EQ(rig.pole->GetTransform().LocalScale(), Vec3(1, k * 0.5f, 1));
  EXPECT_NEAR(rig.pole->GetTransform().LocalPosition().y, 3 * 0.28f - k * 0.5f, 1e-5f);

  ASSERT_NE(rig.builder->m_currFinish.Get(), nullptr);
  Object* finish = rig.builder->m_currFinish.Get();
  EXPECT_EQ(finish->Parent(), rig.tower) << "the finish is the core's sibling";
  // -11.2, one step below the last ring, as if the finish were ring 40.
  EXPECT_NEAR(finish->GetTransform().LocalPosition().y, -0.28f * 40, 1e-4f);
  const Vec3 funnelPos = rig.funnel->GetTransform().LocalPosition();
  EXPECT_NEAR(funnelPos.y, finish->GetTransform().LocalPosition().y - 10, 1e-4f);
  EXPECT_EQ(rig.funnel->resets, 1);
  // The ball colour mixed 40 % into white, alpha included.
  const Color c = rig.Finish()->color;
  // Each channel is 0.4 of the ball colour plus 0.6 of white. Red is 0.4 * 0.5 + 0.6 = 0.8 and
  // green 0.4 * 0 + 0.6 = 0.6. Alpha starts at 0.5 like red and also ends at 0.8.
  EXPECT_FLOAT_EQ(c.r, 0.8f);
  EXPECT_FLOAT_EQ(c.g, 0.6f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_FLOAT_EQ(c.a, 0.8f);
  ASSERT_EQ(rig.builds.size(), 1u);
  // One string covers several fields, so their order and spacing in the trace line are fixed too.
  EXPECT_NE(rig.builds[0].find("\"ev\":\"build\",\"level\":1,\"rings\":40,\"glass\":false"), std::string::npos)
      << rig.builds[0];
}

TEST(RoadBuilder, FinishKeepsItsGlassFromLevelTwoWhileAGiftIsLeft) {
  struct Case {
    int level;
    bool hook;
    int gift;
    bool glass;
  };
  // A gift value of 0 still counts as one left and -1 means none. Level 1 never has glass, and
  // without the hook there is none at any level.
  const Case cases[] = {
      {1, true, 0, false}, {2, true, 0, true}, {2, true, -1, false}, {7, true, 3, true}, {3, false, 0, false},
  };
  for (const Case& c : cases) {
    BuilderRig rig;
    // The hook is not a member of the rig. The last case sets none and needs the one from the case
    // before it to be gone.
    if (c.hook) qp::TowerLinks::hasGifts = [gift = c.gift] { return gift; };
    // Eight default records cover levels up to 7, so none of these cases reaches the looped
    // levels.
    rig.builder->m_settings = std::vector<RoadSettings>(8);
    rig.builder->Build(c.level, rig.skin, rig.ringTemplate);
    FakeFinish* finish = rig.Finish();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->colorCalls, 1);
    EXPECT_EQ(finish->transparent, c.glass) << "level " << c.level;
    EXPECT_EQ(finish->glassDisabled, !c.glass) << "level " << c.level;
    ASSERT_EQ(rig.builds.size(), 1u);
    EXPECT_NE(rig.builds[0].find(std::string("\"glass\":") + (c.glass ? "true" : "false")), std::string::npos);
  }
}

TEST(RoadBuilder, EachBrokenRingRevealsTheNextHiddenOne) {
  BuilderRig rig;
  // The builder does not listen by itself here; this link makes a broken ring reveal the next
  // hidden one.
  qp::RingEvents::onBrickCrash = [&rig] { rig.builder->UpdateVisible(); };
  RoadSettings s;
  s.length = 40;
  rig.BuildLevel1(s);
  auto rings = rig.Rings();
  EXPECT_FALSE(rings[30]->GetObject()->ActiveSelf());

  EXPECT_TRUE(rings[30]->m_parts.empty());
  // The contact is raised by hand on one part. It breaks the whole ring, and the crash event it
  // sends reveals ring 30 but not 31.
  rings[0]->_TriggerEnter(rings[0]->m_parts[1].Get(), Vec3(0));
  EXPECT_TRUE(rings[30]->GetObject()->ActiveSelf());
  EXPECT_EQ(rings[30]->m_parts.size(), 6u) << "built when it wakes";
  EXPECT_FALSE(rings[31]->GetObject()->ActiveSelf());
  rig.Frames(2);
  // 30 rings less the broken one plus the revealed one is 30 again, or 180 colliders.
  EXPECT_EQ(rig.world.GetStats().colliders, 30 * 6) << "the broken ring's colliders left, the revealed ring's joined";
  EXPECT_EQ(rig.world.GetStats().bodies, 6) << "the freed parts fly as bodies";

  rig.builder->UpdateVisible();
  EXPECT_TRUE(rings[31]->GetObject()->ActiveSelf());
  EXPECT_FALSE(rings[32]->GetObject()->ActiveSelf());
  rig.builder->HideUnvisible();
  // Rings 30 and 31 are hidden again, so the window is back at the first 30.
  for (size_t k = 0; k < rings.size(); ++k) EXPECT_EQ(rings[k]->GetObject()->ActiveSelf(), k < 30) << "ring " << k;
}

TEST(RoadBuilder, StartEmptyAtLeastTheLengthGivesOnlyTheWallFreeRun) {
  BuilderRig rig;
  RoadSettings s;
  s.length = 8;
  // The wall-free run asks for more rings than the tower has. It must stop at 8, and the full fill
  // values would show up as walls in any ring built outside it.
  s.startEmpty = 12;
  s.sectorFill = 100;
  s.fillMain = 100;
  EXPECT_EQ(rig.BuildLevel1(s), 8);
  const auto rings = rig.Rings();
  ASSERT_EQ(rings.size(), 8u);
  for (Figure* ring : rings)
    for (auto& part : ring->m_parts) EXPECT_FALSE(part->IsWall());
}

TEST(RoadBuilder, SameLevelTwiceKeepsScalesAndColoursButNotWalls) {
  BuilderRig rig;
  rig.builder->m_settings = {RoadSettings{}};
  // Level 9 is looped: 100 + 2 * 7 rings.
  const int n1 = rig.builder->Build(9, rig.skin, rig.ringTemplate);
  ASSERT_EQ(n1, 114);
  // Needed before walls are read, because only the first 30 rings have parts after a build.
  rig.RevealAll();
  // Values are copied here because the second build takes these rings off the core.
  std::vector<Vec3> scales;
  std::vector<Color> colours;
  std::vector<std::vector<int>> walls;
  for (Figure* r : rig.Rings()) {
    scales.push_back(r->GetTransform().LocalScale());
    colours.push_back(r->m_c1);
    walls.push_back(BuilderRig::Walls(r));
  }
  // No seed is set in between, so the generator has moved on: walls differ, while scale and colour
  // depend only on level, ring and skin.
  EXPECT_EQ(rig.builder->Build(9, rig.skin, rig.ringTemplate), 114);
  rig.RevealAll();
  const auto again = rig.Rings();
  ASSERT_EQ(again.size(), 114u) << "the old tower left the core at once";
  std::vector<std::vector<int>> walls2;
  for (size_t k = 0; k < again.size(); ++k) {
    ASSERT_EQ(again[k]->m_parts.size(), 6u) << "ring " << k;
    EXPECT_EQ(again[k]->GetTransform().LocalScale(), scales[k]) << "ring " << k;
    EXPECT_EQ(again[k]->m_c1, colours[k]) << "ring " << k;
    walls2.push_back(BuilderRig::Walls(again[k]));
  }
  EXPECT_NE(walls, walls2);
  // The first five rings are wall-free.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(walls2[k], std::vector<int>(6, 0));
}

TEST(RoadBuilder, SectorModesShareOnePatternAndModeTwoAlternates) {
  // A sector draws one wall pattern and a mode: every ring walled, every other ring from its
  // first, or each ring walled with a chance of 60 %. Over 60 seeds each of the first two modes
  // comes about 20 times; the third gives all eight rings walled or exactly the even ones only
  // now and then (0.6^8 and 0.6^4 0.4^4 of its sectors).
  BuilderRig rig;
  rig.builder->m_currShape = rig.ringTemplate;
  int allWalled = 0, evenWalled = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    for (Object* o : std::vector<Object*>(rig.core->Children())) rig.scene.DestroyImmediate(o);
    eng::Random::InitState(seed);
    rig.builder->BuildSector(10, 8, 40, 3, 100, rig.skin);
    const auto rings = rig.Rings();
    ASSERT_EQ(rings.size(), 8u);
    std::vector<int> pattern;
    std::string walled;
    for (int k = 0; k < 8; ++k) {
      const auto w = BuilderRig::Walls(rings[k]);
      const bool hasWalls = w != std::vector<int>(6, 0);
      walled += hasWalls ? 'W' : '.';
      if (hasWalls && pattern.empty()) pattern = w;
      if (hasWalls) {
        EXPECT_EQ(w, pattern) << "seed " << seed << " ring " << k << ": one pattern a sector";
      }
      EXPECT_NEAR(rings[k]->GetTransform().LocalPosition().y, -0.28f * (10 + k), 1e-5f);
    }
    if (!pattern.empty()) {
      EXPECT_NE(pattern, std::vector<int>(6, 1)) << "seed " << seed << ": a walled ring keeps a way through";
    }
    allWalled += walled == "WWWWWWWW";
    evenWalled += walled == "W.W.W.W.";
  }
  EXPECT_GE(allWalled, 10);
  EXPECT_GE(evenWalled, 10);
}

TEST(RoadBuilder, TopFigurePosIsTheFirstShownRingWithParts) {
  BuilderRig rig;
  // With no ring built the query answers with the zero vector.
  EXPECT_EQ(rig.builder->TopFigurePos(), Vec3(0));
  // Moves the tower off the origin, so a local position returned in place of a world position
  // would fail.
  rig.tower->GetTransform().SetLocalPosition(Vec3(0.5f, 2, -1));
  RoadSettings s;
  s.length = 12;
  rig.BuildLevel1(s);
  auto rings = rig.Rings();
  EXPECT_EQ(rig.builder->TopFigurePos(), rings[0]->GetTransform().Position());
  rings[0]->KillMe();  // still the core's child for a second, but without parts
  // Ring 1 still has its parts but is hidden, so both reasons for skipping a ring are covered and
  // ring 2 is next.
  rings[1]->GetObject()->SetActive(false);
  EXPECT_EQ(rig.builder->TopFigurePos(), rings[2]->GetTransform().Position());
}

TEST(RoadBuilder, ScaleWaveIsFixedPerLevelAndLeavesTheGeneratorAlone) {
  eng::Random::InitState(99);
  const eng::Random::State before = eng::Random::GetState();
  // Both start outside the expected range on the wrong side, so the first scale replaces them.
  float lo = 2, hi = 0;
  for (int level : {1, 2, 17, 80})
    for (int i = 0; i < 200; ++i) {
      const float s = RoadBuilder::GetScale(i, 200, level);
      EXPECT_EQ(s, RoadBuilder::GetScale(i, 200, level));
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
  // The wave must not use up or reseed the shared generator, or the walls drawn after it would
  // change.
  EXPECT_EQ(eng::Random::GetState(), before);
  EXPECT_GE(lo, 0.9f);
  EXPECT_LE(hi, 1.1f);
  // Staying within 0.9 to 1.1 is not enough; a constant 1 would do that. These two lines demand a
  // real spread.
  EXPECT_LT(lo, 0.95f);
  EXPECT_GT(hi, 1.05f);
  EXPECT_NE(RoadBuilder::GetScale(10, 200, 1), RoadBuilder::GetScale(10, 200, 2));
}

}  // namespace

namespace {

// What a tower is made of, ring by ring: parts, walls, poses, colours, which plain parts share
// the ring's material, and the order its colliders were numbered in (the contact order).
struct TowerPrint {
  std::vector<std::vector<int>> walls;
  std::vector<std::vector<Vec3>> partPositions;
  std::vector<std::vector<Color>> partColours;
  std::vector<bool> plainPartsShareOneMaterial;
  std::vector<size_t> colliderOrder;  // tower positions of the colliders, sorted by number
};

// Walks the rings from top to bottom and their parts in order, so equal towers give equal prints.
// Every ring must be revealed first, since a hidden one adds empty lists and no colliders.
TowerPrint PrintOf(const BuilderRig& rig) {
  TowerPrint p;
  std::vector<std::pair<uint64_t, size_t>> serials;
  for (Figure* ring : rig.Rings()) {
    p.walls.push_back(BuilderRig::Walls(ring));
    p.partPositions.emplace_back();
    p.partColours.emplace_back();
    // The first part that is no wall sets the material the others are compared with. A ring
    // without such parts counts as sharing.
    eng::Material* plain = nullptr;
    bool shared = true;
    for (auto& part : ring->m_parts) {
      p.partPositions.back().push_back(part->GetTransform().LocalPosition());
      auto* renderer = part->GetObject()->GetComponent<eng::MeshRenderer>();
      eng::Material* m = renderer->SharedMaterial().get();
      p.partColours.back().push_back(m->GetColor());
      if (!part->IsWall()) {
        if (!plain) plain = m;
        shared = shared && m == plain;
      }
      // The second value is the list's size before this entry is added, which is the collider's
      // place in the tower.
      serials.emplace_back(part->GetObject()->GetComponent<eng::Collider>()->Serial(), serials.size());
    }
    p.plainPartsShareOneMaterial.push_back(shared);
  }
  // After sorting only the order remains: numbers 12, 10, 11 give places 1, 2, 0. Two towers can
  // thus match although their numbers differ.
  std::sort(serials.begin(), serials.end());
  for (auto& s : serials) p.colliderOrder.push_back(s.second);
  return p;
}

}  // namespace

TEST(RoadBuilder, ATowerBuiltFromTheStockIsTheTowerAFreshBuildGives) {
  BuilderRig rig;
  rig.builder->m_settings = {RoadSettings{}};
  rig.builder->Build(9, rig.skin, rig.ringTemplate);  // the run's wall material exists from here on

  // The same seed is set before both compared builds, so they draw the same walls.
  eng::Random::InitState(77);
  ASSERT_EQ(rig.builder->Build(9, rig.skin, rig.ringTemplate), 114);
  rig.RevealAll();
  const TowerPrint fresh = PrintOf(rig);

  // Copies are asked for and made over a few frames, while the old towers go.
  rig.builder->StockFor({rig.ringTemplate}, 114);
  // Many frames pass so that the copies are ready and the old towers are gone before objects are
  // counted.
  rig.Frames(400);
  const size_t before = rig.scene.ObjectCount();
  eng::Random::InitState(77);
  ASSERT_EQ(rig.builder->Build(9, rig.skin, rig.ringTemplate), 114);
  // 114 newly made rings would add at least 114 objects, so a rise below 20 means that existing
  // copies were used.
  EXPECT_LT(rig.scene.ObjectCount(), before + 20) << "the build took its rings from the stock";
  rig.RevealAll();
  const TowerPrint stocked = PrintOf(rig);

  EXPECT_EQ(fresh.walls, stocked.walls);
  EXPECT_EQ(fresh.partPositions, stocked.partPositions);
  EXPECT_EQ(fresh.partColours, stocked.partColours);
  EXPECT_EQ(fresh.plainPartsShareOneMaterial, stocked.plainPartsShareOneMaterial);
  // Contacts are handled in collider-number order, so a different order could change how the same
  // tower plays.
  EXPECT_EQ(fresh.colliderOrder, stocked.colliderOrder) << "stocked colliders must take the numbers a fresh copy gets";

  // The tower it replaced goes over the next frames, not in the build's frame.
  const size_t withOldTower = rig.scene.ObjectCount();
  rig.Frames(400);
  // The replaced tower had all 114 rings revealed with six parts each, so its removal has to lower
  // the count by far more than 200.
  EXPECT_LT(rig.scene.ObjectCount() + 200, withOldTower);
}
