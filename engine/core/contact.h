// What a physics contact callback receives. The physics module fills it; core only carries it
// so components can receive trigger and collision callbacks without including physics.
#pragma once
#include "engine/core/math.h"

namespace eng {

class Object;
class Collider;
class RigidBody;

struct Contact {
  Object* other = nullptr;  // the object of the other collider
  Collider* otherCollider = nullptr;
  RigidBody* otherBody = nullptr;   // the other's rigid body, if it has one
  Collider* ownCollider = nullptr;  // which of this object's colliders was touched
  Vec3 point{0};                    // a contact point in world space
  Vec3 normal{0, 1, 0};             // world normal pointing from the other towards this object
  Vec3 relativeVelocity{0};
};

}  // namespace eng
