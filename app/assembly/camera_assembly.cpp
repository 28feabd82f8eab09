/*
 * Builds the rig inactive, poses and equips the camera under it, and then wakes the two together.
 * The sun follows, and on request a free camera that starts from the finished world pose.
 */
#include "app/assembly/camera_assembly.h"

#include "ball/camera_proc.h"
#include "ball/camera_scaler.h"
#include "ball/fp_camera.h"
#include "engine/render/camera.h"
#include "tower/ring_template.h"

namespace qp {

CameraScene AssembleCamera(eng::Scene& scene, bool freeCamera) {
  CameraScene c;
  c.rig = scene.CreateObject("CameraRig");
  c.rig->SetActive(false);  // the rig takes the camera's rest pose when it wakes
  c.camera = scene.CreateObject("MainCamera", c.rig);
  const eng::Vec3 eye(0, kCameraHeight, kCameraDistance);
  // Both points are in the rig's space. Their difference is the view direction: 2.7 + 1.5 = 4.2
  // down, and 4.9 plus the ball line radius towards -z.
  const eng::Vec3 target(0, -kCameraLookDown, -TowerLayout::kBallLineRadius);
  c.camera->GetTransform().SetLocalPosition(eye);
  c.camera->GetTransform().SetLocalRotation(eng::LookRotation(target - eye));
  auto* cam = c.camera->AddComponent<eng::Camera>();
  cam->SetFieldOfView(60);
  cam->SetClipPlanes(0.3f, 200);
  c.camera->AddComponent<CameraScaler>();
  c.proc = c.rig->AddComponent<CameraProc>();
  c.proc->m_camera = c.camera;
  c.rig->SetActive(true);

  eng::Object* sun = scene.CreateObject("Sun");
  sun->GetTransform().SetRotation(eng::LookRotation(eng::Vec3(-0.35f, -1.0f, -0.55f)));
  sun->AddComponent<eng::DirectionalLight>();

  if (freeCamera) {
    c.freeCamera = scene.CreateObject("FreeCamera");
    // World values are copied, because this camera has no parent while the main camera's own pose
    // is relative to the rig.
    c.freeCamera->GetTransform().SetPosition(c.camera->GetTransform().Position());
    c.freeCamera->GetTransform().SetRotation(c.camera->GetTransform().Rotation());
    auto* free = c.freeCamera->AddComponent<eng::Camera>();
    free->SetFieldOfView(cam->FieldOfView());
    free->SetClipPlanes(0.1f, 400);
    c.freeCamera->AddComponent<FPCamera>();
  }
  return c;
}

}  // namespace qp
