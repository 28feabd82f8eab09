// A named node of the scene: active flag, parent and children, a Transform, a layer, and the
// components attached to it. Objects are owned by their Scene; keep Ref<Object> handles to them.
// A template is an object tree kept out of play; Scene::Instantiate deep-copies it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace eng {

class Scene;

class Object : public Lifetime {
 public:
  Object(Scene* scene, std::string name);
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  Scene* GetScene() const { return m_scene; }
  Transform& GetTransform() { return m_transform; }
  const Transform& GetTransform() const { return m_transform; }

  bool ActiveSelf() const { return m_activeSelf; }
  bool ActiveInHierarchy() const { return m_activeInHierarchy; }
  void SetActive(bool active);
  bool IsTemplate() const;
  bool IsDestroyRequested() const { return m_destroyRequested; }

  // Collision layer index (see the physics module's layer names).
  int Layer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  void SetLayerRecursive(int layer);

  Object* Parent() const { return m_parent; }
  const std::vector<Object*>& Children() const { return m_children; }
  // Keeps the world pose by default, like moving a node in an editor.
  void SetParent(Object* parent, bool keepWorldPose = true);
  Object* FindChild(const std::string& name) const;       // direct children only
  Object* FindDescendant(const std::string& name) const;  // depth first, self excluded
  bool IsDescendantOf(const Object* ancestor) const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) out.push_back(t);
  }
  // Self first, then the children depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !m_activeInHierarchy && !IsTemplate()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Object* child : m_children)
      if (includeInactive || child->m_activeSelf)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !m_activeSelf) return;
    GetComponents(out);
    for (Object* child : m_children) child->GetComponentsInChildren(out, includeInactive);
  }
  // Self first, then the ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->m_parent)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

 private:
  friend class Scene;
  friend class Component;
  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  void RemoveChild(Object* child);

  Scene* m_scene;
  std::string m_name;
  Transform m_transform;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = false;
  bool m_templateRoot = false;
  bool m_destroyRequested = false;
  int m_layer = 0;
  Object* m_parent = nullptr;
  std::vector<Object*> m_children;
  std::vector<std::unique_ptr<Component>> m_components;
  size_t m_index = 0;  // position in the scene's object list
};

inline Transform& Component::GetTransform() const { return m_object->GetTransform(); }

}  // namespace eng
