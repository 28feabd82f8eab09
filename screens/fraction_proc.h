// A component of the HUD's scene with no behaviour: it registers itself as Instance() when
// created, and nothing reads it.
#pragma once
#include "engine/core/component.h"

namespace qp {

class FractionProc : public eng::Component {
  ENG_COMPONENT(FractionProc)
 public:
  FractionProc() { _instance = this; }
  FractionProc(const FractionProc& other) : eng::Component(other) { _instance = this; }
  ~FractionProc() override {
    if (_instance == this) _instance = nullptr;
  }
  static FractionProc* Instance() { return _instance; }

 private:
  static inline FractionProc* _instance = nullptr;
};

}  // namespace qp
