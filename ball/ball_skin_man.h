// The list of ball models: position i is skin number i, the value stored under "skin" and
// offered by the shop. One per scene (Instance); the scene assembly fills it with the
// templates built from content/ball_skins.json.
#pragma once
#include <vector>

#include "base/single_instance.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class BallSkinMan : public eng::Component, public SingleInstance<BallSkinMan> {
  ENG_COMPONENT(BallSkinMan)
 public:
  std::vector<eng::Ref<eng::Object>> m_listBalls;

  // The model of skin ind; null when ind is outside the list.
  eng::Object* GetSkinInd(int ind) const {
    if (ind < 0 || ind >= int(m_listBalls.size())) return nullptr;
    return m_listBalls[size_t(ind)].Get();
  }
};

}  // namespace qp
