/*
 * Keeps the layer names and the matrix of colliding layers, and passes scene queries on to the
 * current physics world. The table is a single static object made on first use, so layers can be
 * registered before a world exists and carry over to the next one. Changes of the matrix make a
 * running world filter its pairs again.
 */
#include "engine/physics/physics.h"

#include <array>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {

struct LayerTable {
  std::array<std::string, Physics::kMaxLayers> names;
  std::array<uint32_t, Physics::kMaxLayers> collides;  // bit b of row a: layers a and b collide

  LayerTable() { Reset(); }
  void Reset() {
    names.fill({});
    names[Physics::kDefaultLayer] = "Default";
    collides.fill(Physics::kAllLayers);
  }
};

LayerTable& Table() {
  static LayerTable table;
  return table;
}

bool ValidLayer(int layer) { return layer >= 0 && layer < Physics::kMaxLayers; }

void FiltersChanged() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->RefilterAll();
}

}  // namespace

int Physics::AddLayer(std::string_view name) {
  LayerTable& t = Table();
  // The whole table is searched for the name before a free slot is taken, so registering a name
  // twice gives the same index.
  for (int i = 0; i < kMaxLayers; ++i)
    if (t.names[i] == name) return i;
  for (int i = 0; i < kMaxLayers; ++i) {
    if (t.names[i].empty()) {
      t.names[i] = std::string(name);
      return i;
    }
  }
  LogWarning("physics", "all 32 collision layers are taken; \"" + std::string(name) + "\" is not registered");
  return -1;
}

int Physics::LayerFromName(std::string_view name) {
  const LayerTable& t = Table();
  // Unused slots hold an empty string, so an empty name is turned away here instead of matching
  // the first of them.
  for (int i = 0; i < kMaxLayers; ++i)
    if (!name.empty() && t.names[i] == name) return i;
  LogWarning("physics", "unknown collision layer \"" + std::string(name) + "\"");
  return -1;
}

std::string Physics::LayerName(int layer) { return ValidLayer(layer) ? Table().names[layer] : std::string(); }

LayerMask Physics::MaskOf(std::initializer_list<std::string_view> names) {
  // An unknown name adds no bit: layers 0 and 3 give 1 | 8 = 9, and an empty list gives 0.
  LayerMask mask = 0;
  for (std::string_view n : names)
    if (int l = LayerFromName(n); l >= 0) mask |= 1u << l;
  return mask;
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  ENG_ASSERT(ValidLayer(a) && ValidLayer(b), "layers are 0..31; get them from Physics::AddLayer or LayerFromName");
  LayerTable& t = Table();
  // Both rows are written to keep the matrix symmetric: for layers 2 and 5, bit 5 of row 2 and bit
  // 2 of row 5. Row a alone therefore shows whether anything changed, and repeating a setting does
  // not filter the pairs again.
  const uint32_t before = t.collides[a];
  if (collide) {
    t.collides[a] |= 1u << b;
    t.collides[b] |= 1u << a;
  } else {
    t.collides[a] &= ~(1u << b);
    t.collides[b] &= ~(1u << a);
  }
  if (t.collides[a] != before) FiltersChanged();
}

bool Physics::LayersCollide(int a, int b) {
  // An invalid layer on an object acts as "Default".
  if (!ValidLayer(a)) a = kDefaultLayer;
  if (!ValidLayer(b)) b = kDefaultLayer;
  return (Table().collides[a] >> b) & 1u;
}

void Physics::ResetLayers() {
  Table().Reset();
  FiltersChanged();
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                      bool hitTriggers) {
  PhysicsWorld* w = PhysicsWorld::Instance();
  // Without a world the result is false and hit keeps what the caller had in it.
  return w && w->Raycast(origin, direction, maxDistance, mask, hit, hitTriggers);
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerMask mask,
                         RaycastHit& hit) {
  PhysicsWorld* w = PhysicsWorld::Instance();
  return w && w->SphereCast(origin, radius, direction, maxDistance, mask, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  PhysicsWorld* w = PhysicsWorld::Instance();
  return w ? w->OverlapSphere(center, radius, mask) : std::vector<Collider*>{};
}

}  // namespace eng
