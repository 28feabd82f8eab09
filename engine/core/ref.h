// Handles to objects and components that read as empty once their target is destroyed.
// Everything that can be pointed at derives from Lifetime; a Ref<T> holds a weak token of it.
// While a template is being instantiated, every Ref copied in that time is recorded, so the
// copy's references into the template can be pointed at the copy afterwards (CloneScope).
#pragma once
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace eng {

class Lifetime {
 public:
  Lifetime() : m_token(std::make_shared<char>(0)) {}
  // A copy is a new thing with a life of its own.
  Lifetime(const Lifetime&) : m_token(std::make_shared<char>(0)) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  virtual ~Lifetime() = default;

  bool IsAlive() const { return m_token != nullptr; }
  std::weak_ptr<char> Token() const { return m_token; }

 protected:
  // Ends the life: every Ref to this reads empty from now on.
  void EndLife() { m_token.reset(); }

 private:
  std::shared_ptr<char> m_token;
};

class RefBase;

// Records the Refs copied while a tree is cloned and remaps those that point into the source.
class CloneScope {
 public:
  CloneScope();
  ~CloneScope();
  CloneScope(const CloneScope&) = delete;
  CloneScope& operator=(const CloneScope&) = delete;

  void Map(const Lifetime* from, Lifetime* to) { m_map[from] = to; }
  // Points every recorded Ref whose target was mapped at its copy.
  void RemapAll();

  static CloneScope* Active() { return s_active; }
  void Track(RefBase* ref) { m_refs.insert(ref); }
  void Untrack(RefBase* ref) { m_refs.erase(ref); }

 private:
  std::unordered_map<const Lifetime*, Lifetime*> m_map;
  std::unordered_set<RefBase*> m_refs;
  CloneScope* m_previous = nullptr;
  static inline thread_local CloneScope* s_active = nullptr;
};

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(Lifetime* target) { Bind(target); }
  RefBase(const RefBase& other) : m_target(other.m_target), m_token(other.m_token) { TrackIfCloning(); }
  RefBase& operator=(const RefBase& other) {
    m_target = other.m_target;
    m_token = other.m_token;
    TrackIfCloning();
    return *this;
  }
  ~RefBase() {
    if (auto* scope = CloneScope::Active()) scope->Untrack(this);
  }

  Lifetime* GetBase() const { return m_token.expired() ? nullptr : m_target; }
  void Reset() {
    m_target = nullptr;
    m_token.reset();
  }

 protected:
  void Bind(Lifetime* target) {
    m_target = target;
    m_token = target ? target->Token() : std::weak_ptr<char>();
  }

 private:
  friend class CloneScope;
  void TrackIfCloning() {
    if (auto* scope = CloneScope::Active()) scope->Track(this);
  }
  Lifetime* m_target = nullptr;
  std::weak_ptr<char> m_token;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : RefBase(target) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : RefBase(other) {}

  T* Get() const { return static_cast<T*>(GetBase()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
};

inline CloneScope::CloneScope() : m_previous(s_active) { s_active = this; }
inline CloneScope::~CloneScope() { s_active = m_previous; }

inline void CloneScope::RemapAll() {
  for (RefBase* ref : m_refs) {
    auto it = m_map.find(ref->m_target);
    if (it != m_map.end()) ref->Bind(it->second);
  }
  m_refs.clear();
}

}  // namespace eng
