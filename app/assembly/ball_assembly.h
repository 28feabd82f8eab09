// The ball's scene content: the 24 skin models (content/ball_skins.json) in a BallSkinMan, the
// ball object (rigid body, collider, BallMover, Ball, fire and bounce particles, ink emitter)
// and the ink dot template. The app calls AssembleBall once while it builds the scene, then
// binds the ball's notifications (BallMover::m_onCrash) to the run controller.
#pragma once
#include <string>

#include "ball/ball_skin_models.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace qp {

class Ball;
class BallMover;
class BallSkinMan;

struct BallScene {
  eng::Object* ball = nullptr;  // on the vertical through the origin; the ball centre
  BallMover* mover = nullptr;
  Ball* body = nullptr;
  BallSkinMan* skins = nullptr;        // on `managers`
  eng::Object* inkTemplate = nullptr;  // Inq::m_prefInq
};

// managers: the object that carries the scene's single managers (BallSkinMan joins it).
// parent: where the ball lives (bounce puffs go there too); null for a root.
// The ball's skin number and level colour are read from Stats and SkinMan when those exist.
// prepared: the skins made ahead (the app starts them first thing); null reads and makes
// contentDir's ball_skins.json here.
BallScene AssembleBall(eng::Scene& scene, const std::string& contentDir, eng::Object* managers,
                       eng::Object* parent = nullptr, BallSkinPreparation* prepared = nullptr);

// The ink dot: a decal over its parent's meshes, tinted and fading (InqDot).
eng::Object* MakeInkDotTemplate(eng::Scene& scene);

}  // namespace qp
