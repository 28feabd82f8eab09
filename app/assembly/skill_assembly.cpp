#include "app/assembly/skill_assembly.h"

#include "app/autoplay.h"
#include "app/skill_player.h"
#include "ball/ball_mover.h"

namespace qp {

void AddSkillPlayer(SceneContext& ctx, BallMover* mover, eng::Object* core) {
  if (!ctx.options.skillGiven || !ctx.autoplay) return;
  if (auto* reader = ctx.autoplay->GetComponent<Autoplay>()) reader->SetEnabled(false);
  auto* player = ctx.autoplay->AddComponent<SkillPlayer>();
  player->m_ball = mover;
  player->m_core = core;
  player->m_skill =
      Skill{ctx.options.skillReactionMs / 1000.0f, ctx.options.skillSpreadMs / 1000.0f, ctx.options.skillMiss};
  // Its own stream, fixed by --seed, so the same run repeats and the tower's draws stay the game's.
  player->Seed(ctx.options.seed.value_or(0) ^ 0x5eed5a11u);
  EngineRuntime* engine = &ctx.engine;
  player->m_press = [engine](bool down) { engine->GetInput().InjectPress(down); };
}

}  // namespace qp
