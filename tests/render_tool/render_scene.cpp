// Render test scene: a lit ring of ten parts (one a dark wall) around a pole, with the rings
// below it, a gradient background, an ink dot, a puff of particles and a HUD strip, drawn
// through the real GL device in an SDL window; writes a screenshot after N frames.
// The UI part (AddTextSamples) draws a canvas with one line of text in each script the game
// ships (Latin to Korean), a few widgets, and a 3D counter label on the tower.
//
//   xvfb-run -s "-screen 0 1080x1920x24" build/h-render/tests/render_scene --screenshot /tmp/ring.png
//
// Options: --screenshot FILE.png, --frames N (default 5), --size WxH (default 1080x1920),
// --quality low|medium|high (default high).
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/main_loop.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_mesh_3d.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_sprites.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"

namespace {

struct Options {
  std::string screenshot;
  int frames = 5;
  int width = 1080;
  int height = 1920;
  int quality = eng::RenderQuality::High;
};

// Overwrites only the fields whose options appear, so the rest keep their defaults and a repeated
// option takes its last value. A known option in last place has no value, fails its hasValue test
// and ends in the final else, just like an unknown word. On false, o may already be partly
// changed, and main prints the usage and stops.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else if (a == "--frames" && hasValue) {
      // atoi gives 0 for text that is not a number, so the clamp turns "abc", 0 or -3 into 1. The
      // frame loop in main counts on at least one pass, because the screenshot is taken in the
      // last one.
      o.frames = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--size" && hasValue) {
      // Both numbers must parse and be positive: "720x1280" passes, while "720" yields one value
      // and "0x1280" a zero width, and both are refused.
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) return false;
    } else if (a == "--quality" && hasValue) {
      const std::string q = argv[++i];
      // Any word other than low and medium selects 2, not only high.
      o.quality = q == "low" ? 0 : q == "medium" ? 1 : 2;
    } else {
      return false;
    }
  }
  return true;
}

// Ten parts of 36° with a 2° gap, the mesh shared by every part of every ring.
void BuildTower(eng::Scene& scene, const eng::MeshPtr& part, const eng::MeshPtr& pole) {
  const eng::Color kPlain[] = {
      {1.0f, 0.42f, 0.55f}, {1.0f, 0.6f, 0.35f}, {1.0f, 0.78f, 0.3f}, {0.55f, 0.85f, 0.45f}, {0.35f, 0.75f, 0.95f}};
  auto wall = eng::Material::Create(eng::ShaderKind::Lit, "wall");
  wall->SetColor(eng::Color(0.16f, 0.16f, 0.22f));
  auto poleMat = eng::Material::Create(eng::ShaderKind::Lit, "pole");
  poleMat->SetColor(eng::Color(0.97f, 0.95f, 0.92f));
  eng::Object* tower = scene.CreateObject("tower");
  tower->AddComponent<eng::MeshRenderer>(pole, poleMat);
  // Only y is stretched, so the pole keeps its radius. The rings below are created without this
  // object as parent, which keeps the factor of 14 away from them.
  tower->GetTransform().SetLocalScale({1, 14, 1});
  tower->GetTransform().SetPosition({0, -5.5f, 0});
  for (int ring = 0; ring < 5; ++ring) {
    // One material per ring, shared by its plain parts; the wall material is shared by all the
    // rings.
    auto plain = eng::Material::Create(eng::ShaderKind::Lit, "ring");
    plain->SetColor(kPlain[ring % 5]);
    eng::Object* r = scene.CreateObject("ring" + std::to_string(ring));
    // The rings go down from y = 0 in steps of 1.4, the last at -5.6, and each is turned 23
    // degrees further than the one above, so the gaps and walls do not line up.
    r->GetTransform().SetPosition({0, -1.4f * float(ring), 0});
    r->GetTransform().SetLocalEulerAngles({0, 23.0f * float(ring), 0});
    for (int k = 0; k < 10; ++k) {
      eng::Object* p = scene.CreateObject("part" + std::to_string(k), r);
      // The angle is relative to the ring, since the part is its child: part 2 of ring 1 ends up
      // at 23 + 72 = 95 degrees.
      p->GetTransform().SetLocalEulerAngles({0, 36.0f * float(k), 0});
      // Part 7 is a wall in every ring, and rings 1 and 3 get a second one at part 2. Ring 0
      // therefore has a single wall, and its part 9, where the ink goes, is plain.
      const bool isWall = k == 7 || (ring % 2 == 1 && k == 2);
      p->AddComponent<eng::MeshRenderer>(part, isWall ? wall : plain);
    }
  }
}

// Needs BuildTower to have run: it looks up "ring0" by name and takes the child at index 9 without
// checking either. The decal mesh is cut from that part's renderer and then drawn as a separate
// object with a blended material.
void AddInkDot(eng::Scene& scene) {
  eng::Object* target = scene.Find("ring0")->Children()[9];
  auto* renderer = target->GetComponent<eng::MeshRenderer>();
  // The point is in the part's own space: y = 0.175 is half the thickness of 0.35, which is the
  // top face, and its distance of about 2.0 from the axis lies between the radii 0.75 and 2.6. It
  // is turned into world space for Project.
  const eng::Vec3 hit = target->GetTransform().TransformPoint({2.0f, 0.175f, 0.15f});
  eng::MeshData dot = eng::Decal::Project(*renderer, hit, {0, 1, 0}, 0.7f, 0.6f);
  auto ink = eng::Material::Create(eng::ShaderKind::Unlit, "ink");
  ink->SetBlend(eng::BlendMode::Alpha);
  ink->SetColor(eng::Color(0.25f, 0.35f, 1.0f, 0.9f));
  ink->SetTexture("_MainTex", [] {
    // A round splat with a soft edge.
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Maps pixel centres to -1..1: with n = 64, x = 0 gives about -0.984 and x = 63 about
        // 0.984, so the splat is symmetric about the centre.
        const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Opaque up to d = 0.85, clear from 0.95, and about half at 0.90. The outermost pixels
        // have d of at least 0.984, so the texture's border is fully clear and leaves no hard
        // edge.
        const float a = eng::Clamp01((0.95f - d) / 0.1f);
        uint8_t* p = &px[size_t(y * n + x) * 4];
        // Colour is white even where alpha is 0, so filtering across the soft edge does not pull
        // in a dark fringe.
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * 255);
      }
    // The pixel buffer belongs to this lambda and is freed on return, so the pointer holds only
    // during the call.
    return eng::Texture::Create(n, n, px.data());
  }());
  // The object keeps its default transform, so the decal's vertices are used where Project placed
  // them.
  scene.CreateObject("ink")->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(dot)), ink);
}

// A one-off burst instead of a running emitter: with looping off and a rate of 0, the particles
// come from the Emit call alone.
void AddPuff(eng::Scene& scene) {
  eng::Object* o = scene.CreateObject("puff");
  o->GetTransform().SetPosition({-0.2f, 0.5f, -1.9f});
  auto* ps = o->AddComponent<eng::ParticleSystem>();
  ps->Settings().looping = false;
  ps->Settings().rateOverTime = 0;
  ps->Settings().lifetime = {0.8f, 1.2f};
  ps->Settings().speed = {0.4f, 1.0f};
  ps->Settings().size = {0.12f, 0.25f};
  ps->Settings().startColorA = eng::Color(1, 1, 1, 0.9f);
  ps->Settings().startColorB = eng::Color(0.7f, 0.85f, 1, 0.9f);
  // Seeded before Emit so that the random lifetimes, speeds and sizes repeat from run to run and
  // screenshots can be compared.
  ps->SetSeed(7);
  ps->Emit(24);
  // Moves the burst on before the first frame so that it has spread: at speeds of 0.4 to 1.0 a
  // particle covers about 0.06 to 0.15 units. The shortest lifetime is 0.8 s, so none has expired
  // yet.
  ps->Simulate(0.15f);
}

// Takes the drawable width in pixels; the horizontal edges scale with it while the strip stays
// between y = 90 and 130. At 1080 the track runs from 216 to 864 and the fill ends at 594. The
// track is submitted first so that the fill lies over it.
void SubmitHud(int width) {
  const float w = float(width);
  eng::Overlay::SubmitQuad(nullptr, {w * 0.2f, 90}, {w * 0.8f, 130}, {0, 0}, {1, 1}, eng::Color(1, 1, 1, 0.45f));
  eng::Overlay::SubmitQuad(nullptr, {w * 0.2f, 90}, {w * 0.55f, 130}, {0, 0}, {1, 1}, eng::Color(1, 0.42f, 0.55f, 1));
}

// UI: a panel with one line per script, a progress bar, a radial bar and a 3D counter label.
eng::RectTransform* UiRect(eng::Scene& scene, eng::Object* parent, const char* name, eng::Vec2 anchorMin,
                           eng::Vec2 anchorMax, eng::Vec2 pos, eng::Vec2 size) {
  // The anchors are fractions of the parent's rectangle. Where they differ on an axis, the size is
  // added to the span between them, so 0 fills that span and a negative value leaves a margin.
  eng::Object* o = scene.CreateObject(name, parent);
  auto* rt = o->AddComponent<eng::RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return rt;
}

void AddTextSamples(eng::Scene& scene) {
  eng::Object* canvas = scene.CreateObject("canvas");
  canvas->AddComponent<eng::Canvas>();
  // Stretched across the canvas with 80 units taken off the width; the height is a plain 1180,
  // because both y anchors are 0.5.
  eng::Object* panel = UiRect(scene, canvas, "panel", {0, 0.5f}, {1, 0.5f}, {0, 80}, {-80, 1180})->GetObject();
  auto* bg = panel->AddComponent<eng::UIImage>();
  bg->SetColor(eng::Color(0.08f, 0.1f, 0.2f, 0.72f));
  bg->SetCornerRadius(48);
  const char* lines[] = {
      "Latin: Play again — 123", "Кириллица: Играть снова", "Ελληνικά: Παίξε ξανά", "العربية: العب مرة أخرى",
      "עברית: שחק שוב",          "हिन्दी: फिर से खेलें",         "ไทย: เล่นอีกครั้ง",        "中文: 再玩一次",
      "日本語: もう一度プレイ",  "한국어: 다시 플레이",
  };
  // The count must match the entries in lines. Rows are 100 high at a pitch of 104, and the last
  // sits at -70 - 936 = -1006, still inside the panel's 1180.
  for (int i = 0; i < 10; ++i) {
    auto* rt = UiRect(scene, panel, "line", {0, 1}, {1, 1}, {0, -70.0f - 104.0f * i}, {-60, 100});
    auto* t = rt->GetObject()->AddComponent<eng::UIText>(lines[i], 64.0f);
    t->SetColor(eng::Color(1, 1, 1, 1));
    // Only the first line is outlined, so the picture holds both outlined and plain text.
    if (i == 0) t->SetOutline(eng::Color(0.9f, 0.2f, 0.4f, 1), 3);
  }
  // Progress bar (horizontal fill) and a fire bar (radial fill) below the text.
  auto* track = UiRect(scene, canvas, "track", {0.5f, 0}, {0.5f, 0}, {-120, 260}, {560, 48});
  auto* trackImg = track->GetObject()->AddComponent<eng::UIImage>();
  trackImg->SetColor(eng::Color(1, 1, 1, 0.5f));
  // Half of the height of 48, which makes the ends of the track full half circles.
  trackImg->SetCornerRadius(24);
  // A child of the track with full anchors and no size delta, so it covers the track exactly. The
  // fill amount below, not the rectangle, sets the visible length: 0.65 of 560 is 364.
  auto* bar = UiRect(scene, track->GetObject(), "bar", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* barImg = bar->GetObject()->AddComponent<eng::UIImage>();
  barImg->SetColor(eng::Color(1, 0.42f, 0.55f, 1));
  barImg->SetCornerRadius(24);
  barImg->SetFillMethod(eng::UIFillMethod::Horizontal);
  barImg->SetFillAmount(0.65f);
  auto* ring = UiRect(scene, canvas, "fire", {0.5f, 0}, {0.5f, 0}, {300, 260}, {160, 160});
  auto* ringImg = ring->GetObject()->AddComponent<eng::UIImage>();
  ringImg->SetTexture(eng::UISprites::Ring(0.3f));
  ringImg->SetColor(eng::Color(1, 0.3f, 0.1f, 0.9f));
  ringImg->SetFillMethod(eng::UIFillMethod::Radial360);
  // 0.7 of a full turn, an arc of 252 degrees.
  ringImg->SetFillAmount(0.7f);

  eng::Object* counter = scene.CreateObject("counter");
  // Placed in world space and not under the canvas. The camera looks from negative z, so z = -2.8
  // puts the label just in front of the rings' outer radius of 2.6.
  counter->GetTransform().SetPosition({0, 1.2f, -2.8f});
  auto* label = counter->AddComponent<eng::TextMesh3D>("12 / 10", 0.8f);
  label->SetColor(eng::Color(1, 1, 1, 1));
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: render_scene [--screenshot FILE.png] [--frames N] [--size WxH] [--quality low|medium|high]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "render_scene: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  // The context attributes have to be set before SDL_CreateWindow, since the window's pixel format
  // is chosen from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("render_scene", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, opt.width,
                                        opt.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  // A failed window leaves the context null as well, so the single check below covers both
  // failures.
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "render_scene: no GL 3.3 core context: %s\n", SDL_GetError());
    return 1;
  }
  int code = 0;
  {
    // This block ends before the context is deleted, so the device, the renderer and the scene's
    // meshes and textures are destroyed while their GL context still exists. The exit code is
    // declared outside to outlive it.
    eng::Scene scene;
    eng::MainLoop loop(scene);
    eng::GlDevice device;
    if (!device.Ok()) return 1;
    eng::RenderSystem renderer(device);
    // The UI draws into the overlay before the renderer draws it.
    eng::UISystem ui;  // the built-in font chain (the same as content/fonts.json)
    loop.AddSystem(&ui);
    loop.AddSystem(&renderer);
    eng::RenderQuality::Set(opt.quality);

    eng::Object* cam = scene.CreateObject("camera");
    cam->GetTransform().SetPosition({0, 4.2f, -9.0f});
    // The direction leads from (0, 4.2, -9) to (0, -0.4, 0), a point on the pole just below the
    // top ring.
    cam->GetTransform().SetRotation(eng::LookRotation({0, -4.6f, 9.0f}));
    cam->AddComponent<eng::Camera>()->SetFieldOfView(55);
    eng::Object* sun = scene.CreateObject("sun");
    // The light travels down and towards positive z, the way the camera looks, so the faces turned
    // to the viewer are lit.
    sun->GetTransform().SetRotation(eng::LookRotation({0.35f, -1.0f, 0.55f}));
    sun->AddComponent<eng::DirectionalLight>();
    auto* bg = scene.CreateObject("background")->AddComponent<eng::Background>();
    bg->GetMaterial()->SetColor("_Color0", eng::Color(0.55f, 0.78f, 1.0f));
    bg->GetMaterial()->SetColor("_Color1", eng::Color(0.98f, 0.8f, 0.88f));

    // Each part spans -17 to 17 degrees around its own angle: part 0 ends at 17 and part 1 starts
    // at 36 - 17 = 19, which is the gap. The inner radius of 0.75 clears the pole's 0.7.
    auto part = eng::Mesh::Create(eng::MakeAnnularSector(0.75f, 2.6f, 0.35f, -17, 34, 8));
    auto pole = eng::Mesh::Create(eng::MakeCylinder(0.7f, 1.0f, 40));
    BuildTower(scene, part, pole);
    AddInkDot(scene);
    AddPuff(scene);
    AddTextSamples(scene);

    for (int f = 0; f < opt.frames; ++f) {
      SDL_Event e;
      // Events are drained and dropped, which keeps the window responsive; the run ends by frame
      // count alone.
      while (SDL_PollEvent(&e)) {
      }
      int dw = 0, dh = 0;
      // With high-DPI allowed, the drawable can have more pixels than the window's size, so the
      // renderer and the HUD use this value and not opt.width.
      SDL_GL_GetDrawableSize(window, &dw, &dh);
      renderer.SetDrawableSize(dw, dh);
      SubmitHud(dw);
      // A fixed step keeps the picture for a given frame count independent of the machine's speed.
      loop.Frame(1.0f / 60.0f);
      if (f == opt.frames - 1 && !opt.screenshot.empty()) {
        // Saved before the swap, after which the back buffer's contents are undefined. A failed
        // save only sets the exit code, so the cleanup below still runs.
        if (!renderer.SaveScreenshot(opt.screenshot)) code = 1;
        std::printf("render_scene: %dx%d, %d draw calls, %.2f ms, wrote %s\n", dw, dh, renderer.LastFrameDrawCalls(),
                    renderer.LastRenderMs(), opt.screenshot.c_str());
      }
      SDL_GL_SwapWindow(window);
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}
