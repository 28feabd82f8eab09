#include "tower/skin.h"

#include <algorithm>
#include <cmath>

namespace qp {

eng::Color Skin::GetColor(float lenCoeff) const {
  const int n = static_cast<int>(objColors.size());
  if (n == 0) return eng::Color::White();
  if (n == 1) return objColors[0];
  if (std::isnan(lenCoeff)) lenCoeff = 0;

  const float a = 1.0f / static_cast<float>(n - 1);
  const float q = lenCoeff / a;
  // An infinite quotient counts as the smallest integer, so it lands on the first segment.
  int i = std::isinf(q) ? 0 : static_cast<int>(std::clamp(q, -1.0e6f, 1.0e6f));
  i = std::clamp(i, 0, n - 2);
  const float t = std::clamp((std::clamp(lenCoeff, 0.0f, 1.0f) - a * static_cast<float>(i)) / a, 0.0f, 1.0f);
  return eng::Lerp(objColors[static_cast<size_t>(i)], objColors[static_cast<size_t>(i) + 1], t);
}

}  // namespace qp
