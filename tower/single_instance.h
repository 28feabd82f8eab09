// The "one per scene, reachable as Instance" rule of the tower's managers (SkinMan, ShapeMan,
// BGColor): the newest constructed object registers itself, and forgets itself when destroyed.
#pragma once

namespace qp {

template <class T>
class SingleInstance {
 public:
  static T* Instance() { return _instance; }

 protected:
  SingleInstance() { _instance = static_cast<T*>(this); }
  // A cloned component is a new instance too.
  SingleInstance(const SingleInstance&) { _instance = static_cast<T*>(this); }
  SingleInstance& operator=(const SingleInstance&) = default;
  ~SingleInstance() {
    if (_instance == static_cast<T*>(this)) _instance = nullptr;
  }

 private:
  static inline T* _instance = nullptr;
};

}  // namespace qp
