// The ball models of the shop: a record per skin read from content/ball_skins.json (pattern,
// face, accessory, surface, trail, shatter) and the templates made from it in code: a sphere
// painted by its pattern, the face and accessory as children of the core, a trail, and a
// shatter template whose pieces are cut from the same painted sphere. The scene assembly
// builds them once at start-up and lists them in BallSkinMan.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/mesh_data.h"
#include "engine/core/worker_batch.h"

namespace eng {
class Object;
class Scene;
}  // namespace eng

namespace qp {

struct BallSkinDesc {
  std::string name;
  std::optional<eng::Color> color;  // the model's own colour (m_hasCustomColor); else the level's
  // A model that takes the level's colour shows this one where no level colours it (the shop's
  // later pictures, the skin offer, the gift, the balls held in the cup); white when absent.
  std::optional<eng::Color> showColor;
  std::string pattern = "plain";  // plain stripes segments dots checker spiral half eight cracks
  std::vector<eng::Color> patternColors{eng::Color(0.25f, 0.25f, 0.3f, 1)};
  int patternCount = 3;
  std::string face = "none";       // none smile surprised angry sleepy cyclops panda
  std::string accessory = "none";  // none glasses sunglasses tophat cap crown horns halo ears
                                   // antenna partyhat saturn bow headphones
  eng::Color accessoryColor{0.1f, 0.1f, 0.12f, 1};
  bool accessoryTinted = false;  // the level colour goes onto the accessory (colour-to-accessory)
  std::string surface = "lit";   // lit metal glow
  float trailTime = 0.3f;
  float trailWidth = 0.36f;         // at the ball: nearly its width, narrowing to nothing at the tail
  int shatterPieces = 8;            // 1, 2 or 8
  std::optional<bool> justRotateY;  // default: true when the model has a face or an accessory

  eng::Color ModelColor() const { return color.value_or(showColor.value_or(eng::Color::White())); }
  bool WobblesOnlyAboutY() const { return justRotateY.value_or(face != "none" || accessory != "none"); }
};

// The skins of a document {"skins": [...]}. Unknown names of pattern, face, accessory or surface
// fall back to the plain choice; each faulty record is named in problems.
std::vector<BallSkinDesc> BallSkinsFromJson(const nlohmann::json& doc, std::vector<std::string>& problems);
// content/ball_skins.json, or one plain skin (with a log line) when it is missing or broken.
std::vector<BallSkinDesc> LoadBallSkins(const std::string& path);

struct BallSkinTemplate {
  eng::Object* model = nullptr;  // root with BallSkin: core, face, accessory, trail
  eng::Object* parts = nullptr;  // the shatter template (m_prefParts)
};

// Radius of every ball model and of the ball's collider.
inline constexpr float kBallRadius = 0.2f;

// The meshes of a skin's template, made from its record alone (no scene, no log), so start-up
// can make them on worker threads.
struct BallSkinMeshes {
  eng::MeshData core;
  eng::MeshData halo, face, accessory;  // empty when the skin has none
  std::vector<eng::MeshData> pieces;    // the shatter pieces, cut from the painted core
};
BallSkinMeshes MakeBallSkinMeshes(const BallSkinDesc& desc);

BallSkinTemplate BuildBallSkinTemplate(eng::Scene& scene, const BallSkinDesc& desc, BallSkinMeshes meshes);
// The same, making the meshes on the spot.
BallSkinTemplate BuildBallSkinTemplate(eng::Scene& scene, const BallSkinDesc& desc);

// The skins of a ball_skins.json with their meshes, made on worker threads from the app's start
// until the scene assembly takes them. The file is read, and its problems logged, in the
// constructor on the caller's thread.
class BallSkinPreparation {
 public:
  explicit BallSkinPreparation(const std::string& path, int workers = eng::WorkerBatch::DefaultWorkers());
  struct Skin {
    BallSkinDesc desc;
    BallSkinMeshes meshes;
  };
  // In file order, once the workers are done. Once only: the meshes move out.
  std::vector<Skin> Take();
  // Makes meshes on the caller's thread for about `seconds` when there are no workers (the
  // browser, whose start takes them in slices); true once all are made or being made.
  bool PrepareSome(double seconds) { return !m_batch || m_batch->RunSome(seconds); }

 private:
  std::vector<Skin> m_skins;
  std::unique_ptr<eng::WorkerBatch> m_batch;
};

}  // namespace qp
