/*
 * Keeps the object tree and carries activity changes down it. An object is active when its own
 * flag, its parent's state and its template and destroy flags all allow it; SetActive and
 * SetParent both recompute this through UpdateActiveInHierarchy. That pass runs component
 * callbacks, which may change the tree while it is being walked.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/scene.h"

namespace eng {

Object::Object(Scene* scene, std::string name) : m_scene(scene), m_name(std::move(name)), m_transform(this) {}

Object::~Object() {
  // The components are destroyed after this body, so their back pointers are cleared first and
  // GetScene gives them null.
  for (auto& c : m_components) c->m_object = nullptr;
  EndLife();
}

bool Object::IsTemplate() const {
  for (const Object* o = this; o; o = o->m_parent)
    if (o->m_templateRoot) return true;
  return false;
}

void Object::SetActive(bool active) {
  if (m_activeSelf == active) return;
  m_activeSelf = active;
  // A root counts as having an active parent.
  UpdateActiveInHierarchy(m_parent ? m_parent->m_activeInHierarchy : true);
}

void Object::SetLayerRecursive(int layer) {
  m_layer = layer;
  for (Object* child : m_children) child->SetLayerRecursive(layer);
}

void Object::UpdateActiveInHierarchy(bool parentActive) {
  const bool active = parentActive && m_activeSelf && !m_templateRoot && !m_destroyRequested;
  if (active != m_activeInHierarchy) {
    m_activeInHierarchy = active;
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < m_components.size(); ++i) {
      Component* c = m_components[i].get();
      if (c->m_destroyed) continue;
      if (active) {
        m_scene->Activate(c);
      } else {
        if (c->m_enabledCalled) {
          c->m_enabledCalled = false;
          c->OnDisable();
        }
        // Tasks end with deactivation, while delayed calls are not cancelled here.
        m_scene->StopTasks(c);
      }
      // The nested call has already updated the components and children for the newer state, so
      // going on would repeat stale work.
      if (m_activeInHierarchy != active) return;  // the callback toggled us again
    }
  }
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateActiveInHierarchy(m_activeInHierarchy);
}

void Object::SetParent(Object* parent, bool keepWorldPose) {
  if (parent == m_parent) return;
  ENG_ASSERT(parent != this && (!parent || !parent->IsDescendantOf(this)),
             "an object cannot become a child of itself or of its own descendant");
  Vec3 worldPos{0}, worldScale{1};
  Quat worldRot{1, 0, 0, 0};
  // Read before the links change, since the world pose depends on the old parent.
  if (keepWorldPose) {
    worldPos = m_transform.Position();
    worldRot = m_transform.Rotation();
    worldScale = m_transform.LossyScale();
  }
  if (m_parent)
    m_parent->RemoveChild(this);
  else if (!m_templateRoot)
    std::erase(m_scene->m_roots, this);
  m_parent = parent;
  if (parent)
    parent->m_children.push_back(this);
  else if (!m_templateRoot)
    m_scene->m_roots.push_back(this);
  if (keepWorldPose) {
    const Vec3 parentScale = parent ? parent->m_transform.LossyScale() : Vec3(1);
    // A world scale of 2 under a parent scale of -4 gives 2 / 4 * -1 = -0.5. The lower bound
    // avoids dividing by zero on a flattened axis.
    m_transform.m_localScale = worldScale / glm::max(glm::abs(parentScale), Vec3(1e-6f)) * glm::sign(parentScale);
    m_transform.SetRotation(worldRot);
    m_transform.SetPosition(worldPos);
  }
  m_transform.MarkDirty();
  // Comes last, so callbacks see the new parent and pose.
  UpdateActiveInHierarchy(parent ? parent->m_activeInHierarchy : true);
}

void Object::RemoveChild(Object* child) { std::erase(m_children, child); }

Object* Object::FindChild(const std::string& name) const {
  for (Object* c : m_children)
    if (c->m_name == name) return c;
  return nullptr;
}

Object* Object::FindDescendant(const std::string& name) const {
  for (Object* c : m_children) {
    if (c->m_name == name) return c;
    // Searches this child's whole subtree before the next sibling, so a deep match can win over a
    // later direct child.
    if (Object* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

bool Object::IsDescendantOf(const Object* ancestor) const {
  for (const Object* o = m_parent; o; o = o->m_parent)
    if (o == ancestor) return true;
  return false;
}

void Object::Attach(std::unique_ptr<Component> c) {
  c->m_object = this;
  Component* raw = c.get();
  m_components.push_back(std::move(c));
  // The component is linked and stored before it is activated. On an inactive object it waits
  // until UpdateActiveInHierarchy turns the object on.
  if (m_activeInHierarchy) m_scene->Activate(raw);
}

}  // namespace eng
