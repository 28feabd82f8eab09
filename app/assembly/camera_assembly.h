// The camera rig of the game: the rig (CameraProc) on the ball's vertical, the main camera as
// its child above and in front of the ball looking down the tower (CameraScaler on it), and the
// sun. With freeCamera a second camera (FPCamera) takes over the view from the same pose.
// The app calls AssembleCamera once while it builds the scene.
#pragma once
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace qp {

class CameraProc;

struct CameraScene {
  eng::Object* rig = nullptr;
  CameraProc* proc = nullptr;
  eng::Object* camera = nullptr;      // the game camera (child of the rig)
  eng::Object* freeCamera = nullptr;  // only with freeCamera
};

// Rest framing of the game camera in the rig: above the ball, on the camera side (+z).
inline constexpr float kCameraHeight = 2.7f;
inline constexpr float kCameraDistance = 4.9f;
inline constexpr float kCameraLookDown = 1.5f;  // the view centre lies this far below the ball

CameraScene AssembleCamera(eng::Scene& scene, bool freeCamera);

}  // namespace qp
