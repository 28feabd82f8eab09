/*
 * Lays out a level's tower and later uncovers its hidden rings one by one. Build hands the old
 * tower to the stock, takes clamped settings and fills the column from the top down, sector by
 * sector, each sector sharing one wall pattern. Rings come from the stock or, when it has none,
 * from instantiating the template. Their order under the core is their order in the tower, and the
 * later look-ups rely on it. Sector lengths and walls draw from one shared random stream, so
 * adding, dropping or moving a draw changes what is built after it.
 */
#include "tower/road_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "tower/figure.h"
#include "tower/tower_links.h"

namespace qp {
namespace {

const eng::Vec3 kDown(0, -1, 0);

}  // namespace

void RoadBuilder::Awake() { m_mask.assign(kMaskSize, 0); }

void RoadBuilder::Update() {
  // Not in the frame of a build nor in the next one, whose first step takes the new rings in.
  if (eng::Time::FrameCount() <= m_lastBuildFrame + 1) return;
  if (eng::Scene* scene = GetScene()) m_stock.Refill(*scene, kStockObjectsPerFrame);
}

void RoadBuilder::StockFor(const std::vector<const eng::Object*>& shapes, int rings) {
  // Only shown rings need their parts cloned ahead: for 90 rings 30 are asked for built, for 20
  // rings all 20.
  m_stock.Want(shapes, rings, std::min(rings, kVisibleRings), m_prefFinish.Get());
}

int RoadBuilder::Build(int iLevel, const Skin& skin, eng::Object* shape) {
  ENG_ASSERT(shape != nullptr && shape->GetComponent<Figure>() != nullptr,
             "RoadBuilder::Build needs a ring template carrying a Figure (ShapeMan::GetShape)");
  ENG_ASSERT(m_objCore, "set RoadBuilder::m_objCore, the parent of the rings");
  if (m_mask.size() < static_cast<size_t>(kMaskSize)) m_mask.resize(kMaskSize, 0);
  m_currShape = shape;
  // Keeps Update from refilling the stock in this frame and the next.
  m_lastBuildFrame = eng::Time::FrameCount();
  Clear();
  // The settings come back clamped, with a length of at least 1 and sector lengths that can
  // advance; the loop below needs both to end and to leave a last ring position in pos.
  const RoadSettings s = GetRemoteSettings(iLevel, GetSettings(iLevel));

  // Rings are made under an inactive core so that only the 30 shown ones ever wake up (join
  // the physics world, register their renderers); the hidden ones wait until revealed.
  eng::Object* core = m_objCore.Get();
  const bool coreActive = core->ActiveSelf();
  core->SetActive(false);

  eng::Vec3 pos(0);
  // A fill of 0 percent gives a pattern without walls for the opening rings.
  if (s.startEmpty > 0) pos = BuildSector(0, s.startEmpty, s.length, iLevel, 0, skin);
  int i = s.startEmpty;
  // Each pass lays a filler sector, which may be empty, then a main one, both cut to the rings
  // left. With length 10 and i at 8, a filler draw of 5 becomes 2 and i reaches 10; the main
  // length is still drawn but cut to 0, so no sector is built for it.
  while (i < s.length) {
    const int r = std::min(eng::Random::Range(0, s.sectorLenRandom), s.length - i);
    if (r > 0) pos = BuildSector(i, r, s.length, iLevel, s.fillMain, skin);
    i += r;
    const int n = std::min(eng::Random::Range(s.sectorLenMin, s.sectorLenMax), s.length - i);
    if (n > 0) pos = BuildSector(i, n, s.length, iLevel, s.sectorFill, skin);
    i += std::max(n, 0);
  }
  // Only now do the rings whose own active flag is set wake up.
  core->SetActive(coreActive);

  const eng::Color& ball = skin.colBall;
  // Mixes 40 percent of the ball colour with white: a channel of 0.5 becomes 0.8.
  const eng::Color plate(1 + (ball.r - 1) * 0.4f, 1 + (ball.g - 1) * 0.4f, 1 + (ball.b - 1) * 0.4f,
                         1 + (ball.a - 1) * 0.4f);
  // The finish takes the place of one more ring, a spacing below the last.
  CreateFinish(iLevel, pos + kDown * m_offset, plate);

  if (eng::Object* pole = m_objCylinder.Get()) {
    // The mesh is 2 units tall, so a scale of k / 2 gives height k. With 100 rings at 0.28, k is
    // 29.12: the pole runs from 0.84, three spacings above the top ring, to -28.28, one spacing
    // below the finish at -28.
    const float k = m_offset * static_cast<float>(s.length + 4);
    pole->GetTransform().SetLocalScale(eng::Vec3(1, k * 0.5f, 1));
    pole->GetTransform().SetLocalPosition(eng::Vec3(0, 3 * m_offset - k * 0.5f, 0));
  }
  if (TowerFunnel* funnel = GetFunnel()) funnel->Reset();

  eng::Trace::Emit("build", {{"level", iLevel}, {"rings", s.length}, {"glass", m_lastGlass}});
  return s.length;
}

eng::Vec3 RoadBuilder::BuildSector(int i, int len, int fullLen, int levelNum, int fill, const Skin& skin) {
  if (len < 1) return eng::Vec3(0);
  const Figure* shapeRing = m_currShape ? m_currShape->GetComponent<Figure>() : nullptr;
  ENG_ASSERT(shapeRing != nullptr, "RoadBuilder::m_currShape must be a ring template carrying a Figure");
  const int count = std::min(shapeRing->m_numParts, kMaskSize);
  // The whole sector is judged by the depth of its first ring.
  FillArrayWall(m_mask, count, fill, static_cast<float>(i) / static_cast<float>(fullLen));
  // Mode 1 puts the walls on each ring of the sector, mode 2 on every second one starting with the
  // first, and mode 0 draws for each ring with a 60 percent chance.
  const int mode = eng::Random::Range(0, 3);

  eng::Vec3 last(0);
  for (int k = 0; k < len; ++k) {
    const int idx = i + k;
    // A one-ring tower is all top.
    const float depth = fullLen > 1 ? static_cast<float>(idx) / static_cast<float>(fullLen - 1) : 0.0f;
    const eng::Color col = skin.GetColor(depth);
    Figure* ring = CreateFigure(kDown * (m_offset * static_cast<float>(idx)), m_rotateStep * static_cast<float>(idx),
                                idx < kVisibleRings);
    bool walls = false;
    if (mode == 1)
      walls = true;
    else if (mode == 2)
      walls = k % 2 == 0;
    else
      walls = eng::Random::Range(0, 100) <= 59;
    if (walls)
      ring->SetMask(m_mask, col, skin.colWall);
    else
      ring->SetColors(col);
    eng::Object* obj = ring->GetObject();
    last = obj->GetTransform().LocalPosition();
    // Under the inactive core this only sets the ring's own flag, which takes effect when Build
    // restores the core.
    obj->SetActive(idx < kVisibleRings);
    obj->GetTransform().SetLocalScale(eng::Vec3(GetScale(idx, fullLen, levelNum)));
  }
  return last;
}

void RoadBuilder::FillArrayWall(std::vector<int>& list, int count, int percFill, float depth) {
  count = std::min(count, static_cast<int>(list.size()));
  if (count <= 0) return;
  int walls = 0;
  for (int k = 0; k < count; ++k) {
    list[k] = eng::Random::Range(0, 100) < percFill ? 1 : 0;
    walls += list[k];
  }
  // A ring of nothing but walls would leave no way through, so one random entry is opened.
  if (walls == count) {
    list[eng::Random::Range(0, count)] = 0;
    walls = count - 1;
  }
  // Looks for a second gap away from the lone one, giving up after ten draws. With 1 1 0 1 1 the
  // gap j is 2, so draws of 1, 2 and 3 are refused, while 4 is taken and gives 1 1 0 1 0.
  if (depth < 0.5f && count >= 4 && walls == count - 1) {
    int j = 0;
    while (list[j] != 0) ++j;
    // The first candidate is the gap itself, so at least one draw is made.
    int candidate = j;
    for (int draws = 0; draws < 10 && candidate >= j - 1 && candidate <= j + 1; ++draws)
      candidate = eng::Random::Range(0, static_cast<int>(list.size()));
    list[candidate] = 0;
  }
}

Figure* RoadBuilder::CreateFigure(const eng::Vec3& pos, float rotate, bool shown) {
  // A null from the stock is normal and falls back to instantiating. Position and rotation are set
  // below for both cases; the scale is left to BuildSector.
  eng::Object* ring = m_stock.TakeRing(m_currShape.Get(), shown);
  if (ring)
    ring->SetParent(m_objCore.Get(), false);
  else
    ring = GetScene()->Instantiate(m_currShape.Get(), m_objCore.Get());
  ring->GetTransform().SetLocalPosition(pos);
  ring->GetTransform().SetLocalRotation(glm::angleAxis(rotate, eng::Vec3(0, 1, 0)));
  return ring->GetComponent<Figure>();
}

void RoadBuilder::CreateFinish(int level, const eng::Vec3& pos, const eng::Color& col) {
  m_lastGlass = false;
  if (eng::Object* tmpl = m_prefFinish.Get()) {
    // The finish hangs beside the core, not in it, so that walks over the core's children meet
    // rings only.
    eng::Object* finish = m_stock.TakeFinish(tmpl);
    if (finish)
      finish->SetParent(m_objCore->Parent(), false);
    else
      finish = GetScene()->Instantiate(tmpl, m_objCore->Parent());
    m_currFinish = finish;
    finish->GetTransform().SetLocalPosition(pos);
    if (auto* line = finish->GetComponent<TowerFinish>()) {
      const bool gift = level >= 2 && TowerLinks::HasGifts() >= 0;
      line->SetColor(col, gift);
      if (!gift) line->DisableGlass();
      m_lastGlass = gift;
    }
  }
  if (eng::Object* funnel = m_objFunnel.Get()) funnel->GetTransform().SetLocalPosition(pos + kDown * 10.0f);
}

float RoadBuilder::GetScale(int i, int count, int level) {
  // The wave is seeded by the level alone. Saving and restoring the generator keeps this from
  // disturbing the draws that lay out the tower.
  const eng::Random::State saved = eng::Random::GetState();
  eng::Random::InitState(static_cast<uint32_t>(level));
  const float a = eng::Random::Range(0.0f, 10.0f);
  const float b = eng::Random::Range(0.0f, 3.14159265f);
  // With a = 2 and b = 0, ring 25 of 100 gives sin(pi / 2) = 1 and so a scale of 0.9; the result
  // stays within 0.9 to 1.1.
  const float s = std::sin(b + (static_cast<float>(i) / static_cast<float>(count)) * 3.14159265f * a);
  eng::Random::SetState(saved);
  return 1 - 0.1f * s;
}

void RoadBuilder::Clear() {
  if (eng::Object* core = m_objCore.Get()) {
    // Out of the core at once: a build in the same frame must find only its own rings there.
    // The stock destroys them over the next frames.
    const std::vector<eng::Object*> rings = core->Children();
    // Walks a copy of the child list, because Discard moves each ring out from under the core.
    for (auto it = rings.rbegin(); it != rings.rend(); ++it) m_stock.Discard(*it);
  }
  if (eng::Object* finish = m_currFinish.Get()) m_stock.Discard(finish);
  m_currFinish.Reset();
}

void RoadBuilder::UpdateVisible() {
  // Rings were made top to bottom, so the first inactive child is the next one down. It tests the
  // ring's own flag, not whether its parents are active.
  for (eng::Object* ring : m_objCore->Children()) {
    if (!ring->ActiveSelf()) {
      ring->SetActive(true);
      return;
    }
  }
}

eng::Vec3 RoadBuilder::TopFigurePos() const {
  if (!m_objCore) return eng::Vec3(0);
  for (eng::Object* ring : m_objCore->Children())
    if (ring->ActiveSelf() && !ring->Children().empty()) return ring->GetTransform().Position();
  return eng::Vec3(0);
}

TowerFunnel* RoadBuilder::GetFunnel() const { return m_objFunnel ? m_objFunnel->GetComponent<TowerFunnel>() : nullptr; }

void RoadBuilder::HideUnvisible() {
  const auto& rings = m_objCore->Children();
  if (rings.size() <= static_cast<size_t>(kVisibleRings)) return;
  for (size_t k = kVisibleRings; k < rings.size(); ++k) rings[k]->SetActive(false);
}

}  // namespace qp
