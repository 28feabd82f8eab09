// The physics system of a scene: owns the Bullet world and every collider and body in play.
// The app creates one per scene after the MainLoop and registers it with AddSystem; it then
// runs one Bullet step per fixed step: push moved transforms and layer changes, step, pull the
// dynamic bodies' poses into their Transforms, dispatch trigger and collision callbacks.
// Components join and leave it from OnEnable / OnDisable; destroying it detaches them all.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/physics/physics.h"

namespace eng {

class Collider;
class RigidBody;

class PhysicsWorld : public System {
 public:
  // Picks up the enabled colliders and bodies already active in the scene.
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld* Instance() { return s_instance; }

  Vec3 Gravity() const { return m_gravity; }
  void SetGravity(const Vec3& gravity);

  void FixedStep(float dt) override;

  // Debug counters, for --stats and the debug overlay.
  struct Stats {
    int bodies = 0;            // rigid bodies in the world
    int colliders = 0;         // colliders in the world
    int collisionObjects = 0;  // Bullet collision objects (bodies, static and trigger objects)
    int touchingPairs = 0;     // collider pairs touching after the last step
    int callbacks = 0;         // contact events dispatched in the last step
  };
  Stats GetStats() const;

  // Scene queries (Physics:: forwards here).
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RaycastHit& hit,
               bool hitTriggers);
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerMask mask,
                  RaycastHit& hit);
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask);

  // Called by the components and by the layer table.
  void AddCollider(Collider* collider);
  void RemoveCollider(Collider* collider);
  void ColliderChanged(Collider* collider, bool shapeChanged = false);
  void AddBody(RigidBody* body);
  void RemoveBody(RigidBody* body);
  void BodyChanged(RigidBody* body);  // settings apply at once; a new kinematic flag before the next step
  void RefilterAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
  Vec3 m_gravity{0, -9.81f, 0};
  static inline PhysicsWorld* s_instance = nullptr;
};

}  // namespace eng
