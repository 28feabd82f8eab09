// The "one per scene, reachable as Instance" rule of the tower's managers (SkinMan, ShapeMan,
// BGColor): the newest constructed object registers itself, and forgets itself when destroyed.
#pragma once

namespace qp {

template <class T>
class SingleInstance {
 public:
  static T* Instance() { return static_cast<T*>(_instance); }

 protected:
  // The base is kept, not the T: while this base is being built or torn down the object is no
  // T yet (or any more), and a cast to T would be undefined.
  SingleInstance() { _instance = this; }
  // A cloned component is a new instance too.
  SingleInstance(const SingleInstance&) { _instance = this; }
  SingleInstance& operator=(const SingleInstance&) = default;
  ~SingleInstance() {
    if (_instance == this) _instance = nullptr;
  }

 private:
  static inline SingleInstance* _instance = nullptr;
};

}  // namespace qp
