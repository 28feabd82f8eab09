// The tower builder: turns a level number, a colour theme and a ring template into a column of
// platform rings under m_objCore, places the pole, the finish ring and the bonus funnel, and
// reveals one hidden ring per broken ring. A scene component; Game calls Build at every level
// start, UpdateVisible per broken ring and TopFigurePos after a continue.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "tower/ring_stock.h"
#include "tower/road_settings.h"
#include "tower/skin.h"

namespace qp {

class Figure;
class TowerFunnel;

class RoadBuilder : public eng::Component, public RoadSettingsSource {
  ENG_COMPONENT(RoadBuilder)

 public:
  // Rings shown at the start of a level; every broken ring shows one more.
  static constexpr int kVisibleRings = 30;
  static constexpr int kMaskSize = 10;

  eng::Ref<eng::Object> m_prefFinish;   // finish ring template
  eng::Ref<eng::Object> m_objCylinder;  // the pole (a mesh 2 units tall, centred)
  eng::Ref<eng::Object> m_objFunnel;    // the bonus stage's funnel
  eng::Ref<eng::Object> m_objCore;      // parent of the rings, in creation order
  float m_offset = 0.28f;               // height between neighbouring rings
  float m_rotateStep = 2.0f;            // twist of each ring against the one above, radians
  std::vector<int> m_mask;              // wall pattern of the sector being built (10 entries)
  eng::Ref<eng::Object> m_currFinish;
  eng::Ref<eng::Object> m_currShape;

  void Awake() override;
  // Makes a few copies for the stock each frame until it holds what StockFor asked.
  void Update() override;

  // Builds level iLevel's tower in theme `skin` from ring template `shape`; returns the
  // level's ring count.
  int Build(int iLevel, const Skin& skin, eng::Object* shape);
  // Shows the first hidden ring, if any.
  void UpdateVisible();
  // World position of the first active ring that still has parts; zero when none.
  eng::Vec3 TopFigurePos() const;
  TowerFunnel* GetFunnel() const;
  // Hides every ring from index 30 on (when there are at least 31).
  void HideUnvisible();
  // Copies to make ahead for the next build, which may use any of `shapes` and about `rings`
  // rings, and the finish; Build takes them instead of copying in its frame (the result is the
  // same either way, so a guess that is off only costs time).
  void StockFor(const std::vector<const eng::Object*>& shapes, int rings);

  // Builds rings i .. i + len - 1 with one wall pattern; the local position of the last one.
  eng::Vec3 BuildSector(int i, int len, int fullLen, int levelNum, int fill, const Skin& skin);
  // Writes entries 0 .. count - 1 of `list` (which has kMaskSize entries): never all walls,
  // and in the upper half of the tower a lone gap often gets a second one.
  static void FillArrayWall(std::vector<int>& list, int count, int percFill, float depth);
  // `shown`: the ring is one of the first 30, so a stocked copy with its parts cloned serves.
  Figure* CreateFigure(const eng::Vec3& pos, float rotate, bool shown = false);
  void CreateFinish(int level, const eng::Vec3& pos, const eng::Color& col);
  // Size of ring i of `count` on level `level`: the same wave every time the level is played.
  static float GetScale(int i, int count, int level);
  void Clear();

 private:
  // Objects the stock may copy or destroy in one frame: about 30 us here.
  static constexpr int kStockObjectsPerFrame = 16;
  bool m_lastGlass = false;
  int64_t m_lastBuildFrame = -2;
  RingStock m_stock;
};

}  // namespace qp
