// One colour theme: background colours or picture, wall and ball colours, and the ring
// gradient from the top of the tower to the bottom. Plain designer data (content/themes.json),
// held by SkinMan and handed to the tower builder, the ball and the HUD when a level starts.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace qp {

struct Skin {
  std::string name;                      // for logs and the debug overlay
  eng::Color colBG1;                     // background "_Color0"
  eng::Color colBG2;                     // background "_Color1"
  eng::Color colWall;                    // wall parts of the rings
  eng::Color colBall;                    // ball, HUD accents, finish plate (40 % into white)
  eng::Color colObj1, colObj2, colObj3;  // designer slots, read by nothing
  std::string texture;                   // background picture (content path); empty: show the two colours
  std::vector<eng::Color> objColors;     // ring gradient stops, top to bottom, at least 2

  bool HasTexture() const { return !texture.empty(); }

  // Ring colour at relative depth `lenCoeff` (0 top ring, 1 bottom ring), linear between the
  // stops; below 0 gives the first stop, above 1 the last. A list of fewer than 2 stops is a
  // content fault the loader repairs; here it reads as its one stop, or white when empty.
  eng::Color GetColor(float lenCoeff) const;
};

}  // namespace qp
