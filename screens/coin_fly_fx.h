// The flying coins of a coin award: a burst of coin sprites that spring out of a point,
// scatter, fly to a goal and shrink away there. CoinsProc calls StartFx once per award; the
// coins are copies of m_prefCoin (a UI element whose scale 1 is its normal size) created under
// the given parent, animated by their own effect runners and left at zero scale afterwards.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace qp {

class FxMoveTo;

class CoinFlyFx : public eng::Component {
  ENG_COMPONENT(CoinFlyFx)
 public:
  eng::Ref<eng::Object> m_prefCoin;

  // Coins fly to `endPos`, following it while it moves. Positions are world positions; the
  // spread `radius` is in the parent's local units.
  void StartFx(const eng::Vec3& fromPos, eng::Object* endPos, float radius, int count, float delay,
               eng::Object* parent);
  // Coins fly to a fixed world position.
  void StartFx(const eng::Vec3& fromPos, const eng::Vec3& endPos, float radius, int count, float delay,
               eng::Object* parent);

 private:
  struct Timing {
    float appearFactor;
    eng::Vec2 burst;   // uniform range of the burst's duration
    eng::Vec2 flight;  // uniform range of the flight's duration
    float shrinkWait;  // from the start of the flight to the start of the shrink
  };
  using FlightMaker = std::function<std::unique_ptr<FxMoveTo>(float seconds)>;
  void Launch(const eng::Vec3& fromPos, float radius, int count, float delay, eng::Object* parent, const Timing& timing,
              const FlightMaker& flight);
  // A new coin at fromPos (jittered by a hundredth), scale 0; null without a template.
  eng::Object* SpawnCoin(const eng::Vec3& fromPos, eng::Object* parent);
};

}  // namespace qp
