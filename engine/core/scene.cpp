/*
 * Carries objects and components from creation through the frame passes to destruction. NewObject
 * stores each object in m_objects; those without a parent also go into m_roots, unless they are
 * templates. Activate puts awoken components into m_components, which the start and update passes
 * walk by index, since the code they call may add more. Delayed calls and tasks hold a weak token
 * of their owner and drop out once it expires. Destruction has two phases: components are torn
 * down and purged from m_components first, and only then are the objects freed.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/time.h"

namespace eng {

Scene::Scene() : m_previousCurrent(s_current) { s_current = this; }

Scene::~Scene() {
  m_tearingDown = true;
  // Clearing the tasks destroys their coroutine frames, and the locals in them, while the objects
  // still exist.
  m_tasks.clear();
  m_invokes.clear();
  // A copy, because ReleaseObject erases each root from m_roots while this loop runs.
  std::vector<Object*> roots = m_roots;
  for (Object* r : roots) DestroyImmediate(r);
  // Templates and anything left.
  while (!m_objects.empty()) {
    // The last object may sit deep in a tree, so climb to its top and destroy the tree as a whole.
    Object* o = m_objects.back().get();
    while (o->m_parent) o = o->m_parent;
    DestroyImmediate(o);
  }
  if (s_current == this) s_current = m_previousCurrent;
}

Object* Scene::NewObject(const std::string& name) {
  auto o = std::make_unique<Object>(this, name);
  Object* raw = o.get();
  // m_index is the object's slot in m_objects; ReleaseObject relies on it to remove without
  // searching.
  raw->m_index = m_objects.size();
  m_objects.push_back(std::move(o));
  m_peakObjects = std::max(m_peakObjects, m_objects.size());
  return raw;
}

Object* Scene::CreateObject(const std::string& name, Object* parent) {
  Object* o = NewObject(name);
  o->m_parent = parent;
  if (parent) {
    parent->m_children.push_back(o);
    o->m_transform.MarkDirty();
  } else {
    m_roots.push_back(o);
  }
  // A root counts as having an active parent, so its own flag alone decides.
  o->UpdateActiveInHierarchy(parent ? parent->m_activeInHierarchy : true);
  return o;
}

Object* Scene::CreateTemplate(const std::string& name) {
  Object* o = NewObject(name);
  // The template stays out of m_roots, so Find cannot reach it, and the flag tells ReleaseObject
  // not to look for it there.
  o->m_templateRoot = true;
  return o;
}

Object* Scene::CloneTree(const Object* src, CloneScope& scope, std::vector<Object*>& made) {
  Object* o = NewObject(src->m_name);
  made.push_back(o);
  // Object and component pairs are recorded as the copy grows; m_templateRoot is not copied, so
  // the copy of a template is an ordinary object.
  scope.Map(src, o);
  o->m_activeSelf = src->m_activeSelf;
  o->m_layer = src->m_layer;
  o->m_transform.m_localPosition = src->m_transform.m_localPosition;
  o->m_transform.m_localRotation = src->m_transform.m_localRotation;
  o->m_transform.m_localScale = src->m_transform.m_localScale;
  for (auto& c : src->m_components) {
    if (c->m_destroyed) continue;
    std::unique_ptr<Component> copy = c->CloneComponent();
    ENG_ASSERT(copy != nullptr, "this component cannot be copied; keep it off templates");
    copy->m_object = o;
    scope.Map(c.get(), copy.get());
    o->m_components.push_back(std::move(copy));
  }
  for (Object* child : src->m_children) {
    // A child already marked for destruction is left out of the copy.
    if (child->m_destroyRequested) continue;
    Object* c = CloneTree(child, scope, made);
    c->m_parent = o;
    o->m_children.push_back(c);
  }
  return o;
}

Object* Scene::CloneUnder(const Object* original, Object* parent) {
  ENG_ASSERT(original != nullptr, "Instantiate needs an original; check the template reference");
  std::vector<Object*> made;
  Object* root;
  {
    CloneScope scope;
    root = CloneTree(original, scope, made);
    // Remapping waits for the whole tree, because a reference may point to a sibling that is
    // copied later.
    scope.RemapAll();
  }
  root->m_parent = parent;
  if (parent)
    parent->m_children.push_back(root);
  else
    m_roots.push_back(root);
  return root;
}

Object* Scene::Instantiate(const Object* original, Object* parent) {
  Object* root = CloneUnder(original, parent);
  // CloneTree writes the transform fields directly, past the setters, so the new pose is announced
  // here for the whole tree.
  root->m_transform.MarkDirty();
  root->UpdateActiveInHierarchy(parent ? parent->m_activeInHierarchy : true);
  return root;
}

Object* Scene::Instantiate(const Object* original, Object* parent, const Vec3& worldPosition,
                           const Quat& worldRotation) {
  Object* root = CloneUnder(original, parent);
  // Place before activation so Awake and OnEnable see the final pose.
  root->m_transform.SetRotation(worldRotation);
  root->m_transform.SetPosition(worldPosition);
  root->UpdateActiveInHierarchy(parent ? parent->m_activeInHierarchy : true);
  return root;
}

void Scene::Activate(Component* c) {
  if (c->m_destroyed) return;
  if (!c->m_awoken) {
    // Set before the call, so that re-entering Activate from Awake cannot run Awake twice.
    c->m_awoken = true;
    m_components.push_back(c);
    c->Awake();
    // Awake may destroy the component or deactivate its object; OnEnable must not follow then.
    if (c->m_destroyed || !c->m_object || !c->m_object->m_activeInHierarchy) return;
  }
  if (c->m_enabled && !c->m_enabledCalled) {
    c->m_enabledCalled = true;
    c->OnEnable();
  }
}

void Scene::Destroy(Object* object, float seconds) {
  if (!object) return;
  // The due time is in game time: 2 seconds at a time scale of 0.5 take 4 real seconds, and a
  // scale of 0 holds the timer. Negative delays count as 0.
  m_pendingDestroy.push_back({Ref<Object>(object), Time::GameTime() + std::max(0.0f, seconds)});
}

void Scene::Destroy(Component* component) {
  if (component) m_pendingComponentDestroy.emplace_back(component);
}

Object* Scene::Find(const std::string& name) const {
  // Roots and children are pushed in reverse, so the first one is popped first and the search
  // keeps their order.
  std::vector<const Object*> stack(m_roots.rbegin(), m_roots.rend());
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    // Skipping an inactive object skips its subtree too, as its children are never pushed.
    if (!o->m_activeInHierarchy) continue;
    if (o->m_name == name) return const_cast<Object*>(o);
    for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

template <class F>
void Scene::ForEachLive(F&& f) {
  // Index loop over a snapshot size: components born during the pass wait for the next one.
  const size_t n = m_components.size();
  for (size_t i = 0; i < n && i < m_components.size(); ++i) {
    Component* c = m_components[i];
    if (c->m_started && c->IsActiveAndEnabled()) f(c);
  }
}

void Scene::RunStarts() {
  // The size is read anew on each turn, so components awoken by a Start call get their own Start
  // in this same pass.
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i];
    if (!c->m_started && c->IsActiveAndEnabled()) {
      c->m_started = true;
      c->Start();
    }
  }
}

void Scene::RunFixedUpdate() {
  ForEachLive([](Component* c) { c->FixedUpdate(); });
}
void Scene::RunUpdate() {
  ForEachLive([](Component* c) { c->Update(); });
}
void Scene::RunLateUpdate() {
  ForEachLive([](Component* c) { c->LateUpdate(); });
}

void Scene::AddInvoke(Component* owner, const std::string& name, float delay, float period,
                      std::function<void()> call) {
  m_invokes.push_back({owner, owner->Token(), name, Time::GameTime() + std::max(0.0f, delay), period, std::move(call)});
}

void Scene::CancelInvoke(const Component* owner, const std::string* name) {
  // Entries are only marked, since this may be called from inside RunDelayed's loop; a null name
  // cancels every call of the owner.
  for (auto& e : m_invokes)
    if (e.owner == owner && (!name || e.name == *name)) e.cancelled = true;
}

bool Scene::IsInvoking(const Component* owner, const std::string& name) const {
  for (auto& e : m_invokes)
    if (e.owner == owner && !e.cancelled && e.name == name && !e.alive.expired()) return true;
  return false;
}

void Scene::StartTask(Component* owner, Task task) {
  if (!task.Valid()) return;
  auto entry = std::make_unique<TaskEntry>();
  entry->owner = owner;
  entry->alive = owner->Token();
  entry->task = std::move(task);
  entry->wait = std::make_unique<TaskWait>();
  // A new task is suspended before its first statement, so the first resume goes to its own
  // handle; later waits replace it with the innermost coroutine.
  entry->wait->resume = entry->task.GetHandle();
  TaskEntry* raw = entry.get();
  m_tasks.push_back(std::move(entry));
  ResumeTask(*raw);  // runs at once up to its first wait
}

void Scene::StopTasks(const Component* owner) {
  // A task may stop itself, and destroying a coroutine while it runs is undefined, so RunDelayed
  // removes it later.
  for (auto& t : m_tasks)
    if (t->owner == owner) t->stopped = true;
}

void Scene::ResumeTask(TaskEntry& t) {
  // A running task may start another one; restoring the outer record keeps the outer task's next
  // wait from landing in the wrong entry.
  TaskWait* previous = CurrentTaskWait();
  SetCurrentTaskWait(t.wait.get());
  t.wait->kind = TaskWait::Kind::None;
  std::coroutine_handle<> h = t.wait->resume;
  h.resume();
  SetCurrentTaskWait(previous);
}

void Scene::RunDelayed() {
  const double now = Time::GameTime();
  // Calls added during the pass lie beyond n and wait for the next one, even with no delay.
  const size_t n = m_invokes.size();
  for (size_t i = 0; i < n && i < m_invokes.size(); ++i) {
    InvokeEntry& e = m_invokes[i];
    if (e.cancelled || e.alive.expired()) {
      e.cancelled = true;
      continue;
    }
    if (e.due > now) continue;
    // At most one call per pass. With due 1.0 and period 0.5, a pass at 1.2 sets due to 1.5; a
    // pass at 3.0 sets it to 3.0, so missed calls are dropped, not made up for.
    if (e.period > 0)
      e.due = std::max(e.due + e.period, now);
    else
      e.cancelled = true;
    auto call = e.call;  // the vector may grow while it runs
    call();
  }
  // Erasing only after the loop keeps the indexes steady while calls run.
  std::erase_if(m_invokes, [](const InvokeEntry& e) { return e.cancelled || e.alive.expired(); });

  const size_t tn = m_tasks.size();
  for (size_t i = 0; i < tn && i < m_tasks.size(); ++i) {
    TaskEntry& t = *m_tasks[i];
    if (t.stopped || t.alive.expired() || t.task.Done()) continue;
    const TaskWait& w = *t.wait;
    bool ready = false;
    switch (w.kind) {
      case TaskWait::Kind::None:
        ready = true;
        break;
      case TaskWait::Kind::Frames:
        ready = Time::FrameCount() >= w.frame;
        break;
      case TaskWait::Kind::GameSeconds:
        ready = Time::GameTime() >= w.until;
        break;
      case TaskWait::Kind::RealSeconds:
        ready = Time::RealTime() >= w.until;
        break;
      case TaskWait::Kind::Until:
        // An empty condition counts as met; calling an empty std::function would throw.
        ready = !w.condition || w.condition();
        break;
    }
    if (ready) ResumeTask(t);
  }
  std::erase_if(m_tasks,
                [](const std::unique_ptr<TaskEntry>& t) { return t->stopped || t->alive.expired() || t->task.Done(); });
}

void Scene::DestroyComponentNow(Component* c) {
  if (!c || c->m_destroyed) return;
  c->DestroyNow();
  m_componentsDirty = true;
}

void Scene::DestroyTree(Object* o) {
  // Children first, so a parent's OnDestroy still sees a consistent subtree go.
  for (size_t i = o->m_children.size(); i-- > 0;) DestroyTree(o->m_children[i]);
  for (auto& c : o->m_components) DestroyComponentNow(c.get());
}

void Scene::CompactComponents() {
  if (!m_componentsDirty) return;
  std::erase_if(m_components, [](Component* c) { return c->m_destroyed; });
  m_componentsDirty = false;
}

void Scene::ReleaseObject(Object* o) {
  // Free the subtree bottom-up: detach, then swap-remove from the object list.
  std::vector<Object*> children = o->m_children;
  // The children are walked in a copy, because each release removes the child from its parent's
  // list.
  for (Object* child : children) ReleaseObject(child);
  if (o->m_parent)
    o->m_parent->RemoveChild(o);
  else if (!o->m_templateRoot)
    std::erase(m_roots, o);
  // With five objects and idx 1, the object at 4 moves to slot 1 and takes that index; pop_back
  // then frees the released one.
  const size_t idx = o->m_index;
  if (idx != m_objects.size() - 1) {
    std::swap(m_objects[idx], m_objects.back());
    m_objects[idx]->m_index = idx;
  }
  m_objects.pop_back();
}

void Scene::DestroyImmediate(Object* object) {
  if (!object) return;
  object->m_destroyRequested = true;
  DestroyTree(object);
  // Must come before ReleaseObject: m_components holds raw pointers, and the purge reads
  // m_destroyed through them.
  CompactComponents();
  ReleaseObject(object);
}

void Scene::EndFrame() {
  for (auto& c : m_pendingComponentDestroy) DestroyComponentNow(c.Get());
  m_pendingComponentDestroy.clear();

  // Destroying may schedule more destruction; go round until nothing due is left.
  for (int round = 0; round < 8; ++round) {
    const double now = Time::GameTime();
    std::vector<Object*> due;
    std::vector<PendingDestroy> later;
    later.reserve(m_pendingDestroy.size());
    for (auto& p : m_pendingDestroy) {
      Object* o = p.object.Get();
      // Skips objects that are gone and second requests for one already marked, so none is
      // released twice.
      if (!o || o->m_destroyRequested) continue;
      if (p.due <= now) {
        o->m_destroyRequested = true;
        due.push_back(o);
      } else {
        later.push_back(std::move(p));  // most entries wait: moved, not copied, every frame
      }
    }
    // Stored before DestroyTree runs, so requests made by OnDestroy are appended to the new list
    // and seen in the next round. After eight rounds the rest wait for the next frame.
    m_pendingDestroy = std::move(later);
    if (due.empty()) break;
    for (Object* o : due) DestroyTree(o);
    CompactComponents();
    // Release only the topmost due objects: a due object under another one goes with it.
    std::vector<Object*> tops;
    for (Object* o : due) {
      bool nested = false;
      // All tops are found before the first release, since this walk reads parents that a release
      // could free.
      for (const Object* a = o->m_parent; a && !nested; a = a->m_parent) nested = a->m_destroyRequested;
      if (!nested) tops.push_back(o);
    }
    for (Object* o : tops) ReleaseObject(o);
  }
  // Covers frames where only components were destroyed: the loop then breaks before its own purge.
  CompactComponents();
}

}  // namespace eng
