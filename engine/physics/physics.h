// Project-wide physics settings and scene queries: the 32 named collision layers with their
// layer-to-layer matrix, and ray, sphere-sweep and overlap tests against the running world.
// Layers are set up once at start-up (the app registers "KILLED" and the other game layers);
// queries go to PhysicsWorld::Instance() and find nothing while no world exists.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;
class Object;

using LayerMask = uint32_t;

struct RaycastHit {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;  // the body the collider belongs to, if any
  Object* object = nullptr;   // the collider's object
  Vec3 point{0};
  Vec3 normal{0, 1, 0};
  float distance = 0;
};

class Physics {
 public:
  static constexpr int kMaxLayers = 32;
  static constexpr int kDefaultLayer = 0;  // named "Default"
  static constexpr LayerMask kAllLayers = 0xffffffffu;

  // Registers a layer name (or finds it) and returns its index; -1 (with a warning) once all
  // 32 are taken. A new layer collides with every layer.
  static int AddLayer(std::string_view name);
  // Index of a registered name, or -1 (with a warning) when it is unknown.
  static int LayerFromName(std::string_view name);
  static std::string LayerName(int layer);  // empty for an unused index
  static LayerMask MaskOf(std::initializer_list<std::string_view> names);
  static void SetLayerCollision(int a, int b, bool collide);
  static bool LayersCollide(int a, int b);
  // Back to "Default" only, every layer colliding with every other (tests).
  static void ResetLayers();

  // Closest hit along the ray within maxDistance of colliders whose layer is in the mask.
  // Triggers are skipped unless hitTriggers.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                      bool hitTriggers = false);
  // A sphere swept along the direction; the first solid collider it touches.
  static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerMask mask,
                         RaycastHit& hit);
  // Colliders (triggers included) overlapping the sphere, in creation order.
  static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask = kAllLayers);
};

}  // namespace eng
