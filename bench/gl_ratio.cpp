// The engine's rendering overhead against a bare GL loop, in a real 1080 × 1920 GL window at the
// highest quality level: a level's tower (the 30 shown rings with their walls and the pole)
// turning every frame, the ball, the theme's background and the game's HUD. Each iteration
// draws one engine frame (UISystem::Render + RenderSystem::Render) and one bare frame: the same
// meshes, instances, shaders, passes (4× MSAA target blitted to the window) and HUD triangles
// replayed with plain GL calls from lists made once, with no scene graph, culling or sorting.
// Counters are medians over the frames: thread CPU ms of the render call of each, wall ms of
// swap + glFinish after it (both loops finish), and the ratio engine ÷ bare (target ≤ 1.3).
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build-rel/bench/bench_gl_ratio
//
// Without a display the benchmark reports an error and skips (headless runs stay green).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/assembly/camera_assembly.h"
#include "app/assembly/screens_assembly.h"
#include "app/assembly/tower_assembly.h"
#include "app/assembly/ui_widgets.h"
#include "base/stats.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/platform_window.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/overlay.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "tower/road_builder.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kLevel = 7;  // walls on many of the shown rings
// At 1.5 degrees a frame a full turn takes 240 frames, so the 100 timed frames of a run each show
// the tower at a different angle.
constexpr float kSpinDegreesPerFrame = 1.5f;

// Counts only the time the calling thread spends on a CPU: sleeping, waiting for the GPU and work
// on the driver's own threads stay out. 2 s and 500,000,000 ns give 2500 ms.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The steady clock's epoch is arbitrary, so a single value means nothing; use differences of two
// calls.
double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Thread CPU and wall milliseconds.
struct FrameTime {
  double cpu = 0, wall = 0;
  FrameTime operator-(const FrameTime& o) const { return {cpu - o.cpu, wall - o.wall}; }
};
FrameTime Now() { return {ThreadCpuMs(), WallMs()}; }

// Takes its argument by value, because sorting must not reorder the caller's samples. An empty
// list gives 0. An even count averages the middle two: {1, 2, 3, 10} gives 2.5, so one slow frame
// does not pull the figure up.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Builds one program from the engine's own shader text, with the version line put in front of each
// stage. Compile status is not read on its own: a stage that did not compile makes the link fail,
// and then 0 is returned.
GLuint CompileProgram(eng::ShaderKind kind) {
  const eng::ShaderSource src = eng::GetShaderSource(kind);
  const std::string header = "#version 330 core\n";
  const auto stage = [&](GLenum type, const std::string& body) {
    GLuint s = glCreateShader(type);
    const std::string text = header + body;
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint vs = stage(GL_VERTEX_SHADER, src.vertex), fs = stage(GL_FRAGMENT_SHADER, src.fragment);
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // A shader deleted while attached is only marked; GL frees it together with the program, so
  // nothing but the program has to be tracked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  return ok ? prog : 0;
}

// The play scene: scratch progress store, window, engine renderer and UI, the level's tower, the
// game camera framing, the ball, the background and the HUD.
class PlayScene {
 public:
  // Sets up everything in dependency order: store before Stats, window before the device that
  // needs its GL context, device before the renderer. Every path that returns false fills the
  // error text, which SharedScene relies on to remember the failure. The destructor copes with a
  // setup that stopped halfway.
  bool Open(std::string& error) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      error = "no display: run under xvfb-run -a -s \"-screen 0 1080x1920x24\"";
      return false;
    }
    // The process id keeps two benchmarks running at once from sharing, and deleting, one scratch
    // store.
    m_dir = std::filesystem::temp_directory_path() / ("qp-bench-gl-ratio-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    if (!m_store.Open(m_dir + "/store.db")) {
      error = "cannot open a scratch store in " + m_dir;
      return false;
    }
    qp::Stats::Init(m_store, m_clock, m_remote);
    eng::WindowConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.resizable = false;
    config.highDpi = false;
    config.vsync = false;
    // Without a display SDL falls back to an off-screen driver: not the window this benchmark is
    // about, and the platform refuses it.
    eng::PlatformWindow::OpenError failure;
    m_window = eng::PlatformWindow::Create(config, &failure);
    if (!m_window) {
      error = (failure.noDisplay ? "no display (" : "no GL window could be opened (") + failure.reason +
              "); run under xvfb-run -a -s \"-screen 0 1080x1920x24\"";
      return false;
    }
    // With vsync on, the swap would wait for the display's refresh, and the present times would
    // show that wait instead of the work.
    m_window->SetVsync(false);
    m_device = std::make_unique<eng::GlDevice>();
    if (!m_device->Ok()) {
      error = "the GL context lacks what the renderer needs";
      return false;
    }
    m_render = std::make_unique<eng::RenderSystem>(*m_device);
    // Sizes come from the window, not from kWidth and kHeight, so the targets fit the pixels that
    // were really granted.
    m_render->SetDrawableSize(m_window->DrawableWidth(), m_window->DrawableHeight());
    m_ui = std::make_unique<eng::UISystem>(std::string(QP_CONTENT_DIR) + "/fonts.json");
    m_ui->SetScreenSize({float(m_window->DrawableWidth()), float(m_window->DrawableHeight())});
    // Has to come before BareLoop::MakeTarget, which reads its sample count from these settings.
    eng::RenderQuality::Set(eng::RenderQuality::High);
    Build();
    return true;
  }

  // Tears down against the order of Open: the scene goes while renderer and device still exist,
  // and the window, which owns the GL context, goes last of the graphics objects. Stats shuts down
  // before the store it was given is closed. The two checks cover an Open that failed before
  // Stats::Init or before the directory was named.
  ~PlayScene() {
    m_scene.reset();
    m_ui.reset();
    m_render.reset();
    m_device.reset();
    m_window.reset();
    if (qp::Stats::IsInitialized()) qp::Stats::Shutdown();
    m_store.Close();
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }

  // One engine frame: the tower turned, the HUD laid out and submitted, the scene drawn.
  FrameTime Render() {
    // The turn is written before the clock starts, so setting the transform is not part of the
    // engine's measured time. The angle is not wrapped; Angle() hands the same value to the bare
    // loop.
    m_angle += kSpinDegreesPerFrame;
    m_tower.root->GetTransform().SetLocalEulerAngles({0, m_angle, 0});
    const FrameTime start = Now();
    // The UI has to run first: it fills the overlay lists that the renderer then draws on top of
    // the scene.
    m_ui->Render();
    // The UI's share is a part of the CPU time returned below, not an addition to it.
    m_uiCpuMs = ThreadCpuMs() - start.cpu;
    m_render->Render();
    return Now() - start;
  }
  double LastUiCpuMs() const { return m_uiCpuMs; }

  eng::PlatformWindow& Window() { return *m_window; }
  eng::RenderSystem& Renderer() { return *m_render; }
  eng::UISystem& UI() { return *m_ui; }
  eng::Object* TowerRoot() const { return m_tower.root; }
  float Angle() const { return m_angle; }

 private:
  void Build() {
    m_scene = std::make_unique<eng::Scene>();
    m_tower = qp::AssembleTower(*m_scene, QP_CONTENT_DIR);
    const qp::Skin& skin = m_tower.skins->SkinForLevel(kLevel);
    m_tower.builder->Build(kLevel, skin, m_tower.shapes->GetShape(kLevel));

    // The game camera at rest: above and in front of the ball, looking down the tower.
    const eng::Vec3 ball(0, 0.45f, 0);
    eng::Object* cam = m_scene->CreateObject("MainCamera");
    const eng::Vec3 eye = ball + eng::Vec3(0, qp::kCameraHeight, qp::kCameraDistance);
    // The ball's position cancels out in target - eye, which leaves (0, -kCameraLookDown -
    // kCameraHeight, -kBallLineRadius - kCameraDistance): moving the ball shifts the camera but
    // does not tilt it.
    const eng::Vec3 target = ball + eng::Vec3(0, -qp::kCameraLookDown, -qp::TowerLayout::kBallLineRadius);
    cam->GetTransform().SetPosition(eye);
    cam->GetTransform().SetRotation(eng::LookRotation(target - eye));
    auto* camera = cam->AddComponent<eng::Camera>();
    camera->SetFieldOfView(60);
    camera->SetClipPlanes(0.3f, 200);
    eng::Object* sun = m_scene->CreateObject("Sun");
    sun->GetTransform().SetRotation(eng::LookRotation(eng::Vec3(-0.35f, -1.0f, -0.55f)));
    sun->AddComponent<eng::DirectionalLight>();
    auto* bg = m_scene->CreateObject("Background")->AddComponent<eng::Background>();
    bg->GetMaterial()->SetColor("_Color0", skin.colBG1);
    bg->GetMaterial()->SetColor("_Color1", skin.colBG2);

    eng::Object* ballObj = m_scene->CreateObject("Ball");
    auto ballMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ball");
    ballMaterial->SetColor(skin.colBall);
    ballObj->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MakeSphere(qp::TowerLayout::kBallRadius)),
                                             ballMaterial);
    ballObj->GetTransform().SetPosition(ball);

    eng::Object* canvas = m_scene->CreateObject("Canvas");
    // The canvas stays inactive while its components and the HUD's nodes are added and is switched
    // on once the tree is complete, so activation meets the whole HUD.
    canvas->SetActive(false);
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    qp::BuildHud(qp::widgets::Node(canvas, "LayerHud", qp::widgets::Place::Fill()));
    canvas->SetActive(true);
  }

  std::string m_dir;
  eng::KeyValueStore m_store;
  eng::ClockService m_clock;
  eng::RemoteConfig m_remote{nullptr};
  std::unique_ptr<eng::PlatformWindow> m_window;
  std::unique_ptr<eng::GlDevice> m_device;
  std::unique_ptr<eng::RenderSystem> m_render;
  std::unique_ptr<eng::UISystem> m_ui;
  std::unique_ptr<eng::Scene> m_scene;
  qp::TowerScene m_tower;
  float m_angle = 0;
  double m_uiCpuMs = 0;
};

// The bare loop: its own copies of the engine's meshes in the same vertex layout, its own MSAA
// target and programs from the same shader sources, and flat lists of what the engine drew.
class BareLoop {
 public:
  // Reads what the scene shows now (after the engine drew it once, so textures are on the GPU)
  // plus the HUD triangles the UI submitted for this frame.
  void Capture(eng::RenderSystem& render, eng::Object* spinning, float angle,
               const std::vector<eng::OverlayVertex>& hud, const std::vector<eng::OverlayBatch>& hudBatches) {
    // Call once per object, with a current GL context: the lists are appended to and the GL names
    // overwritten, with nothing cleared first.
    m_width = render.DrawableWidth();
    m_height = render.DrawableHeight();
    // Programs and uniform locations are indexed by the numeric value of the shader kind, so the
    // kinds must run from 0 to Count - 1 without gaps.
    for (int k = 0; k < int(eng::ShaderKind::Count); ++k) {
      m_programs[k] = CompileProgram(eng::ShaderKind(k));
      m_uniforms[k] = Locate(m_programs[k]);
    }
    // One white pixel takes the place of a missing texture: sampling it yields 1 in each channel,
    // so the shaders need no untextured variant.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Must exist before CaptureMeshes, which ties each mesh's per-instance attributes to this
    // buffer.
    glGenBuffers(1, &m_instanceVbo);
    glGenVertexArrays(1, &m_emptyVao);
    MakeTarget();
    // The order matters: CaptureFrame collects the meshes in use while it forms batches, and
    // CaptureMeshes then uploads exactly that list. Swapped, nothing would be uploaded and the
    // batches' mesh indices would point past the end of m_meshes.
    CaptureFrame(spinning, angle);
    CaptureMeshes();
    CaptureHud(hud, hudBatches);
  }

  // Needs the GL context to be current still, which holds because the shared scene outlives the
  // benchmark function's local object. Texture names held by batches belong to the engine and are
  // left alone; only the white pixel is this class's own. GL ignores the name 0 in these deletes.
  ~BareLoop() {
    for (GLuint p : m_programs)
      if (p) glDeleteProgram(p);
    for (const Gpu& g : m_meshes) {
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ebo);
    }
    glDeleteVertexArrays(1, &m_hudVao);
    glDeleteBuffers(1, &m_hudVbo);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteBuffers(1, &m_instanceVbo);
    glDeleteTextures(1, &m_white);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depth);
  }

  size_t Objects() const { return m_objects; }
  // One call per mesh batch and per HUD batch, plus one for the background triangle: 40 and 12
  // batches give 53. The resolve blit is not counted.
  int DrawCalls() const { return int(m_batches.size() + m_hud.size()) + 1; }

  // One frame at the spinning root's angle (degrees).
  FrameTime Render(float angle) {
    const FrameTime start = Now();
    Draw(angle);
    return Now() - start;
  }

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  struct Batch {
    // Index into m_meshes, which has the same order as m_meshSources.
    size_t mesh;
    eng::ShaderKind shader;
    eng::DrawParams state;
    GLuint texture;
    std::vector<eng::Mat4> local;  // in the spinning root's space when spins, else the world
    std::vector<eng::Vec4> color;
    bool spins;
  };
  struct HudBatch {
    GLuint texture;
    eng::BlendMode blend;
    bool clipped;
    // Left, top, width and height in pixels with y running down from the top; Draw converts them
    // to GL's bottom-left origin.
    int clip[4];
    GLint first;
    GLsizei count;
  };
  struct Item {
    const eng::Material* material;
    const eng::Mesh* mesh;
    eng::Mat4 model;
    eng::Vec4 color;
    // Distance from the camera along its viewing direction, not the straight-line distance; it
    // serves only for sorting.
    float depth;
    bool spins;
  };

  void MakeTarget() {
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for more samples than the driver offers is a GL error, so the smaller number wins: 4
    // wanted with a limit of 8 gives 4, with a limit of 2 gives 2. Colour and depth both use the
    // result, since attachments with different sample counts make a framebuffer incomplete.
    m_samples = std::min(eng::RenderQuality::Settings().msaaSamples, int(maxSamples));
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_DEPTH24_STENCIL8, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Camera, light, background and the visible renderers in the engine's drawing order,
  // neighbours of one material and mesh merged into one instanced batch.
  void CaptureFrame(eng::Object* spinning, float angle) {
    // Expects a main camera, light and background to exist, as PlayScene::Build creates them. All
    // three are read once here, so they must stay still while the frames are timed.
    eng::Camera* camera = eng::Camera::Main();
    const eng::Mat4 view = camera->ViewMatrix();
    m_frame.viewProj = camera->ProjectionMatrix(float(m_width) / float(m_height)) * view;
    m_frame.cameraPos = camera->GetTransform().Position();
    const eng::DirectionalLight* light = eng::DirectionalLight::Main();
    const eng::Color& lc = light->LightColor();
    m_frame.toLight = -light->Direction();
    m_frame.lightColor = eng::Vec3(lc.r, lc.g, lc.b) * light->Intensity();
    m_frame.ambient = eng::Vec3(light->Ambient().r, light->Ambient().g, light->Ambient().b);
    m_frame.rim = light->Rim();
    m_clear = camera->ClearColor();
    m_background = eng::Background::Main()->GetMaterial()->Params();

    // The spinning root's world matrix without its turn: the bare loop turns it back each frame.
    const eng::Mat4 spinWorld = spinning->GetTransform().WorldMatrix();
    // The turn is the rightmost factor of the root's matrix, so multiplying by the opposite turn
    // on the right removes it. In the first run five warm-up frames give 7.5 degrees; that is
    // taken out here, and Draw puts in 9 for the first timed frame.
    m_spinBase = spinWorld * glm::rotate(eng::Mat4(1), glm::radians(-angle), eng::Vec3(0, 1, 0));
    // Takes a world matrix into the root's space, so that Draw's spin matrix times the stored one
    // gives back the original at the captured angle. Movement of a part relative to the root after
    // the capture is not followed.
    const eng::Mat4 toSpin = glm::inverse(spinWorld);
    // The renderer's own culling test, run once here so both loops draw the same objects.
    const eng::Frustum frustum(m_frame.viewProj);
    // The third row of the view matrix is the camera's backward axis in world space, as view space
    // looks down -z. glm indexes by column first, hence the [column][2].
    const eng::Vec3 viewDir = -eng::Vec3(view[0][2], view[1][2], view[2][2]);
    std::vector<Item> opaque, transparent;
    for (eng::MeshRenderer* r : eng::MeshRenderer::All()) {
      const eng::MaterialPtr& mat = r->SharedMaterial();
      const eng::MeshPtr& mesh = r->GetMesh();
      if (!r->IsVisible() || !mesh || !mat || mat->IsDestroyed() || mesh->Data().Empty()) continue;
      const eng::Mat4& model = r->GetTransform().WorldMatrix();
      const eng::Vec3 center = eng::Vec3(model * eng::Vec4(mesh->BoundsCenter(), 1));
      if (!frustum.SphereVisible(center, mesh->BoundsRadius() * eng::MaxScale(model))) continue;
      bool spins = false;
      // Climbs from the object itself through its parents, so the root counts as spinning too, and
      // stops at the first match.
      for (const eng::Object* o = r->GetObject(); o && !spins; o = o->Parent()) spins = o == spinning;
      const eng::Color c = r->HasColorOverride() ? r->ColorOverride() : mat->GetColor();
      const Item item{mat.get(),
                      mesh.get(),
                      spins ? toSpin * model : model,
                      c.ToVec4(),
                      glm::dot(center - m_frame.cameraPos, viewDir),
                      spins};
      (mat->IsTransparent() ? transparent : opaque).push_back(item);
    }
    m_objects = opaque.size() + transparent.size();
    // Equal material and mesh end up side by side so that they can merge into one instanced draw.
    // Pointers serve as an arbitrary but consistent order. Nearest first inside a group lets the
    // depth test reject hidden pixels early.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
      if (a.material->RenderQueue() != b.material->RenderQueue())
        return a.material->RenderQueue() < b.material->RenderQueue();
      if (a.material != b.material) return a.material < b.material;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      return a.depth < b.depth;
    });
    // Blending depends on order, so within a queue the farthest is drawn first and nothing is
    // grouped by material. The stable sort keeps items of equal depth in the order they were
    // listed.
    std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
      if (a.material->RenderQueue() != b.material->RenderQueue())
        return a.material->RenderQueue() < b.material->RenderQueue();
      return a.depth > b.depth;
    });
    for (const std::vector<Item>* list : {&opaque, &transparent})
      for (const Item& it : *list) {
        // Only the latest batch is considered, because joining an earlier one would change the
        // drawing order: items with materials A, A, B, A on one mesh make three batches. The spin
        // flag has to match as well, since Draw applies it to a whole batch.
        const bool joins = !m_batches.empty() && m_itemKeys.back().first == it.material &&
                           m_itemKeys.back().second == it.mesh && m_batches.back().spins == it.spins;
        if (!joins) {
          const eng::DrawParams& p = it.material->Params();
          m_batches.push_back({MeshIndex(it.mesh),
                               p.shader,
                               p,
                               p.texture ? GLuint(p.texture->GpuHandle()) : m_white,
                               {},
                               {},
                               it.spins});
          m_itemKeys.push_back({it.material, it.mesh});
        }
        m_batches.back().local.push_back(it.model);
        m_batches.back().color.push_back(it.color);
      }
    size_t most = 0;
    for (const Batch& b : m_batches) most = std::max(most, b.local.size());
    // Sized once for the largest batch, so filling instances in the timed loop does not allocate:
    // batches of 12, 300 and 7 need 300 entries.
    m_instances.resize(most);
  }

  // Gives a mesh its number on first sight and the same number afterwards. The linear search runs
  // only during capture, outside the timed frames.
  size_t MeshIndex(const eng::Mesh* mesh) {
    for (size_t i = 0; i < m_meshSources.size(); ++i)
      if (m_meshSources[i] == mesh) return i;
    m_meshSources.push_back(mesh);
    return m_meshSources.size() - 1;
  }

  // The vertex and index data the engine uploads, in its interleaved layout.
  void CaptureMeshes() {
    struct Vertex {
      eng::Vec3 pos, normal;
      eng::Vec2 uv;
      eng::Vec4 color;
    };
    for (const eng::Mesh* mesh : m_meshSources) {
      const eng::MeshData& d = mesh->Data();
      std::vector<Vertex> verts(d.positions.size());
      // Meshes may lack some attributes: a missing normal points up, a missing texture coordinate
      // is 0 and a missing colour is white, so that it leaves a product unchanged.
      for (size_t i = 0; i < verts.size(); ++i)
        verts[i] = {d.positions[i], i < d.normals.size() ? d.normals[i] : eng::Vec3(0, 1, 0),
                    i < d.uvs.size() ? d.uvs[i] : eng::Vec2(0),
                    i < d.colors.size() ? d.colors[i].ToVec4() : eng::Vec4(1)};
      Gpu g;
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
      // The pointer call records whichever array buffer is bound at that moment, so the right
      // buffer has to be bound first. Divisor 0 advances an attribute per vertex, 1 per instance.
      const auto attrib = [](GLuint loc, GLint size, GLsizei stride, size_t offset, GLuint divisor) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(loc, divisor);
      };
      attrib(0, 3, sizeof(Vertex), offsetof(Vertex, pos), 0);
      attrib(1, 3, sizeof(Vertex), offsetof(Vertex, normal), 0);
      attrib(2, 2, sizeof(Vertex), offsetof(Vertex, uv), 0);
      attrib(3, 4, sizeof(Vertex), offsetof(Vertex, color), 0);
      glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
      // A matrix attribute occupies four locations, one per column: 4 to 7 at offsets 0, 16, 32
      // and 48. This relies on the matrix being the first member of InstanceData.
      for (GLuint c = 0; c < 4; ++c) attrib(4 + c, 4, sizeof(eng::InstanceData), sizeof(eng::Vec4) * c, 1);
      attrib(8, 4, sizeof(eng::InstanceData), offsetof(eng::InstanceData, color), 1);
      // The index buffer binding is stored in the vertex array, so it must be made while this
      // mesh's array is bound.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                   GL_STATIC_DRAW);
      g.count = GLsizei(d.indices.size());
      m_meshes.push_back(g);
    }
    glBindVertexArray(0);
  }

  // The HUD's triangles as the renderer hands them to GL, one buffer for all of them.
  void CaptureHud(const std::vector<eng::OverlayVertex>& verts, const std::vector<eng::OverlayBatch>& batches) {
    std::vector<eng::DynamicVertex> out;
    for (const eng::OverlayBatch& b : batches) {
      const bool premultiplied = b.texture && b.texture->PremultipliedAlpha();
      // The start is taken before this batch's vertices are appended, so it counts in the new
      // buffer and not in the UI's: two batches of 6 and 12 vertices start at 0 and 6.
      HudBatch h{b.texture ? GLuint(b.texture->GpuHandle()) : m_white,
                 premultiplied ? eng::BlendMode::Premultiplied : eng::BlendMode::Alpha,
                 b.clipped,
                 {},
                 GLint(out.size()),
                 GLsizei(b.count)};
      if (b.clipped) {
        // Scissor boxes take whole pixels: the origin is rounded down and the size up, so x 10.4
        // with width 99.2 becomes 10 and 100.
        h.clip[0] = int(std::floor(b.clip.x));
        h.clip[1] = int(std::floor(b.clip.y));
        h.clip[2] = int(std::ceil(b.clip.w));
        h.clip[3] = int(std::ceil(b.clip.h));
      }
      for (size_t k = b.first; k < b.first + b.count; ++k) {
        eng::Vec4 c = verts[k].color.ToVec4();
        // The premultiplied blend mode uses the source colour as it is, so the tint needs its
        // alpha applied here: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
        if (premultiplied) c = eng::Vec4(eng::Vec3(c) * c.a, c.a);
        out.push_back({eng::Vec3(verts[k].pos, 0), verts[k].uv, c});
      }
      m_hud.push_back(h);
    }
    // A copy stays in memory because Draw uploads the HUD again each frame, which keeps that
    // upload within the bare loop's cost.
    m_hudVertices = out;
    glGenVertexArrays(1, &m_hudVao);
    glGenBuffers(1, &m_hudVbo);
    glBindVertexArray(m_hudVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_hudVbo);
    const GLsizei s = sizeof(eng::DynamicVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s,
                          reinterpret_cast<const void*>(offsetof(eng::DynamicVertex, pos)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<const void*>(offsetof(eng::DynamicVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, s,
                          reinterpret_cast<const void*>(offsetof(eng::DynamicVertex, color)));
    glBindVertexArray(0);
  }

  // Uniform locations of one program, looked up once.
  struct Uniforms {
    GLint viewProj, toLight, lightColor, ambient, cameraPos, rim, targetSize, pixelSpace, color, softDot, tex, color0,
        color1, ratioWH, offset, opacity, specular;
  };
  // The values fill the struct by position, so this list must follow the order of its fields. A
  // name that a program lacks gives -1, which the glUniform calls ignore; that is why
  // FrameUniforms can set the full list for any program.
  static Uniforms Locate(GLuint p) {
    const auto l = [p](const char* n) { return glGetUniformLocation(p, n); };
    return {l("u_viewProj"),   l("u_toLight"),    l("u_lightColor"), l("u_ambient"), l("u_cameraPos"), l("u_rim"),
            l("u_targetSize"), l("u_pixelSpace"), l("u_color"),      l("u_softDot"), l("u_tex"),       l("u_color0"),
            l("u_color1"),     l("u_ratioWH"),    l("u_offset"),     l("u_opacity"), l("u_specular")};
  }

  // Writes to the program in use, so glUseProgram has to come first.
  void FrameUniforms(const Uniforms& u, bool pixelSpace) {
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &m_frame.viewProj[0][0]);
    glUniform3fv(u.toLight, 1, &m_frame.toLight[0]);
    glUniform3fv(u.lightColor, 1, &m_frame.lightColor[0]);
    glUniform3fv(u.ambient, 1, &m_frame.ambient[0]);
    glUniform3fv(u.cameraPos, 1, &m_frame.cameraPos[0]);
    glUniform1f(u.rim, m_frame.rim);
    glUniform1f(u.specular, m_frame.specular);
    const eng::Vec2 size{float(m_width), float(m_height)};
    glUniform2fv(u.targetSize, 1, &size[0]);
    glUniform1f(u.pixelSpace, pixelSpace ? 1.0f : 0.0f);
    glUniform4f(u.color, 1, 1, 1, 1);
    glUniform1f(u.softDot, 0);
    glUniform1i(u.tex, 0);
  }

  // Alpha is blended with its own factors so that the target's coverage builds up properly: 0.25
  // over an opaque pixel gives 0.25 + 0.75 = 1. Modes other than the three named ones add light
  // and leave the target's alpha as it was.
  static void Blend(eng::BlendMode mode) {
    if (mode == eng::BlendMode::Opaque) {
      glDisable(GL_BLEND);
      return;
    }
    glEnable(GL_BLEND);
    if (mode == eng::BlendMode::Alpha)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == eng::BlendMode::Premultiplied)
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  }

  void Draw(float angle) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_width, m_height);
    // The engine draws in the same context between two bare frames, and the HUD pass below may
    // leave the scissor on and leaves depth writes off. Both would restrict glClear, so they are
    // reset before it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(m_clear.r, m_clear.g, m_clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);

    // Background: one full-screen triangle.
    const Uniforms& bg = m_uniforms[int(eng::ShaderKind::Background)];
    glUseProgram(m_programs[int(eng::ShaderKind::Background)]);
    // With the depth test off nothing is written to depth either, so the background stays behind
    // every mesh.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Blend(m_background.blend);
    glUniform4fv(bg.color0, 1, &m_background.color0[0]);
    glUniform4fv(bg.color1, 1, &m_background.color1[0]);
    glUniform1f(bg.ratioWH, m_background.ratioWH);
    glUniform1f(bg.offset, m_background.offset);
    glUniform1f(bg.opacity, m_background.opacity);
    const eng::Vec2 size{float(m_width), float(m_height)};
    glUniform2fv(bg.targetSize, 1, &size[0]);
    glUniform1i(bg.tex, 0);
    glBindTexture(GL_TEXTURE_2D, m_background.texture ? GLuint(m_background.texture->GpuHandle()) : m_white);
    // A core profile refuses to draw without a vertex array; this one has no attributes, so no
    // vertex buffer is read for the triangle.
    glBindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // The meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const eng::Mat4 spin = m_spinBase * glm::rotate(eng::Mat4(1), glm::radians(angle), eng::Vec3(0, 1, 0));
    GLuint bound = 0;
    // This binding is not part of a vertex array, so it survives the array changes in the loop and
    // the uploads keep reaching the instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (const Batch& b : m_batches) {
      const GLuint prog = m_programs[int(b.shader)];
      // Batches that share a shader keep the program and its frame uniforms; both are set again
      // only on a change. Starting from 0 makes the first batch set them.
      if (prog != bound) {
        glUseProgram(prog);
        FrameUniforms(m_uniforms[int(b.shader)], false);
        bound = prog;
      }
      glDepthMask(b.state.depthWrite ? GL_TRUE : GL_FALSE);
      if (b.state.cull == eng::CullMode::Back) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      } else {
        glDisable(GL_CULL_FACE);
      }
      Blend(b.state.blend);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      const size_t n = b.local.size();
      for (size_t i = 0; i < n; ++i) m_instances[i] = {b.spins ? spin * b.local[i] : b.local[i], b.color[i]};
      // Asking for fresh storage before the copy lets the driver keep the old contents for draws
      // still in flight, instead of waiting for them each time the buffer is reused.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(eng::InstanceData)), nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * sizeof(eng::InstanceData)), m_instances.data());
      glBindVertexArray(m_meshes[b.mesh].vao);
      glDrawElementsInstanced(GL_TRIANGLES, m_meshes[b.mesh].count, GL_UNSIGNED_INT, nullptr, GLsizei(n));
    }

    // Resolve into the window, then the HUD on top.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Resolving samples needs source and destination rectangles of equal size. The HUD comes after
    // this, straight into the window, so it is not multisampled.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(m_programs[int(eng::ShaderKind::Overlay)]);
    FrameUniforms(m_uniforms[int(eng::ShaderKind::Overlay)], true);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m_hudVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_hudVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_hudVertices.size() * sizeof(eng::DynamicVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m_hudVertices.size() * sizeof(eng::DynamicVertex)),
                    m_hudVertices.data());
    // HUD batches are either alpha or premultiplied, so this start value differs from the first
    // one and forces Blend to run, whatever the mesh pass left set.
    eng::BlendMode blend = eng::BlendMode::Opaque;
    for (const HudBatch& h : m_hud) {
      glBindTexture(GL_TEXTURE_2D, h.texture);
      if (h.blend != blend) Blend(blend = h.blend);
      if (h.clipped) {
        glEnable(GL_SCISSOR_TEST);
        // GL counts y from the bottom: in a window 1920 high, a box at y 100 with height 50 starts
        // at 1920 - 100 - 50 = 1770. A negative size would be a GL error, hence the clamp to 0.
        glScissor(h.clip[0], m_height - h.clip[1] - h.clip[3], std::max(0, h.clip[2]), std::max(0, h.clip[3]));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glDrawArrays(GL_TRIANGLES, h.first, h.count);
    }
    glBindVertexArray(0);
  }

  int m_width = 1, m_height = 1, m_samples = 0;
  GLuint m_programs[size_t(eng::ShaderKind::Count)] = {};
  Uniforms m_uniforms[size_t(eng::ShaderKind::Count)] = {};
  GLuint m_white = 0, m_instanceVbo = 0, m_emptyVao = 0, m_hudVao = 0, m_hudVbo = 0;
  GLuint m_fbo = 0, m_color = 0, m_depth = 0;
  eng::FrameParams m_frame;
  eng::Color m_clear;
  eng::DrawParams m_background;
  eng::Mat4 m_spinBase{1};
  std::vector<const eng::Mesh*> m_meshSources;
  std::vector<Gpu> m_meshes;
  std::vector<Batch> m_batches;
  // Runs parallel to m_batches: the material and mesh that each batch was opened for.
  std::vector<std::pair<const eng::Material*, const eng::Mesh*>> m_itemKeys;
  std::vector<eng::InstanceData> m_instances;
  std::vector<HudBatch> m_hud;
  std::vector<eng::DynamicVertex> m_hudVertices;
  size_t m_objects = 0;
};

double PresentMs(eng::PlatformWindow& window) {
  const double start = WallMs();
  window.SwapBuffers();
  // Waits until the GPU is done, so that work queued by one loop is not paid for in the other's
  // next measurement.
  glFinish();
  return WallMs() - start;
}

// Share of pixels (percent) where the two pictures differ by more than 2 in a channel.
double DifferingPercent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Pictures of different size, or none at all, count as wholly different, so a failed read cannot
  // pass for a match.
  if (a.size() != b.size() || a.empty()) return 100;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
        // A pixel counts once however many of its channels differ, and alpha is not compared. Of
        // the 2,073,600 pixels of a 1080 × 1920 picture, 20,736 differing ones give 1 percent.
        ++differ;
        break;
      }
  return 100.0 * double(differ) / double(a.size() / 4);
}

// One window, device and scene for the whole process: the UI's shared sprites keep the GPU
// names of the device that first drew them, so a second device would show wrong pictures.
PlayScene* SharedScene(std::string& error) {
  static std::unique_ptr<PlayScene> scene;
  static std::string openError;
  // The stored error also marks a failed attempt: later repetitions get the same message without
  // trying to open a window again.
  if (!scene && openError.empty()) {
    eng::Time::Reset();
    scene = std::make_unique<PlayScene>();
    if (!scene->Open(openError)) scene.reset();
  }
  error = openError;
  return scene.get();
}

void BM_EngineVsBareGl(benchmark::State& state) {
  std::string error;
  PlayScene* shared = SharedScene(error);
  if (!shared) {
    state.SkipWithError(error.c_str());
    return;
  }
  PlayScene& scene = *shared;
  // Warm-up: meshes, textures and glyphs reach the GPU; then the HUD of one frame is kept.
  for (int i = 0; i < 5; ++i) {
    scene.Render();
    PresentMs(scene.Window());
  }
  // Runs the UI without the renderer, so its triangles stay in the overlay lists long enough to be
  // copied. Clearing them afterwards keeps this extra HUD out of the next engine frame.
  scene.UI().Render();
  const std::vector<eng::OverlayVertex> hud = eng::Overlay::Vertices();
  const std::vector<eng::OverlayBatch> hudBatches = eng::Overlay::Batches();
  eng::Overlay::Clear();
  BareLoop bare;
  bare.Capture(scene.Renderer(), scene.TowerRoot(), scene.Angle(), hud, hudBatches);

  std::vector<double> engineCpu, engineUi, bareCpu, engineWall, bareWall, enginePresent, barePresent, visible;
  for (auto _ : state) {
    // The two loops alternate within one iteration and use the same angle, so slow drifts of the
    // machine touch both alike. The library's own time per iteration covers both loops and both
    // presents; the counters hold the comparison.
    const FrameTime e = scene.Render();
    enginePresent.push_back(PresentMs(scene.Window()));
    engineCpu.push_back(e.cpu);
    engineUi.push_back(scene.LastUiCpuMs());
    engineWall.push_back(e.wall);
    visible.push_back(scene.Renderer().LastFrameStats().visibleRenderers);
    const FrameTime b = bare.Render(scene.Angle());
    barePresent.push_back(PresentMs(scene.Window()));
    bareCpu.push_back(b.cpu);
    bareWall.push_back(b.wall);
  }
  // Both loops must show the same picture for the ratio to mean anything.
  std::vector<uint8_t> enginePixels, barePixels;
  int w = 0, h = 0;
  scene.Render();
  // Each picture is read before its swap, since a back buffer's contents are undefined afterwards.
  scene.Renderer().ReadPixels(enginePixels, w, h);
  PresentMs(scene.Window());
  bare.Render(scene.Angle());
  scene.Renderer().ReadPixels(barePixels, w, h);
  PresentMs(scene.Window());
  state.counters["image_diff_pct"] = DifferingPercent(enginePixels, barePixels);

  const double e = Median(engineCpu), b = Median(bareCpu);
  state.counters["engine_cpu_ms"] = e;
  state.counters["bare_cpu_ms"] = b;
  // A bare time of 0 gives the ratio 0 instead of a division by zero; 1.2 ms against 1.0 ms gives
  // 1.2.
  state.counters["ratio"] = b > 0 ? e / b : 0;
  state.counters["engine_ui_cpu_ms"] = Median(engineUi);
  state.counters["engine_wall_ms"] = Median(engineWall);
  state.counters["bare_wall_ms"] = Median(bareWall);
  state.counters["engine_present_ms"] = Median(enginePresent);
  state.counters["bare_present_ms"] = Median(barePresent);
  state.counters["engine_draws"] = scene.Renderer().LastFrameStats().drawCalls;
  state.counters["bare_draws"] = bare.DrawCalls();
  state.counters["engine_visible"] = Median(visible);
  state.counters["bare_objects"] = double(bare.Objects());
  state.counters["drawable_w"] = scene.Renderer().DrawableWidth();
  state.counters["drawable_h"] = scene.Renderer().DrawableHeight();
}
// Each of the three repetitions calls the function afresh and captures a new bare loop, while the
// shared scene keeps turning: one run renders 5 + 100 + 1 engine frames, so the next starts 159
// degrees further on.
BENCHMARK(BM_EngineVsBareGl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
