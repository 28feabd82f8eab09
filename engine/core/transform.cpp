/*
 * Keeps local position, rotation and scale as the source of truth and derives world values through
 * the parent chain. Setters end in MarkDirty, and WorldMatrix rebuilds its cached matrix on the
 * next read.
 */
#include "engine/core/transform.h"

#include "engine/core/object.h"

namespace eng {

void Transform::SetLocalPosition(const Vec3& p) {
  m_localPosition = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  m_localRotation = glm::normalize(q);
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  m_localScale = s;
  MarkDirty();
}

Mat4 Transform::LocalMatrix() const {
  // Applied to a point, scale comes first, then rotation, then translation.
  Mat4 m = glm::translate(Mat4(1), m_localPosition) * glm::mat4_cast(m_localRotation);
  return glm::scale(m, m_localScale);
}

const Mat4& Transform::WorldMatrix() const {
  if (m_dirty) {
    const Object* parent = m_owner->Parent();
    m_world = parent ? parent->GetTransform().WorldMatrix() * LocalMatrix() : LocalMatrix();
    m_dirty = false;
  }
  return m_world;
}

Quat Transform::Rotation() const {
  const Object* parent = m_owner->Parent();
  return parent ? parent->GetTransform().Rotation() * m_localRotation : m_localRotation;
}

Vec3 Transform::LossyScale() const {
  const Object* parent = m_owner->Parent();
  // Multiplies axis by axis and ignores the rotations between the levels.
  return parent ? parent->GetTransform().LossyScale() * m_localScale : m_localScale;
}

void Transform::SetPosition(const Vec3& world) {
  const Object* parent = m_owner->Parent();
  // Under an unrotated parent at x 10 with scale 2, world x 14 becomes local x 2.
  SetLocalPosition(parent ? parent->GetTransform().InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
  const Object* parent = m_owner->Parent();
  SetLocalRotation(parent ? glm::inverse(parent->GetTransform().Rotation()) * world : world);
}

void Transform::Rotate(const Vec3& degrees, bool worldSpace) {
  const Quat q = EulerDegrees(degrees);
  if (worldSpace)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(m_localRotation * q);
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  if (worldSpace)
    SetPosition(Position() + delta);
  else
    SetLocalPosition(m_localPosition + m_localRotation * delta);
}

void Transform::MarkDirty() {
  ++m_version;
  m_dirty = true;
  // Does not stop at children that are already dirty, because their versions must rise with each
  // change too.
  for (Object* child : m_owner->Children()) child->GetTransform().MarkDirty();
}

}  // namespace eng
