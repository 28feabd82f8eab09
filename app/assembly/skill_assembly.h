// Puts the skill player (app/skill_player.h) in the built-in player's place when --skill is
// given: on the same object, so the script's autoplay switch turns it on and off, with the
// perfect reader of the tower switched off and the screen taps kept. The scene assembly calls it.
#pragma once
#include "app/assembly/scene_assembly.h"

namespace qp {

class BallMover;

void AddSkillPlayer(SceneContext& ctx, BallMover* mover, eng::Object* core);

}  // namespace qp
