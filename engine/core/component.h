// Base of every behaviour attached to an Object. The scene drives its life cycle:
// Awake (created, once the object is active) -> OnEnable -> Start (before its first update) ->
// FixedUpdate / Update / LateUpdate while active and enabled -> OnDisable -> OnDestroy.
// Components are cloned with their object when a template is instantiated (ENG_COMPONENT).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/contact.h"
#include "engine/core/ref.h"

namespace eng {

class Object;
class Transform;
class Scene;
class Task;

class Component : public Lifetime {
 public:
  Component() = default;
  Component(const Component& other) : Lifetime(other), m_enabled(other.m_enabled) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  Object* GetObject() const { return m_object; }
  Transform& GetTransform() const;
  Scene* GetScene() const;

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Life cycle, driven by the scene.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Contact callbacks, dispatched by the physics module to every component of the object.
  virtual void OnTriggerEnter(const Contact&) {}
  virtual void OnTriggerStay(const Contact&) {}
  virtual void OnTriggerExit(const Contact&) {}
  virtual void OnCollisionEnter(const Contact&) {}
  virtual void OnCollisionStay(const Contact&) {}
  virtual void OnCollisionExit(const Contact&) {}

  // Delayed calls by name, in game time; they run on the main loop after the frame's updates.
  void Invoke(const std::string& name, float delay, std::function<void()> call);
  void InvokeRepeating(const std::string& name, float delay, float period, std::function<void()> call);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  // Sequenced code (coroutines); stops when the component is destroyed or its object deactivated.
  void StartTask(Task task);
  void StopAllTasks();

  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  virtual const char* TypeName() const = 0;

 private:
  friend class Object;
  friend class Scene;
  void DestroyNow();

  Object* m_object = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_enabledCalled = false;  // OnEnable ran and OnDisable has not since
  bool m_destroyed = false;
};

}  // namespace eng

// Put in the public part of every concrete component class.
#define ENG_COMPONENT(T)                                                                                   \
 public:                                                                                                   \
  std::unique_ptr<::eng::Component> CloneComponent() const override { return std::make_unique<T>(*this); } \
  const char* TypeName() const override { return #T; }
