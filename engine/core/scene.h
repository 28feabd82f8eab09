// The scene: owns every object, templates kept out of play, delayed calls and running tasks.
// The main loop calls its Run* steps in the frame order; objects and components destroyed
// during a frame go at its end (or when their timer runs out).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace eng {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the main loop runs (the last one constructed and still alive).
  static Scene* Current() { return s_current; }

  Object* CreateObject(const std::string& name, Object* parent = nullptr);
  // A template root: kept out of play (never active, never updated), copied by Instantiate.
  Object* CreateTemplate(const std::string& name);
  // Deep-copies an object tree (a template or a live object) with its components; every
  // reference of the copy that pointed into the original points into the copy.
  Object* Instantiate(const Object* original, Object* parent = nullptr);
  Object* Instantiate(const Object* original, Object* parent, const Vec3& worldPosition, const Quat& worldRotation);

  // Destroyed at the end of this frame, or at the end of the frame in which seconds have run out.
  void Destroy(Object* object, float seconds = 0);
  void Destroy(Component* component);
  // Destroys at once (scene teardown and tests); not during a frame's updates.
  void DestroyImmediate(Object* object);

  // First active object with that name (depth first over the roots).
  Object* Find(const std::string& name) const;
  const std::vector<Object*>& Roots() const { return m_roots; }
  size_t ObjectCount() const { return m_objects.size(); }
  size_t PeakObjectCount() const { return m_peakObjects; }

  // Frame steps, called by the main loop in this order.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunDelayed();  // delayed calls, then tasks
  void RunLateUpdate();
  void EndFrame();

  // Delayed calls and tasks (use the Component methods).
  void AddInvoke(Component* owner, const std::string& name, float delay, float period, std::function<void()> call);
  void CancelInvoke(const Component* owner, const std::string* name);
  bool IsInvoking(const Component* owner, const std::string& name) const;
  void StartTask(Component* owner, Task task);
  void StopTasks(const Component* owner);
  size_t PendingInvokeCount() const { return m_invokes.size(); }
  size_t RunningTaskCount() const { return m_tasks.size(); }

 private:
  friend class Object;
  friend class Component;
  struct InvokeEntry {
    Component* owner;
    std::weak_ptr<char> alive;
    std::string name;
    double due;
    float period;  // 0 = once
    std::function<void()> call;
    bool cancelled = false;
  };
  struct TaskEntry {
    Component* owner;
    std::weak_ptr<char> alive;
    Task task;
    std::unique_ptr<TaskWait> wait;
    bool stopped = false;
  };
  struct PendingDestroy {
    Ref<Object> object;
    double due;
  };

  Object* NewObject(const std::string& name);
  Object* CloneTree(const Object* src, CloneScope& scope, std::vector<Object*>& made);
  // The copy of `original` under `parent` (a root when null), its references remapped, not yet
  // active: Instantiate places it, then activates it.
  Object* CloneUnder(const Object* original, Object* parent);
  void Register(Object* o);
  void Awaken(Object* root);
  void Activate(Component* c);
  void DestroyTree(Object* o);
  void DestroyComponentNow(Component* c);
  void ReleaseObject(Object* o);
  void ResumeTask(TaskEntry& t);
  void CompactComponents();
  template <class F>
  void ForEachLive(F&& f);

  std::vector<std::unique_ptr<Object>> m_objects;
  std::vector<Object*> m_roots;
  std::vector<Component*> m_components;  // awoken components, in creation order
  bool m_componentsDirty = false;
  std::vector<InvokeEntry> m_invokes;
  std::vector<std::unique_ptr<TaskEntry>> m_tasks;  // stable addresses: a task may start tasks
  std::vector<PendingDestroy> m_pendingDestroy;
  std::vector<Ref<Component>> m_pendingComponentDestroy;
  size_t m_peakObjects = 0;
  bool m_tearingDown = false;
  Scene* m_previousCurrent = nullptr;
  static inline Scene* s_current = nullptr;
};

}  // namespace eng
