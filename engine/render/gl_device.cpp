/*
 * Carries out passes, draws and uploads in OpenGL 3.3 core or ES 3.0. DoBeginFrame notes the
 * window's framebuffer; the scene pass then draws into the window or into an offscreen target that
 * EndScenePass copies there, and the overlay pass draws on top at window size. Each draw goes
 * through UseProgram, which binds the program, changed uniforms and texture, and then ApplyState.
 * Meshes and textures are uploaded at first use and again when their data has changed. State holds
 * what the passes and draws share.
 */
#include "engine/render/gl_device.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL2, which is OpenGL ES 3.0
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

// One interleaved vertex of an uploaded mesh. DoDrawMesh describes this layout to GL as attributes
// 0 to 3, so a new or changed field needs a matching Attrib call there.
struct MeshVertex {
  Vec3 pos;
  Vec3 normal;
  Vec2 uv;
  Vec4 color;
};

// The values a program's uniforms last received. A GL program keeps its uniforms between uses,
// so a draw sends only those that changed: most draws of a frame share the frame's values and
// many their material's, and in the browser every uniform call is a trip through JavaScript.
struct SentUniforms {
  bool known = false;  // nothing sent yet: every value goes
  Mat4 viewProj{0};
  Vec3 toLight{0}, lightColor{0}, ambient{0}, cameraPos{0};
  float rim = 0, specular = 0, pixelSpace = 0, ratioWH = 0, offset = 0, opacity = 0, softDot = 0;
  Vec2 targetSize{0};
  Vec4 color{0}, color0{0}, color1{0};
};

// A linked program and its uniform locations. A location of -1 means the program lacks that
// uniform, and GL silently ignores values sent to -1, so UseProgram can send the same set to every
// kind.
struct Program {
  GLuint id = 0;
  GLint viewProj = -1, color = -1, tex = -1, toLight = -1, lightColor = -1, ambient = -1, cameraPos = -1, rim = -1,
        targetSize = -1, pixelSpace = -1, softDot = -1, color0 = -1, color1 = -1, ratioWH = -1, offset = -1,
        opacity = -1, specular = -1;
  // Shared by the shader kinds that share this program.
  std::shared_ptr<SentUniforms> sent = std::make_shared<SentUniforms>();
};

// Sends a uniform's value unless the program already holds it.
template <typename T, typename SendFn>
void SendChanged(bool known, T& held, const T& value, SendFn send) {
  // The known flag matters on the first use: a value equal to the zero that held starts with would
  // otherwise never be sent.
  if (known && held == value) return;
  held = value;
  send();
}

// The buffers of one uploaded mesh. The vertex array remembers the attribute layout and the index
// buffer, so a draw has to bind just the vao.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
};

// An offscreen framebuffer with its renderbuffers. An fbo of 0 means there is none, and samples of
// 0 means ordinary single-sample storage.
struct RenderTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
};

// Declared early because BeginTexturePass uses it before its definition. The texture is left bound
// when it returns.
GLuint UploadTexture(Texture& t);

// GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so the right buffer
// and vertex array must be bound before the call. A divisor of 1 advances the attribute once per
// instance instead of once per vertex.
void Attrib(GLuint location, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  if (divisor) glVertexAttribDivisor(location, divisor);
}

// Returns 0 after logging the driver's message when the source fails to compile, so the caller has
// nothing to delete.
GLuint Compile(GLenum type, const std::string& src, const char* what) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    LogError("render", std::string("shader ") + what + " does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// One program from a kind's two stages; 0 (and one error line) when a stage or the link fails.
GLuint LinkProgram(const std::string& header, const ShaderSource& src, const char* what) {
  // Both stages are compiled before either is checked, so errors in both reach the log in one run.
  GLuint vs = Compile(GL_VERTEX_SHADER, header + src.vertex, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + src.fragment, what);
  GLuint id = 0;
  if (vs && fs) {
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    GLint linked = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[2048];
      glGetProgramInfoLog(id, sizeof log, nullptr, log);
      LogError("render", std::string("shader ") + what + " does not link: " + log);
      glDeleteProgram(id);
      id = 0;
    }
  }
  // After a successful link the shaders are still attached; GL just marks them and frees them
  // together with the program.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return id;
}

void FindUniforms(Program& p) {
  const auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
  p.viewProj = loc("u_viewProj");
  p.color = loc("u_color");
  p.tex = loc("u_tex");
  p.toLight = loc("u_toLight");
  p.lightColor = loc("u_lightColor");
  p.ambient = loc("u_ambient");
  p.cameraPos = loc("u_cameraPos");
  p.rim = loc("u_rim");
  p.targetSize = loc("u_targetSize");
  p.pixelSpace = loc("u_pixelSpace");
  p.softDot = loc("u_softDot");
  p.color0 = loc("u_color0");
  p.color1 = loc("u_color1");
  p.ratioWH = loc("u_ratioWH");
  p.offset = loc("u_offset");
  p.opacity = loc("u_opacity");
  p.specular = loc("u_specular");
}

// The program of every shader kind; false when any failed (its id stays 0).
bool BuildPrograms(bool es, std::array<Program, size_t(ShaderKind::Count)>& programs) {
  // The header is put in front of both stages because GLSL wants #version before anything else. ES
  // also needs default precisions for its fragment stage.
  const std::string header =
      es ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n" : "#version 330 core\n";
  // Names for error messages, indexed by ShaderKind, so they must follow the order of that enum.
  static const char* kNames[] = {"lit", "unlit", "text", "particle", "background", "overlay"};
  bool allOk = true;
  std::array<ShaderSource, size_t(ShaderKind::Count)> sources;
  for (int k = 0; k < int(ShaderKind::Count); ++k) {
    sources[k] = GetShaderSource(ShaderKind(k));
    const ShaderSource& src = sources[k];
    // Kinds with the same source share one program: a compile and link less at start-up, which
    // software drivers make slow.
    const auto same = std::find_if(sources.begin(), sources.begin() + k, [&](const ShaderSource& o) {
      return o.vertex == src.vertex && o.fragment == src.fragment;
    });
    if (same != sources.begin() + k) {
      // The copy shares the `sent` pointer as well as the program id. With separate records, one
      // kind would change a uniform and the other would still believe its own old value was in
      // place.
      programs[k] = programs[size_t(same - sources.begin())];
      // A duplicate of a source that failed copies id 0 and so counts as failed too.
      allOk = allOk && programs[k].id;
      continue;
    }
    Program& p = programs[k];
    p.id = LinkProgram(header, src, kNames[k]);
    if (!p.id) {
      allOk = false;
      continue;
    }
    FindUniforms(p);
  }
  return allOk;
}

// The vertex array of effect and overlay vertices, streamed every draw.
void MakeDynamicVertexArray(GLuint& vao, GLuint& vbo) {
  // The locations match those of meshes, with 1 (the normal) left out because these vertices carry
  // none. The pointers are set once and stay valid, since later draws refill the same buffer
  // object.
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const GLsizei ds = sizeof(DynamicVertex);
  Attrib(0, 3, ds, offsetof(DynamicVertex, pos));
  Attrib(2, 2, ds, offsetof(DynamicVertex, uv));
  Attrib(3, 4, ds, offsetof(DynamicVertex, color));
}

// What an untextured draw samples.
GLuint MakeWhiteTexture() {
  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps; with this single level the texture would be
  // incomplete and would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return id;
}

// Resetting the struct clears the size along with the names, so the next MakeTarget builds afresh.
// An empty target passes through harmlessly.
void DestroyTarget(RenderTarget& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

// `fallback` says what happens instead when the target cannot be made.
bool MakeTarget(RenderTarget& t, int w, int h, int samples, bool withDepth, const char* fallback) {
  // An existing target of the same size and sample count is reused, and nothing is bound in that
  // case, so callers bind the framebuffer themselves. withDepth is not compared: a given target
  // must be asked for with the same value each time.
  if (t.fbo && t.width == w && t.height == h && t.samples == samples) return true;
  DestroyTarget(t);
  t.width = w;
  t.height = h;
  t.samples = samples;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenRenderbuffers(1, &t.color);
  glBindRenderbuffer(GL_RENDERBUFFER, t.color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  if (withDepth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) {
    LogWarning("render", "offscreen target " + std::to_string(w) + "x" + std::to_string(h) + " with " +
                             std::to_string(samples) + " samples is incomplete; " + fallback);
    // Clearing the target here means that a later call tries again instead of reusing a broken
    // one.
    DestroyTarget(t);
  }
  return ok;
}

}  // namespace

// The device's GL objects and the state that lasts between calls.
struct GlDevice::State {
  bool ok = false;
  bool es = false;
  int maxSamples = 0;
  std::array<Program, size_t(ShaderKind::Count)> programs;
  std::unordered_map<uint32_t, GpuMesh> meshes;
  // Handles start at 1 because a mesh handle of 0 means it has not been uploaded.
  uint32_t nextMesh = 1;
  GLuint instanceVbo = 0;
  GLuint dynamicVao = 0, dynamicVbo = 0;
  GLuint emptyVao = 0;
  GLuint whiteTex = 0;
  GLint windowFbo = 0;
  RenderTarget scene;    // the 3D pass when scaled or multisampled
  RenderTarget resolve;  // single-sample copy when both
  // Set by BeginScenePass and read by EndScenePass: whether there is a target to copy to the
  // window.
  bool offscreen = false;
  // Texture passes draw into `pass` (multisampled, with depth) and resolve into the target
  // texture's own framebuffer; `pass` goes after a while without passes.
  RenderTarget pass;
  std::unordered_map<GLuint, GLuint> textureFbos;  // target texture -> its framebuffer
  // Doubles as the open flag: 0 means that no texture pass is open.
  GLuint passFbo = 0;                              // the target of the open texture pass
  int framesWithoutPass = 0;
  int passSize[2] = {0, 0};
  bool passFailed = false;  // warned once
  FrameParams frame;
  // The program last bound through UseProgram, or 0 to force a bind at the next draw.
  GLuint boundProgram = 0;
};

// Needs a current GL context, since everything here is created at once. If the version is too old
// it returns early with ok false and all program ids 0, so UseProgram refuses each draw.
GlDevice::GlDevice() : m(std::make_unique<State>()) {
#ifdef __EMSCRIPTEN__
  m->es = true;
  const int version = 30;
#else
  m->es = !epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
#endif
  if ((m->es && version < 30) || (!m->es && version < 33)) {
    LogError("render", "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                           " is too old: need 3.3 core (or ES 3.0)");
    return;
  }
  glGetIntegerv(GL_MAX_SAMPLES, &m->maxSamples);
  const bool allOk = BuildPrograms(m->es, m->programs);
  glGenBuffers(1, &m->instanceVbo);
  MakeDynamicVertexArray(m->dynamicVao, m->dynamicVbo);
  glGenVertexArrays(1, &m->emptyVao);
  // With no vertex array bound, later buffer setup cannot alter the dynamic one by accident.
  glBindVertexArray(0);
  m->whiteTex = MakeWhiteTexture();
  // The shared objects exist even when a shader failed. Ok() then reports false, while UseProgram
  // turns away just the kinds without a program.
  m->ok = allOk;
}

GlDevice::~GlDevice() {
  // The global pointer is cleared first so that it does not outlive the device.
  if (RenderDevice::Active() == this) RenderDevice::SetActive(nullptr);
  for (auto& [id, g] : m->meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  }
  for (size_t k = 0; k < m->programs.size(); ++k) {
    const GLuint id = m->programs[k].id;
    // Kinds with the same source hold the same id, so a program is deleted at its first appearance
    // in the array and skipped at the later ones.
    const bool shared =
        std::any_of(m->programs.begin(), m->programs.begin() + k, [id](const Program& p) { return p.id == id; });
    if (id && !shared) glDeleteProgram(id);
  }
  glDeleteBuffers(1, &m->instanceVbo);
  glDeleteBuffers(1, &m->dynamicVbo);
  glDeleteVertexArrays(1, &m->dynamicVao);
  glDeleteVertexArrays(1, &m->emptyVao);
  glDeleteTextures(1, &m->whiteTex);
  DestroyTarget(m->scene);
  DestroyTarget(m->resolve);
  DestroyTarget(m->pass);
  for (auto& [tex, fbo] : m->textureFbos) glDeleteFramebuffers(1, &fbo);
}

bool GlDevice::Ok() const { return m->ok; }

// Must run before the frame's passes, which bind windowFbo. It takes whatever is bound now as the
// window, which is why EndScenePass and EndTexturePass bind the window again when they finish.
void GlDevice::DoBeginFrame() {
  // Browsers and some platforms render the window into a framebuffer other than 0.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m->windowFbo);
  // Other code may have changed the GL program between frames, so the first draw binds its own
  // again.
  m->boundProgram = 0;
  // The pass target of a window that showed pictures a while ago is not kept for ever.
  if (m->pass.fbo && ++m->framesWithoutPass > 120) DestroyTarget(m->pass);
}

void GlDevice::BeginScenePass(int width, int height, int samples, const Color& clear) {
  samples = std::min(samples, m->maxSamples);
  const bool scaled = width != m_drawableWidth || height != m_drawableHeight;
  const char* direct = "drawing straight to the window";
  // Four cases follow. Window size without samples draws directly. Samples alone or scaling alone
  // needs just the scene target. Both together also need the resolve target: 960x540 with 4
  // samples for a 1920x1080 window is drawn multisampled, resolved at 960x540 and then stretched.
  // If a target cannot be made, the pass falls back to the window.
  m->offscreen = (scaled || samples > 0) && MakeTarget(m->scene, width, height, samples, true, direct);
  if (m->offscreen && scaled && samples > 0) m->offscreen = MakeTarget(m->resolve, width, height, 0, false, direct);
  if (!m->offscreen) {
    // The fallback draws at the window's own size, so the viewport must not keep the scaled one.
    width = m_drawableWidth;
    height = m_drawableHeight;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m->offscreen ? m->scene.fbo : GLuint(m->windowFbo));
  glViewport(0, 0, width, height);
  // Clearing obeys the scissor rectangle and the write masks. A previous draw with depth writes
  // off would otherwise leave old depth in place, so these are reset before glClear.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlDevice::EndScenePass() {
  // A direct pass has already drawn into the window.
  if (!m->offscreen) return;
  GLuint src = m->scene.fbo;
  const int w = m->scene.width, h = m->scene.height;
  if (m->scene.samples > 0 && (w != m_drawableWidth || h != m_drawableHeight)) {
    // A multisampled target resolves only at its own size; scale from the resolved copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m->resolve.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    src = m->resolve.fbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m->windowFbo));
  // Equal sizes copy pixel for pixel; a scaled scene is smoothed with linear filtering.
  glBlitFramebuffer(0, 0, w, h, 0, 0, m_drawableWidth, m_drawableHeight, GL_COLOR_BUFFER_BIT,
                    (w == m_drawableWidth && h == m_drawableHeight) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m->windowFbo));
}

// Opens a pass that draws into a texture through the shared multisampled target. On true the
// caller draws and then calls EndTexturePass, which is what puts the picture into the texture; on
// false no pass is open.
bool GlDevice::BeginTexturePass(Texture& target, int samples, const Color& clear) {
  // After a failure (a lost context) pictures stay empty rather than retrying every frame.
  if (!m->ok || m->passFailed) return false;
  const int w = target.Width(), h = target.Height();
  // The texture's storage comes from the first upload (zeros for a target).
  const GLuint tex = UploadTexture(target);
  // The lookup inserts 0 for a texture seen for the first time, which means its framebuffer still
  // has to be made.
  GLuint& fbo = m->textureFbos[tex];
  bool ok = fbo != 0;
  if (!ok) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok)
      LogWarning("render", "cannot draw into a " + std::to_string(w) + "x" + std::to_string(h) +
                               " texture (lost context?); pictures stay empty");
  }
  // One pass target of the largest size asked for serves every picture.
  const int pw = std::max(w, m->pass.width), ph = std::max(h, m->pass.height);
  // The pass target grows and does not shrink between passes: 256x512 followed by 512x256 leaves
  // it at 512x512. A different sample count rebuilds it.
  ok = ok && MakeTarget(m->pass, pw, ph, std::min(samples, m->maxSamples), true, "pictures stay empty");
  if (!ok) {
    m->passFailed = true;
    // The map entry is removed with its framebuffer, and the window is bound again because the
    // attempts above may have left another framebuffer bound.
    glDeleteFramebuffers(1, &fbo);
    m->textureFbos.erase(tex);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m->windowFbo));
    return false;
  }
  m->framesWithoutPass = 0;
  m->passFbo = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, m->pass.fbo);
  // The target may be larger than this picture, which uses its lower-left w by h corner. The size
  // is kept in passSize so that EndTexturePass copies the same corner.
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m->passSize[0] = w;
  m->passSize[1] = h;
  return true;
}

void GlDevice::EndTexturePass() {
  if (!m->passFbo) return;
  // Resolving a multisampled target needs the same rectangle on both sides.
  const int w = m->passSize[0], h = m->passSize[1];
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m->pass.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m->passFbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The next passes and DoBeginFrame expect the window to be bound.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m->windowFbo));
  m->passFbo = 0;
}

void GlDevice::BeginOverlayPass() {
  // The overlay is drawn at full window resolution even when the scene was scaled, so EndScenePass
  // must come first or its copy would cover the overlay.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m->windowFbo));
  glViewport(0, 0, m_drawableWidth, m_drawableHeight);
}

// Nothing reaches GL here: UseProgram sends these values with the next draws, so they must be set
// before the draws that need them.
void GlDevice::SetFrameParams(const FrameParams& params) { m->frame = params; }

namespace {

// Sets each piece of state from the draw's parameters, on or off, so a draw does not inherit
// depth, culling, blending or scissor settings from the one before.
void ApplyState(const DrawParams& p, int drawableHeight) {
  if (p.depthTest)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  // With less-or-equal, a surface drawn again at exactly the same depth still passes.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
  if (p.cull == CullMode::Back) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  switch (p.blend) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      // Colour and alpha use separate factors so that coverage adds up properly in a transparent
      // target: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give
      // 0.5.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      // Light is added in proportion to its alpha, while the target's alpha stays as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case BlendMode::Premultiplied:
      glEnable(GL_BLEND);
      // The colour has already been multiplied by its alpha, so it is added whole.
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  // The rectangle counts from the top: in a drawable 100 high, one that starts at 10 and is 20
  // high gets the GL origin 100 - 10 - 20 = 70. Negative sizes become 0, since GL rejects them.
  if (p.scissor) {
    glEnable(GL_SCISSOR_TEST);
    // GL counts scissor rows from the bottom.
    glScissor(p.scissorRect[0], drawableHeight - p.scissorRect[1] - p.scissorRect[3], std::max(0, p.scissorRect[2]),
              std::max(0, p.scissorRect[3]));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

// Makes the GL texture at first use and afterwards sends just the changed rows. It leaves the
// texture bound to the active unit, and UseProgram relies on that for sampling.
GLuint UploadTexture(Texture& t) {
  GLuint id = t.GpuHandle();
  if (!id) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLint filter = t.Filter() == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = t.Wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // No mipmaps are uploaded, so the minifying filter has to be one that does without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A target starts transparent, whether or not a pass ever draws into it.
    const std::vector<uint8_t> zeros(t.IsTarget() ? size_t(t.Width()) * size_t(t.Height()) * 4 : 0, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.IsTarget() ? zeros.data() : t.Pixels().data());
    t.SetGpuHandle(id);
    t.MarkUploaded();
    return id;
  }
  glBindTexture(GL_TEXTURE_2D, id);
  if (t.DirtyEnd() > t.DirtyBegin()) {
    // Whole rows: a glyph atlas grows by bands, and rows keep the upload contiguous.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The dirty range excludes its end: begin 3 and end 5 send two rows, starting 3 * width * 4
    // bytes into the pixels.
    const int y = t.DirtyBegin(), h = t.DirtyEnd() - t.DirtyBegin();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, t.Width(), h, GL_RGBA, GL_UNSIGNED_BYTE,
                    t.Pixels().data() + size_t(y) * size_t(t.Width()) * 4);
    t.MarkUploaded();
  }
  return id;
}

}  // namespace

// Binds the program of the kind with the frame's and the draw's values; false if unusable.
bool GlDevice::UseProgram(const DrawParams& p, bool pixelSpace) {
  State& s = *m;
  const GLuint whiteTex = s.whiteTex;
  const Program& prog = s.programs[size_t(p.shader)];
  // A kind whose shader failed is skipped here, and the draw calls return without drawing.
  if (!prog.id) return false;
  // glUniform calls act on the bound program, so this has to precede the sends below.
  if (s.boundProgram != prog.id) {
    glUseProgram(prog.id);
    s.boundProgram = prog.id;
  }
  const FrameParams& f = s.frame;
  SentUniforms& h = *prog.sent;
  // Taken before the sends so that a program's first draw sends everything; h.known is set after
  // the last of them. The record belongs to the program, so kinds that share one also share this.
  const bool k = h.known;
  SendChanged(k, h.viewProj, f.viewProj, [&] { glUniformMatrix4fv(prog.viewProj, 1, GL_FALSE, &f.viewProj[0][0]); });
  SendChanged(k, h.toLight, f.toLight, [&] { glUniform3fv(prog.toLight, 1, &f.toLight[0]); });
  SendChanged(k, h.lightColor, f.lightColor, [&] { glUniform3fv(prog.lightColor, 1, &f.lightColor[0]); });
  SendChanged(k, h.ambient, f.ambient, [&] { glUniform3fv(prog.ambient, 1, &f.ambient[0]); });
  SendChanged(k, h.cameraPos, f.cameraPos, [&] { glUniform3fv(prog.cameraPos, 1, &f.cameraPos[0]); });
  SendChanged(k, h.rim, f.rim, [&] { glUniform1f(prog.rim, f.rim); });
  SendChanged(k, h.specular, f.specular, [&] { glUniform1f(prog.specular, f.specular); });
  SendChanged(k, h.targetSize, f.targetSize, [&] { glUniform2fv(prog.targetSize, 1, &f.targetSize[0]); });
  const float pixels = pixelSpace ? 1.0f : 0.0f;
  SendChanged(k, h.pixelSpace, pixels, [&] { glUniform1f(prog.pixelSpace, pixels); });
  SendChanged(k, h.color, p.color, [&] { glUniform4fv(prog.color, 1, &p.color[0]); });
  SendChanged(k, h.color0, p.color0, [&] { glUniform4fv(prog.color0, 1, &p.color0[0]); });
  SendChanged(k, h.color1, p.color1, [&] { glUniform4fv(prog.color1, 1, &p.color1[0]); });
  SendChanged(k, h.ratioWH, p.ratioWH, [&] { glUniform1f(prog.ratioWH, p.ratioWH); });
  SendChanged(k, h.offset, p.offset, [&] { glUniform1f(prog.offset, p.offset); });
  SendChanged(k, h.opacity, p.opacity, [&] { glUniform1f(prog.opacity, p.opacity); });
  const float soft = p.softDot ? 1.0f : 0.0f;
  SendChanged(k, h.softDot, soft, [&] { glUniform1f(prog.softDot, soft); });
  // Every program samples unit 0; its sampler uniform is set once.
  if (!k) glUniform1i(prog.tex, 0);
  h.known = true;
  // The upload or bind below acts on the active unit, and unit 0 is the one the sampler reads.
  glActiveTexture(GL_TEXTURE0);
  if (p.texture)
    UploadTexture(*p.texture);
  else
    glBindTexture(GL_TEXTURE_2D, whiteTex);
  return true;
}

void GlDevice::DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) {
  // Uploads when the mesh has no GPU copy or its version has moved on. A changed mesh keeps its
  // handle, vertex array and buffers and gets new contents.
  if (mesh.GpuHandle() == 0 || mesh.GpuVersion() != mesh.Version()) {
    const MeshData& d = mesh.Data();
    std::vector<MeshVertex> verts(d.positions.size());
    for (size_t i = 0; i < verts.size(); ++i) {
      verts[i].pos = d.positions[i];
      // Attribute lists may be shorter than the positions: missing entries get an upward normal,
      // zero uvs and white.
      verts[i].normal = i < d.normals.size() ? d.normals[i] : Vec3(0, 1, 0);
      verts[i].uv = i < d.uvs.size() ? d.uvs[i] : Vec2(0);
      verts[i].color = i < d.colors.size() ? d.colors[i].ToVec4() : Vec4(1);
    }
    uint32_t handle = mesh.GpuHandle();
    if (!handle) handle = m->nextMesh++;
    GpuMesh& g = m->meshes[handle];
    // The attribute layout is recorded once per mesh. Refilling the buffers later keeps their
    // names, so the recorded pointers stay valid.
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      const GLsizei vs = sizeof(MeshVertex);
      Attrib(0, 3, vs, offsetof(MeshVertex, pos));
      Attrib(1, 3, vs, offsetof(MeshVertex, normal));
      Attrib(2, 2, vs, offsetof(MeshVertex, uv));
      Attrib(3, 4, vs, offsetof(MeshVertex, color));
      // The per-instance attributes read from one buffer shared by all meshes, which is refilled
      // before each draw.
      glBindBuffer(GL_ARRAY_BUFFER, m->instanceVbo);
      const GLsizei is = sizeof(InstanceData);
      // A matrix attribute takes four locations, one per column: 4 to 7, with the instance colour
      // at 8. The offsets count from the start of InstanceData, so the matrix must stay its first
      // field.
      for (GLuint c = 0; c < 4; ++c) Attrib(4 + c, 4, is, sizeof(Vec4) * c, 1);
      Attrib(8, 4, is, offsetof(InstanceData, color), 1);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    }
    // The index buffer binding belongs to the vertex array, so this must be bound before the index
    // upload or the data would go to another mesh's buffer.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                 GL_STATIC_DRAW);
    g.indexCount = GLsizei(d.indices.size());
    // Storing the version marks this content as uploaded; the test at the top compares against it.
    mesh.SetGpuHandle(handle, mesh.Version());
  }
  auto it = m->meshes.find(mesh.GpuHandle());
  if (it == m->meshes.end() || !UseProgram(params, false)) return;
  ApplyState(params, m_drawableHeight);
  // The array buffer binding is not part of a vertex array, so filling the instance buffer before
  // binding the mesh's vao is fine.
  glBindBuffer(GL_ARRAY_BUFFER, m->instanceVbo);
  // Orphaning the buffer lets the driver keep the previous draw's data in flight.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(InstanceData)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(InstanceData)), instances);
  glBindVertexArray(it->second.vao);
  glDrawElementsInstanced(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  glBindVertexArray(0);
}

void GlDevice::DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) {
  // Overlay vertices are given in pixels; the flag tells the shader so through u_pixelSpace.
  if (!UseProgram(params, params.shader == ShaderKind::Overlay)) return;
  ApplyState(params, m_drawableHeight);
  glBindVertexArray(m->dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, m->dynamicVbo);
  // The old storage is dropped before the new data goes in, as in DoDrawMesh, so the driver need
  // not wait for an earlier draw to finish reading.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(DynamicVertex)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(DynamicVertex)), vertices);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
  glBindVertexArray(0);
}

void GlDevice::DoDrawFullscreen(const DrawParams& params) {
  // Works on a copy so that a material's depth and culling settings cannot hide the full-screen
  // triangle or leave depth behind. The caller's blend mode and opacity still apply, which the
  // background cross-fade depends on.
  DrawParams p = params;
  p.depthTest = false;
  p.depthWrite = false;
  p.cull = CullMode::None;
  if (!UseProgram(p, false)) return;
  ApplyState(p, m_drawableHeight);
  // The core profile refuses to draw without a vertex array, even one with no attributes. The
  // three corners come from the vertex shader.
  glBindVertexArray(m->emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

bool GlDevice::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  rgba.resize(size_t(width) * size_t(height) * 4);
  // Reads the window, so an offscreen scene shows up here after EndScenePass has copied it.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m->windowFbo));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run from the bottom; pictures from the top.
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Rows are swapped in pairs from the outside in. With a height of 5, rows 0 and 4 and rows 1 and
  // 3 change places, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + size_t(y) * row;
    uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window has no meaningful alpha
  return glGetError() == GL_NO_ERROR;
}

// Frees a mesh's own objects; the instance buffer it reads from is shared and stays. Unknown
// handles are ignored.
void GlDevice::ReleaseMesh(uint32_t handle) {
  auto it = m->meshes.find(handle);
  if (it == m->meshes.end()) return;
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  glDeleteBuffers(1, &it->second.ebo);
  m->meshes.erase(it);
}

void GlDevice::ReleaseTexture(uint32_t handle) {
  GLuint id = handle;
  // The framebuffer entry goes with the texture because GL may hand out the same name again, and a
  // new texture would then find the old one's framebuffer.
  if (auto it = m->textureFbos.find(id); it != m->textureFbos.end()) {
    glDeleteFramebuffers(1, &it->second);
    m->textureFbos.erase(it);
  }
  glDeleteTextures(1, &id);
}

}  // namespace eng
