/*
 * Switches a component on and off, ends its life, and passes its delayed calls and tasks to the
 * scene with itself as owner. SetEnabled, DestroyNow and the object's activation pass share
 * m_enabledCalled, which keeps OnEnable and OnDisable paired. The scene is reached through the
 * object, so delayed calls need an attached component.
 */
#include "engine/core/component.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace eng {

Scene* Component::GetScene() const { return m_object ? m_object->GetScene() : nullptr; }

bool Component::IsActiveAndEnabled() const {
  return m_enabled && !m_destroyed && m_object && m_object->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  // Here only the stored flag changes, and no callback runs.
  if (!m_object || !m_awoken || m_destroyed || !m_object->ActiveInHierarchy()) return;
  if (enabled && !m_enabledCalled) {
    // Set before the callback, so a SetEnabled(false) made inside OnEnable still sends OnDisable.
    m_enabledCalled = true;
    OnEnable();
  } else if (!enabled && m_enabledCalled) {
    m_enabledCalled = false;
    OnDisable();
  }
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> call) {
  GetScene()->AddInvoke(this, name, delay, 0, std::move(call));
}

void Component::InvokeRepeating(const std::string& name, float delay, float period, std::function<void()> call) {
  ENG_ASSERT(period > 0, "InvokeRepeating needs a period above 0; use Invoke for a single call");
  GetScene()->AddInvoke(this, name, delay, period, std::move(call));
}

void Component::CancelInvoke(const std::string& name) { GetScene()->CancelInvoke(this, &name); }
void Component::CancelInvoke() { GetScene()->CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return GetScene()->IsInvoking(this, name); }

void Component::StartTask(Task task) {
  ENG_ASSERT(m_object != nullptr, "attach the component to an object before starting tasks on it");
  GetScene()->StartTask(this, std::move(task));
}

void Component::StopAllTasks() {
  if (Scene* s = GetScene()) s->StopTasks(this);
}

void Component::DestroyNow() {
  if (m_destroyed) return;
  if (m_enabledCalled) {
    m_enabledCalled = false;
    OnDisable();
  }
  // Set before OnDestroy, so a nested DestroyNow returns at once.
  m_destroyed = true;
  if (m_awoken) OnDestroy();
  if (Scene* s = GetScene()) {
    s->StopTasks(this);
    s->CancelInvoke(this, nullptr);
  }
  // Comes last, so Refs to this component still resolve inside OnDisable and OnDestroy.
  EndLife();
}

}  // namespace eng
