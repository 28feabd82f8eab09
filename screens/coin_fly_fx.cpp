#include "screens/coin_fly_fx.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "fx/effects.h"

namespace qp {
namespace {
using eng::Random;
using eng::Vec3;
}  // namespace

eng::Object* CoinFlyFx::SpawnCoin(const Vec3& fromPos, eng::Object* parent) {
  if (!m_prefCoin) {
    eng::LogWarning("coins", "CoinFlyFx has no coin template; the award shows no coins");
    return nullptr;
  }
  eng::Object* coin = GetScene()->Instantiate(m_prefCoin.Get(), parent);
  const float r1 = Random::Range(-1.0f, 1.0f);
  const float r2 = Random::Range(-1.0f, 1.0f);
  coin->GetTransform().SetPosition(Vec3(fromPos.x + r1 * 0.01f, fromPos.y + r2 * 0.01f, fromPos.z));
  coin->GetTransform().SetLocalScale(Vec3(0));
  return coin;
}

void CoinFlyFx::StartFx(const Vec3& fromPos, eng::Object* endPos, float radius, int count, float delay,
                        eng::Object* parent) {
  // Followed goal: quicker appearance and burst, and the shrink follows the flight sooner.
  const Timing timing{0.5f, {0.25f, 0.4f}, {0.25f, 0.7f}, 0.2f};
  Launch(fromPos, radius, count, delay, parent, timing,
         [endPos](float t) { return std::make_unique<FxMoveTo>(endPos, false, t, true); });
}

void CoinFlyFx::StartFx(const Vec3& fromPos, const Vec3& endPos, float radius, int count, float delay,
                        eng::Object* parent) {
  const Timing timing{1.0f, {0.3f, 0.44f}, {0.5f, 0.7f}, 0.3f};
  Launch(fromPos, radius, count, delay, parent, timing,
         [endPos](float t) { return std::make_unique<FxMoveTo>(endPos, false, t, true); });
}

void CoinFlyFx::Launch(const Vec3& fromPos, float radius, int count, float delay, eng::Object* parent,
                       const Timing& timing, const FlightMaker& flight) {
  for (int i = 0; i < count; ++i) {
    eng::Object* coin = SpawnCoin(fromPos, parent);
    if (!coin) return;
    const Vec3 p = coin->GetTransform().LocalPosition();
    const float dx = Random::Range(-radius, radius);
    const float dy = Random::Range(-radius, radius);
    // Coins appear in pairs, each pair a hundredth later than the one before.
    const float appear = (float(i / 2) * 0.01f + Random::Range(0.04f, 0.1f) + delay) * timing.appearFactor;
    EffectProc* fx = EffectProc::GetProc(coin);
    fx->AddEffect(std::make_unique<FxScale>(Vec3(0), Vec3(1), appear));
    fx->AddEffect(
        std::make_unique<FxMoveTo>(Vec3(p.x + dx, p.y + dy, p.z), true, Random::Range(timing.burst.x, timing.burst.y)));
    fx->AddEffect(std::make_unique<Effect>(Random::Range(0.04f, 0.2f)));
    fx->AddEffect(flight(Random::Range(timing.flight.x, timing.flight.y)));
    // Beside the flight: the coin shrinks away whether or not it has arrived.
    fx->AddEffect(std::make_unique<Effect>(timing.shrinkWait));
    fx->AddEffect(std::make_unique<FxScale>(Vec3(1), Vec3(0), 0.2f));
    // A shrunk coin is gone for good: without this every award would leave its coins behind.
    fx->AddEffect(std::make_unique<FxDestroy>());
  }
}

}  // namespace qp
