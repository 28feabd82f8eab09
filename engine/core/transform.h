// Position, rotation and scale of an Object, local to its parent; world values are computed
// through the parent chain and cached until something above changes.
#pragma once
#include "engine/core/math.h"

namespace eng {

class Object;

class Transform {
 public:
  explicit Transform(Object* owner) : m_owner(owner) {}

  const Vec3& LocalPosition() const { return m_localPosition; }
  const Quat& LocalRotation() const { return m_localRotation; }
  const Vec3& LocalScale() const { return m_localScale; }
  Vec3 LocalEulerAngles() const { return ToEulerDegrees(m_localRotation); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerDegrees(degrees)); }

  Vec3 Position() const { return Vec3(WorldMatrix()[3]); }
  Quat Rotation() const;
  Vec3 LossyScale() const;
  Vec3 EulerAngles() const { return ToEulerDegrees(Rotation()); }
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerDegrees(degrees)); }

  // Rotates by Euler degrees about the local axes (or the world axes).
  void Rotate(const Vec3& degrees, bool worldSpace = false);
  void Translate(const Vec3& delta, bool worldSpace = true);

  const Mat4& WorldMatrix() const;
  Mat4 LocalMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const { return Vec3(WorldMatrix() * Vec4(local, 1)); }
  Vec3 InverseTransformPoint(const Vec3& world) const { return Vec3(glm::inverse(WorldMatrix()) * Vec4(world, 1)); }
  Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
  Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
  Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
  Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }

  Object* GetObject() const { return m_owner; }
  // Bumped on every change of this transform or an ancestor (renderers and physics poll it).
  uint32_t Version() const { return m_version; }

 private:
  friend class Object;
  friend class Scene;
  void MarkDirty();

  Object* m_owner;
  Vec3 m_localPosition{0};
  Quat m_localRotation{1, 0, 0, 0};
  Vec3 m_localScale{1};
  mutable Mat4 m_world{1};
  mutable bool m_dirty = true;
  uint32_t m_version = 0;
};

}  // namespace eng
