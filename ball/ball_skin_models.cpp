/*
 * Turns each skin's JSON record into a scene template in stages that can run apart. SkinFromJson
 * reads a record into a BallSkinDesc, replacing bad values and collecting notes instead of
 * failing. MakeBallSkinMeshes computes the geometry from that record alone, and
 * BuildBallSkinTemplate moves the meshes into scene objects and wires up the BallSkin component.
 * BallSkinPreparation runs the mesh stage through a WorkerBatch and hands records and meshes over
 * together in Take. File order is kept throughout, because the position in the list is the skin
 * number.
 */
#include "ball/ball_skin_models.h"

#include <cmath>
#include <numbers>

#include "ball/ball_meshes.h"
#include "ball/ball_skin.h"
#include "base/content_json.h"
#include "base/hex_color.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/trail_renderer.h"
#include "engine/services/json_value.h"
#include "fx/effect_proc.h"

namespace qp {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kR = kBallRadius;
const eng::Color kWhite = eng::Color::White();
const eng::Color kInk{0.05f, 0.05f, 0.07f, 1};

// A name listed in these tables is only accepted by the reader; the drawing is in the if-chains of
// PatternColor, FaceMesh and AccessoryMesh. A listed pattern without a branch there paints plain
// white, a face gets two eyes and a straight mouth, and an accessory gets an empty mesh.
const char* const kPatterns[] = {"plain",  "stripes", "segments", "dots",  "checker",
                                 "spiral", "half",    "eight",    "cracks"};
const char* const kFaces[] = {"none", "smile", "surprised", "angry", "sleepy", "cyclops", "panda"};
const char* const kAccessories[] = {"none", "glasses", "sunglasses", "tophat",   "cap",    "crown", "horns",
                                    "halo", "ears",    "antenna",    "partyhat", "saturn", "bow",   "headphones"};
const char* const kSurfaces[] = {"lit", "metal", "glow"};

// N is deduced from the table, so a name added to a table is found without changing a count.
template <size_t N>
bool Known(const std::string& v, const char* const (&names)[N]) {
  for (const char* n : names)
    if (v == n) return true;
  return false;
}

// Checks whatever out holds after the read. The defaults in BallSkinDesc are themselves in the
// tables, so an out left untouched passes without a note. The fallback depends on key: "lit" for
// surface, "plain" for pattern, "none" for the other two.
void ReadChoice(const nlohmann::json& j, const char* key, std::string& out, bool (*known)(const std::string&),
                std::vector<std::string>& notes) {
  ReadJsonMember(j, key, out, eng::JsonAsString, notes);
  if (!known(out)) {
    notes.push_back(std::string(key) + " \"" + out + "\" is unknown");
    out = key == std::string("surface") ? "lit" : (key == std::string("pattern") ? "plain" : "none");
  }
}

// A missing key and an unusable value both give nullopt, but only the unusable one leaves a note,
// since leaving the colour out is a valid choice.
std::optional<eng::Color> ReadColor(const nlohmann::json& j, const char* key, std::vector<std::string>& notes) {
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (it->is_string())
    if (auto c = ParseHexColor(it->get<std::string>())) return c;
  notes.push_back(std::string(key) + " is not a colour");
  return std::nullopt;
}

// Returns a record whatever the input is. Dropping a bad one would shift the later skins to other
// numbers.
BallSkinDesc SkinFromJson(const nlohmann::json& j, size_t index, std::vector<std::string>& notes) {
  BallSkinDesc d;
  d.name = "skin" + std::to_string(index);
  if (!j.is_object()) {
    notes.push_back("not an object");
    return d;
  }
  ReadJsonMember(j, "name", d.name, eng::JsonAsString, notes);
  d.color = ReadColor(j, "color", notes);
  d.showColor = ReadColor(j, "showColor", notes);
  ReadChoice(
      j, "pattern", d.pattern, [](const std::string& v) { return Known(v, kPatterns); }, notes);
  if (auto it = j.find("patternColors"); it != j.end()) {
    // Entries that do not parse are skipped without a note. If none is left the default colour
    // stays, so patternColors is never empty; PatternColor relies on that when it indexes the list
    // and takes a remainder by its size.
    std::vector<eng::Color> colors;
    if (it->is_array())
      for (const auto& c : *it)
        if (c.is_string())
          if (auto parsed = ParseHexColor(c.get<std::string>())) colors.push_back(*parsed);
    if (colors.empty())
      notes.push_back("patternColors has no colour");
    else
      d.patternColors = colors;
  }
  ReadJsonMember(j, "patternCount", d.patternCount, eng::JsonAsInt, notes);
  d.patternCount = std::clamp(d.patternCount, 1, 12);
  ReadChoice(
      j, "face", d.face, [](const std::string& v) { return Known(v, kFaces); }, notes);
  ReadChoice(
      j, "accessory", d.accessory, [](const std::string& v) { return Known(v, kAccessories); }, notes);
  if (auto c = ReadColor(j, "accessoryColor", notes)) d.accessoryColor = *c;
  ReadJsonMember(j, "accessoryTinted", d.accessoryTinted, eng::JsonAsBool, notes);
  ReadChoice(
      j, "surface", d.surface, [](const std::string& v) { return Known(v, kSurfaces); }, notes);
  ReadJsonMember(j, "trailTime", d.trailTime, eng::JsonAsFloat, notes);
  ReadJsonMember(j, "trailWidth", d.trailWidth, eng::JsonAsFloat, notes);
  d.trailTime = std::clamp(d.trailTime, 0.05f, 2.0f);
  d.trailWidth = std::clamp(d.trailWidth, 0.02f, 1.0f);
  ReadJsonMember(j, "shatterPieces", d.shatterPieces, eng::JsonAsInt, notes);
  if (d.shatterPieces != 1 && d.shatterPieces != 2 && d.shatterPieces != 8) {
    notes.push_back("shatterPieces must be 1, 2 or 8");
    d.shatterPieces = 8;
  }
  // The key is tested first because the optional must tell "absent" from "false". Once it is set,
  // WobblesOnlyAboutY no longer looks at the face and accessory.
  if (j.contains("justRotateY")) {
    bool v = false;
    ReadJsonMember(j, "justRotateY", v, eng::JsonAsBool, notes);
    d.justRotateY = v;
  }
  return d;
}

// --- painting the sphere ------------------------------------------------------------------

float Latitude(const eng::Vec3& n) { return std::asin(std::clamp(n.y, -1.0f, 1.0f)) / kPi + 0.5f; }  // 0..1
// The front direction (0, 0, 1) gives (pi/2 + pi) / (2 pi) = 0.75; the seam where 1 meets 0 lies
// on the -x side.
float Longitude(const eng::Vec3& n) { return (std::atan2(n.z, n.x) + kPi) / (2 * kPi); }             // 0..1

// Maps a unit normal of the sphere to a vertex colour. White is index 0 in pick and the pattern
// colours follow from 1, wrapping round: with two colours, pick(3) is the first one again.
eng::Color PatternColor(const BallSkinDesc& d, const eng::Vec3& n) {
  const auto& pc = d.patternColors;
  const int count = d.patternCount;
  auto pick = [&](int k) { return k == 0 ? kWhite : pc[size_t(k - 1) % pc.size()]; };
  // A patternCount of 3 cuts the latitude into seven bands. The equator gives floor(0.5 * 7) = 3,
  // which is odd and so takes the first pattern colour, with white bands 2 and 4 on either side.
  if (d.pattern == "stripes") return pick(int(std::floor(Latitude(n) * float(2 * count + 1))) % 2);
  if (d.pattern == "segments") {
    // The sectors cycle through white and all the pattern colours: a count of 3 makes six sectors,
    // alternating with one colour and running white, first, second, twice over, with two.
    const int sectors = 2 * count;
    return pick(int(std::floor(Longitude(n) * float(sectors))) % int(pc.size() + 1));
  }
  if (d.pattern == "checker") {
    const int a = int(std::floor(Latitude(n) * float(count * 2)));
    // There are 4 * count columns, an even number, so the colours still alternate across the
    // longitude seam. A count of 3 gives 6 rows of 12 cells.
    const int b = int(std::floor(Longitude(n) * float(count * 4)));
    return pick((a + b) % 2);
  }
  // Adding latitude to the longitude slants the borders: from pole to pole they shift by three
  // whole bands.
  if (d.pattern == "spiral") return pick(int(std::floor(Longitude(n) * float(count) + Latitude(n) * 3.0f)) % 2);
  if (d.pattern == "half") return pick(n.y > 0.05f ? 0 : 1);
  if (d.pattern == "dots") {
    // The twelve corners of an icosahedron spread the dots evenly.
    const float g = (1 + std::sqrt(5.0f)) / 2;
    const eng::Vec3 corners[] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                                 {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    // A dot product above 0.93 means within about 21.6 degrees of a corner. Neighbouring corners
    // are about 63 degrees apart, so the dots cannot touch.
    for (const eng::Vec3& c : corners)
      if (glm::dot(n, glm::normalize(c)) > 0.93f) return pick(1);
    return kWhite;
  }
  if (d.pattern == "eight") {
    // A white disc facing the camera with a dark mark in it, on a dark ball.
    if (n.z > 0.985f) return pc[0];
    // This disc reaches about 35 degrees from the front and the mark about 10. The mark must be
    // tested first, because its normals pass this test too.
    if (n.z > 0.82f) return kWhite;
    return pc.size() > 1 ? pc[1] : kInk;
  }
  if (d.pattern == "cracks") {
    // The product is near zero wherever any one of the three sines is, which leaves thin crossing
    // lines. Raising the 0.06 threshold below widens them.
    const float v = std::sin(n.x * 11) * std::sin(n.y * 13 + 1) * std::sin(n.z * 9 + 2);
    return std::fabs(v) < 0.06f ? pick(1) : kWhite;
  }
  return kWhite;
}

// A chrome look from a fixed environment: bright sky above a sharp horizon, dark ground below.
eng::Color MetalShade(const eng::Vec3& n) {
  // The sky runs from 0.78 at y = 0.12 up to 1.0 at y = 0.52, the band down to -0.02 is a flat
  // 0.3, and below it the shade climbs from about 0.55 to 0.8.
  const float y = n.y;
  float v;
  if (y > 0.12f)
    v = 0.78f + 0.22f * std::min(1.0f, (y - 0.12f) * 2.5f);
  else if (y > -0.02f)
    v = 0.3f;
  else
    v = 0.55f + 0.25f * std::min(1.0f, -y * 1.8f);
  return {v, v, v, 1};
}

eng::MeshData CoreMesh(const BallSkinDesc& d) {
  // Patterns are painted per vertex: a finer sphere keeps their edges sharp in the shop.
  eng::MeshData m = d.pattern == "plain" ? eng::MakeSphere(kR, 24, 48) : eng::MakeSphere(kR, 48, 96);
  PaintByNormal(m, [&](const eng::Vec3& n) {
    eng::Color c = PatternColor(d, n);
    // The chrome is baked in as a multiplier on the pattern: a normal pointing straight up keeps
    // its colour, one at y = 0 drops to 0.3 of it. Being stored in the vertices, the shading turns
    // with the ball.
    if (d.surface == "metal") {
      const eng::Color s = MetalShade(n);
      c = eng::Color(c.r * s.r, c.g * s.g, c.b * s.b, 1);
    }
    return c;
  });
  return m;
}

// --- faces and accessories (front = +z, towards the camera) -------------------------------

const eng::MeshData& Sphere() {
  // Built at the first call and shared afterwards. Worker threads may get here together; the
  // language guarantees that a function-local static is initialised only once, and after that it
  // is only read.
  static const eng::MeshData s = eng::MakeSphere(1.0f, 8, 16);
  return s;
}
const eng::MeshData& Cylinder() {
  static const eng::MeshData c = eng::MakeCylinder(1.0f, 1.0f, 20);
  return c;
}

// The shared sphere has radius 1, so size gives the half-axes of the blob, not its full width.
void Blob(eng::MeshData& m, const eng::Vec3& at, const eng::Vec3& size, const eng::Color& c,
          const eng::Vec3& euler = eng::Vec3(0)) {
  AppendMesh(m, Sphere(), Placement(at, euler, size), c);
}
void Rod(eng::MeshData& m, const eng::Vec3& at, float radius, float length, const eng::Color& c,
         const eng::Vec3& euler = eng::Vec3(0)) {
  AppendMesh(m, Cylinder(), Placement(at, euler, eng::Vec3(radius, length, radius)), c);
}
// The box is made at its final size, so Placement gets no scale here, unlike in Blob and Rod.
void Bar(eng::MeshData& m, const eng::Vec3& at, const eng::Vec3& size, const eng::Color& c,
         const eng::Vec3& euler = eng::Vec3(0)) {
  AppendMesh(m, MakeBox(size), Placement(at, euler), c);
}
// On the surface of the ball at the given angles (degrees right and up from the front).
eng::Vec3 OnBall(float right, float up, float lift = 0) {
  // OnBall(0, 0) is (0, 0, 0.2) and OnBall(90, 0) is (0.2, 0, 0). A negative lift sinks the point
  // into the ball, which leaves only the cap of a blob showing.
  const float a = glm::radians(right), b = glm::radians(up);
  return eng::Vec3(std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b)) * (kR + lift);
}

// Cyclops and panda are complete in themselves and return early. The other faces share the pair of
// eyes and then choose a mouth; sleepy and angry take the straight one at the end.
eng::MeshData FaceMesh(const std::string& face) {
  eng::MeshData m;
  const eng::Vec3 eye(0.028f);
  if (face == "cyclops") {
    // The white is centred at radius 0.17 and reaches about 0.22; the pupil is centred at 0.212
    // and reaches about 0.232, so it stays visible in front of the white.
    Blob(m, OnBall(0, 12, -0.03f), eng::Vec3(0.075f, 0.075f, 0.05f), kWhite);
    Blob(m, OnBall(0, 12, 0.012f), eng::Vec3(0.035f, 0.035f, 0.02f), kInk);
    Bar(m, OnBall(0, -30, 0.0f), eng::Vec3(0.09f, 0.012f, 0.02f), kInk, eng::Vec3(30, 0, 0));
    return m;
  }
  if (face == "panda") {
    for (float s : {-1.0f, 1.0f}) {
      Blob(m, OnBall(22 * s, 12, -0.015f), eng::Vec3(0.05f, 0.06f, 0.03f), kInk, eng::Vec3(-10, 22 * s, 25 * s));
      Blob(m, OnBall(22 * s, 14, 0.008f), eng::Vec3(0.018f), kWhite);
    }
    Blob(m, OnBall(0, -8, 0.0f), eng::Vec3(0.028f, 0.02f, 0.02f), kInk);
    return m;
  }
  const bool sleepy = face == "sleepy";
  for (float s : {-1.0f, 1.0f}) {
    if (sleepy)
      Bar(m, OnBall(20 * s, 14), eng::Vec3(0.05f, 0.01f, 0.02f), kInk, eng::Vec3(-14, 20 * s, 0));
    else
      Blob(m, OnBall(20 * s, 14), eye, kInk);
    if (face == "angry")
      Bar(m, OnBall(20 * s, 30), eng::Vec3(0.06f, 0.012f, 0.02f), kInk, eng::Vec3(-30, 20 * s, -22 * s));
  }
  if (face == "smile") {
    // Seven dots from -36 to 36 degrees. The middle one sits 22 degrees below the front and the
    // outer ones at -22 + 0.18 * 36, about -15.5, which turns the corners up.
    for (int i = 0; i <= 6; ++i) {
      const float a = -36 + 12 * float(i);
      Blob(m, OnBall(a, -22 + 0.18f * std::fabs(a)), eng::Vec3(0.014f), kInk);
    }
  } else if (face == "surprised") {
    AppendMesh(m, MakeTorus(0.028f, 0.008f, 20, 6), Placement(OnBall(0, -24), eng::Vec3(90 - 24, 0, 0)), kInk);
  } else {
    Bar(m, OnBall(0, -24), eng::Vec3(0.07f, 0.012f, 0.02f), kInk, eng::Vec3(-24, 0, 0));
  }
  return m;
}

eng::MeshData AccessoryMesh(const std::string& a, const eng::Color& c) {
  eng::MeshData m;
  // A tinted accessory is built with c white, so its dark parts become 0.55 grey and keep their
  // contrast with the rest.
  const eng::Color dark{c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, 1};
  if (a == "glasses" || a == "sunglasses") {
    for (float s : {-1.0f, 1.0f}) {
      const eng::Vec3 at = OnBall(21 * s, 12, 0.012f);
      if (a == "glasses")
        AppendMesh(m, MakeTorus(0.042f, 0.008f, 24, 6), Placement(at, eng::Vec3(90, 21 * s, 0)), c);
      else
        Rod(m, at, 0.048f, 0.012f, c, eng::Vec3(90 - 12, 21 * s, 0));
      Bar(m, OnBall(55 * s, 14, 0.006f), eng::Vec3(0.012f, 0.01f, 0.12f), c, eng::Vec3(0, 55 * s, 0));
    }
    Bar(m, OnBall(0, 14, 0.016f), eng::Vec3(0.04f, 0.01f, 0.012f), c);
  } else if (a == "tophat") {
    Rod(m, {0, 0.17f, 0}, 0.2f, 0.016f, c, eng::Vec3(-8, 0, 0));
    Rod(m, {0, 0.27f, -0.012f}, 0.12f, 0.19f, c, eng::Vec3(-8, 0, 0));
    Rod(m, {0, 0.2f, -0.004f}, 0.123f, 0.035f, eng::Color(0.85f, 0.15f, 0.2f, 1), eng::Vec3(-8, 0, 0));
  } else if (a == "cap") {
    Blob(m, {0, 0.08f, 0}, eng::Vec3(0.212f, 0.15f, 0.212f), c);
    Rod(m, {0, 0.105f, 0.2f}, 0.11f, 0.012f, dark, eng::Vec3(-6, 0, 0));
    Blob(m, {0, 0.235f, 0}, eng::Vec3(0.022f), dark);
  } else if (a == "crown") {
    AppendMesh(m, MakeTorus(0.13f, 0.02f, 28, 6), Placement({0, 0.17f, 0}), c);
    // The cones stand on the ring's own circle of radius 0.13, 60 degrees apart: i = 0 is at +x
    // and i = 1 at about (0.065, 0.17, 0.113).
    for (int i = 0; i < 6; ++i) {
      const float ang = glm::radians(60.0f * float(i));
      const eng::Vec3 at(std::cos(ang) * 0.13f, 0.17f, std::sin(ang) * 0.13f);
      AppendMesh(m, MakeCone(0.035f, 0.09f, 10), Placement(at), c);
      Blob(m, at + eng::Vec3(0, 0.1f, 0), eng::Vec3(0.014f), eng::Color(0.9f, 0.1f, 0.2f, 1));
    }
  } else if (a == "horns") {
    for (float s : {-1.0f, 1.0f})
      AppendMesh(m, MakeCone(0.045f, 0.13f, 12), Placement({0.1f * s, 0.14f, 0.03f}, {0, 0, -28 * s}), c);
  } else if (a == "halo") {
    AppendMesh(m, MakeTorus(0.13f, 0.018f, 32, 8), Placement({0, 0.31f, 0}, {12, 0, 0}), c);
  } else if (a == "ears") {
    for (float s : {-1.0f, 1.0f}) Blob(m, {0.13f * s, 0.15f, -0.01f}, eng::Vec3(0.065f, 0.065f, 0.035f), c);
  } else if (a == "antenna") {
    for (float s : {-1.0f, 1.0f}) {
      Rod(m, {0.05f * s, 0.25f, 0}, 0.008f, 0.14f, dark, {0, 0, -18 * s});
      Blob(m, {0.075f * s, 0.32f, 0}, eng::Vec3(0.026f), c);
    }
  } else if (a == "partyhat") {
    AppendMesh(m, MakeCone(0.1f, 0.24f, 20), Placement({0.02f, 0.15f, 0}, {0, 0, -12}), c);
    Blob(m, {-0.03f, 0.39f, 0}, eng::Vec3(0.03f), kWhite);
    for (int i = 0; i < 3; ++i)
      Rod(m, {0.02f - 0.009f * float(i), 0.18f + 0.06f * float(i), 0}, 0.086f - 0.026f * float(i), 0.016f, kWhite,
          {0, 0, -12});
  } else if (a == "saturn") {
    // Both rings need the same tilt to stay in one plane. The inner ends at 0.322 and the outer
    // starts at 0.348, leaving a narrow gap; the 0.25 scale flattens their tubes.
    AppendMesh(m, MakeTorus(0.3f, 0.022f, 40, 6), Placement({0, 0, 0}, {18, 0, 16}, {1, 0.25f, 1}), c);
    AppendMesh(m, MakeTorus(0.36f, 0.012f, 40, 6), Placement({0, 0, 0}, {18, 0, 16}, {1, 0.25f, 1}), dark);
  } else if (a == "bow") {
    for (float s : {-1.0f, 1.0f}) Blob(m, {0.06f * s, 0.2f, 0.04f}, eng::Vec3(0.06f, 0.035f, 0.02f), c, {0, 0, 18 * s});
    Blob(m, {0, 0.2f, 0.045f}, eng::Vec3(0.022f), dark);
  } else if (a == "headphones") {
    AppendMesh(m, MakeTorus(0.215f, 0.014f, 32, 6), Placement({0, 0, 0}, {0, 0, 90}, {1, 1, 0.9f}), c);
    for (float s : {-1.0f, 1.0f}) Rod(m, {0.215f * s, 0, 0}, 0.06f, 0.05f, dark, {0, 0, 90});
  }
  return m;
}

// --- the template ---------------------------------------------------------------------------

eng::MaterialPtr CoreMaterial(const BallSkinDesc& d) {
  // Only glow changes the shader. Metal stays Lit because its chrome is already in the vertex
  // colours of CoreMesh.
  auto mat =
      eng::Material::Create(d.surface == "glow" ? eng::ShaderKind::Unlit : eng::ShaderKind::Lit, "ball_" + d.name);
  mat->SetColor(d.ModelColor());
  return mat;
}

eng::Object* AddRenderer(eng::Scene& scene, eng::Object* parent, const char* name, eng::MeshData mesh,
                         eng::MaterialPtr mat) {
  eng::Object* o = scene.CreateObject(name, parent);
  o->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(mesh)), std::move(mat));
  return o;
}

eng::Object* BuildParts(eng::Scene& scene, const BallSkinDesc& d, std::vector<eng::MeshData> pieces,
                        const eng::MaterialPtr& coreMat) {
  eng::Object* parts = scene.CreateTemplate("ball_" + d.name + "_parts");
  // A clone, because double-sided drawing is wanted for the pieces only and the core keeps using
  // coreMat. All pieces of a skin share this one clone.
  auto mat = coreMat->Clone();
  mat->SetDoubleSided(true);  // the pieces are open shells
  int k = 0;
  for (eng::MeshData& piece : pieces) {
    eng::Object* p = AddRenderer(scene, parts, ("piece" + std::to_string(k++)).c_str(), std::move(piece), mat);
    auto* rb = p->AddComponent<eng::RigidBody>();
    rb->SetMass(0.1f);
    p->AddComponent<EffectProc>();
  }
  return parts;
}

}  // namespace

std::vector<BallSkinDesc> BallSkinsFromJson(const nlohmann::json& doc, std::vector<std::string>& problems) {
  std::vector<BallSkinDesc> out;
  // On a document that is not an object, find returns end(), so a bare array or number ends in the
  // same note as a missing list.
  auto it = doc.find("skins");
  if (it == doc.end() || !it->is_array()) {
    problems.push_back("no \"skins\" list");
    return out;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    std::vector<std::string> notes;
    out.push_back(SkinFromJson((*it)[i], i, notes));
    if (!notes.empty()) problems.push_back("skin " + std::to_string(i) + ": " + JoinNotes(notes));
  }
  return out;
}

std::vector<BallSkinDesc> LoadBallSkins(const std::string& path) {
  std::vector<BallSkinDesc> skins;
  if (auto doc = LoadContentJson(path)) {
    std::vector<std::string> problems;
    skins = BallSkinsFromJson(*doc, problems);
    for (const std::string& p : problems) eng::LogWarning("content", path + ": " + p);
  }
  // An unreadable document, a missing list and an empty list all end here, so the caller gets at
  // least one skin.
  if (skins.empty()) {
    eng::LogWarning("content", "no ball skins in " + path + "; using one plain ball");
    BallSkinDesc plain;
    plain.name = "plain";
    skins.push_back(plain);
  }
  return skins;
}

// Touches nothing but its argument and the shared shapes, which is what lets BallSkinPreparation
// run it for several skins at once. Keep scene and log calls out of it.
BallSkinMeshes MakeBallSkinMeshes(const BallSkinDesc& d) {
  BallSkinMeshes m;
  m.core = CoreMesh(d);
  if (d.surface == "glow") m.halo = eng::MakeSphere(kR * 1.35f, 12, 24);
  if (d.face != "none") m.face = FaceMesh(d.face);
  // Tinted accessories take the level colour on white; the others keep their vertex colours.
  if (d.accessory != "none") m.accessory = AccessoryMesh(d.accessory, d.accessoryTinted ? kWhite : d.accessoryColor);
  // Has to follow the painting of the core, since the pieces are cut from m.core.
  m.pieces = SplitIntoPieces(m.core, d.shatterPieces);
  return m;
}

BallSkinTemplate BuildBallSkinTemplate(eng::Scene& scene, const BallSkinDesc& d) {
  return BuildBallSkinTemplate(scene, d, MakeBallSkinMeshes(d));
}

// The meshes must come from the same d: the tests for glow, face and accessory below repeat those
// in MakeBallSkinMeshes, and a mismatch would give an object an empty mesh or drop a made one.
BallSkinTemplate BuildBallSkinTemplate(eng::Scene& scene, const BallSkinDesc& d, BallSkinMeshes meshes) {
  BallSkinTemplate t;
  t.model = scene.CreateTemplate("ball_" + d.name);
  auto* skin = t.model->AddComponent<BallSkin>();
  skin->m_hasCustomColor = d.color.has_value();
  skin->m_color = d.ModelColor();
  skin->m_colorToGlasses = d.accessoryTinted;
  skin->m_justRotateY = d.WobblesOnlyAboutY();

  const eng::MaterialPtr coreMat = CoreMaterial(d);
  // Halo, face and accessory hang below the core and so follow its movement, while the trail hangs
  // from the root beside it.
  eng::Object* core = AddRenderer(scene, t.model, "core", std::move(meshes.core), coreMat);
  core->AddComponent<EffectProc>();
  skin->m_objCore = core;

  if (d.surface == "glow") {
    auto halo = eng::Material::Create(eng::ShaderKind::Unlit, "ball_halo");
    halo->SetBlend(eng::BlendMode::Additive);
    // Only the model's own colour is used here; a glowing model that takes the level's colour gets
    // a white halo, even when it has a showColor.
    const eng::Color c = d.color.value_or(kWhite);
    halo->SetColor(eng::Color(c.r, c.g, c.b, 0.35f));
    // The halo is a shell of radius 0.27 around the 0.2 ball. If it wrote depth, it could hide
    // whatever is drawn after it inside or behind.
    halo->SetDepthWrite(false);
    AddRenderer(scene, core, "halo", std::move(meshes.halo), halo);
  }
  if (d.face != "none") {
    auto faceMat = eng::Material::Create(eng::ShaderKind::Lit, "ball_face");
    AddRenderer(scene, core, "face", std::move(meshes.face), faceMat);
  }
  if (d.accessory != "none") {
    auto accMat = eng::Material::Create(eng::ShaderKind::Lit, "ball_accessory");
    skin->m_glasses = AddRenderer(scene, core, "accessory", std::move(meshes.accessory), accMat);
  }

  eng::Object* trailObj = scene.CreateObject("trail", t.model);
  auto* trail = trailObj->AddComponent<eng::TrailRenderer>();
  trail->SetTime(d.trailTime);
  trail->SetWidth(d.trailWidth, 0);
  // The tail end has alpha 0, so the trail fades out as it narrows.
  trail->SetColors(skin->m_color, eng::Color(1, 1, 1, 0));
  auto trailMat = eng::Material::Create(eng::ShaderKind::Unlit, "ball_trail");
  trailMat->SetBlend(eng::BlendMode::Alpha);
  trailMat->SetDepthWrite(false);
  trail->SetMaterial(trailMat);
  skin->m_trail = trailObj;

  t.parts = BuildParts(scene, d, std::move(meshes.pieces), coreMat);
  skin->m_prefParts = t.parts;
  return t;
}

BallSkinPreparation::BallSkinPreparation(const std::string& path, int workers) {
  // The list is filled completely before the batch exists: the jobs refer to elements of m_skins,
  // and growing the vector would move them.
  for (BallSkinDesc& d : LoadBallSkins(path)) m_skins.push_back({std::move(d), {}});
  // Each job writes only the meshes of its own element, so no lock is needed. The jobs hold this,
  // so the object must stay in place until Take has waited for them.
  m_batch = std::make_unique<eng::WorkerBatch>(
      m_skins.size(), [this](size_t i) { m_skins[i].meshes = MakeBallSkinMeshes(m_skins[i].desc); }, workers);
}

std::vector<BallSkinPreparation::Skin> BallSkinPreparation::Take() {
  ENG_ASSERT(m_batch, "take the prepared ball skins once");
  // Waiting comes first, as a job could otherwise still be writing into the vector being moved
  // out. The reset then makes a second Take hit the assertion and PrepareSome answer true.
  m_batch->Wait();
  m_batch.reset();
  return std::move(m_skins);
}

}  // namespace qp
