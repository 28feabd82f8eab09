#include "engine/render/gl_device.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL2, which is OpenGL ES 3.0
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// What the context holds, as this device last set it: each setter calls GL only when the value
// changes. A frame draws a few dozen calls that mostly share their state, and in the browser
// every GL call is a trip through JavaScript into the GPU process, so the calls that repeat a
// value are most of the cost. The device is the only user of its context; objects it deletes
// are forgotten here, as GL unbinds them and may hand their names out again.
class GlState {
 public:
  // Values this device never changes, set once; the rest start unknown.
  void Init() {
    *this = GlState{};
    glActiveTexture(GL_TEXTURE0);  // every program samples unit 0
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glClearDepthf(1);
  }

  void Cap(GLenum cap, bool on) {
    int8_t& held = cap == GL_DEPTH_TEST  ? m_depthTest
                   : cap == GL_CULL_FACE ? m_cull
                   : cap == GL_BLEND     ? m_blend
                                         : m_scissor;
    if (held == int8_t(on)) return;
    held = int8_t(on);
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  }
  void DepthMask(bool on) {
    if (m_depthMask == int8_t(on)) return;
    m_depthMask = int8_t(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void Blend(BlendMode mode) {
    Cap(GL_BLEND, mode != BlendMode::Opaque);
    if (mode == BlendMode::Opaque || m_blendFunc == int8_t(mode)) return;
    m_blendFunc = int8_t(mode);
    switch (mode) {
      case BlendMode::Alpha:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
      case BlendMode::Premultiplied:
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Opaque:
        break;
    }
  }
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (SameRect(m_scissorRect, x, y, w, h)) return;
    glScissor(x, y, w, h);
  }
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (SameRect(m_viewport, x, y, w, h)) return;
    glViewport(x, y, w, h);
  }
  void ClearColor(float r, float g, float b, float a) {
    const Vec4 c(r, g, b, a);
    if (m_clearKnown && m_clearColor == c) return;
    m_clearKnown = true;
    m_clearColor = c;
    glClearColor(r, g, b, a);
  }

  void BindProgram(GLuint id) {
    if (m_program == id) return;
    m_program = id;
    glUseProgram(id);
  }
  void BindVertexArray(GLuint id) {
    if (m_vao == id) return;
    m_vao = id;
    glBindVertexArray(id);
  }
  void BindArrayBuffer(GLuint id) {
    if (m_arrayBuffer == id) return;
    m_arrayBuffer = id;
    glBindBuffer(GL_ARRAY_BUFFER, id);
  }
  void BindTexture(GLuint id) {
    if (m_texture == id) return;
    m_texture = id;
    glBindTexture(GL_TEXTURE_2D, id);
  }
  // GL_FRAMEBUFFER binds both the draw and the read side.
  void BindFramebuffer(GLenum target, GLuint id) {
    const bool draw = target != GL_READ_FRAMEBUFFER, read = target != GL_DRAW_FRAMEBUFFER;
    if ((!draw || m_drawFbo == id) && (!read || m_readFbo == id)) return;
    if (draw && read && (m_drawFbo == id) != (m_readFbo == id))
      target = m_drawFbo == id ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    if (draw) m_drawFbo = id;
    if (read) m_readFbo = id;
    glBindFramebuffer(target, id);
  }

  // After deleting GL objects: a binding to a deleted name falls back to 0 in GL.
  void ForgetVertexArray(GLuint id) { Forget(m_vao, id); }
  void ForgetBuffer(GLuint id) { Forget(m_arrayBuffer, id); }
  void ForgetTexture(GLuint id) { Forget(m_texture, id); }
  void ForgetFramebuffer(GLuint id) {
    Forget(m_drawFbo, id);
    Forget(m_readFbo, id);
  }

 private:
  static constexpr GLuint kUnknown = ~GLuint(0);
  static void Forget(GLuint& held, GLuint id) {
    if (held == id) held = 0;
  }
  static bool SameRect(GLint (&held)[4], GLint x, GLint y, GLint w, GLint h) {
    if (held[0] == x && held[1] == y && held[2] == w && held[3] == h) return true;
    held[0] = x;
    held[1] = y;
    held[2] = w;
    held[3] = h;
    return false;
  }

  int8_t m_depthTest = -1, m_cull = -1, m_blend = -1, m_scissor = -1, m_depthMask = -1, m_blendFunc = -1;
  GLint m_scissorRect[4] = {-1, -1, -1, -1};
  GLint m_viewport[4] = {-1, -1, -1, -1};
  bool m_clearKnown = false;
  Vec4 m_clearColor{0};
  GLuint m_program = kUnknown, m_vao = kUnknown, m_arrayBuffer = kUnknown, m_texture = kUnknown;
  GLuint m_drawFbo = kUnknown, m_readFbo = kUnknown;
};

// Waiting for the GPU (a completeness or error query) costs a round trip to the GPU process in
// the browser and a pipeline drain natively, so only debug builds ask; our targets use formats
// GL requires to be renderable at any sample count up to GL_MAX_SAMPLES.
#ifdef NDEBUG
constexpr bool kCheckGl = false;
#else
constexpr bool kCheckGl = true;
#endif

GLuint UploadTexture(GlState& gl, Texture& t);

// GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so the right buffer
// and vertex array must be bound before the call. A divisor of 1 advances the attribute once per
// instance instead of once per vertex.
void Attrib(GLuint location, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  if (divisor) glVertexAttribDivisor(location, divisor);
}

GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

// The compile log of a stage that failed, for the error line.
std::string CompileLog(GLuint shader, const char* stage) {
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return "";
  char log[2048] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  return std::string(stage) + " stage: " + log;
}

// One program from a kind's two stages; 0 (and one error line) when a stage or the link fails.
// Only the link status is asked for (each query waits for the compiler); the stages' own logs
// only when it failed.
GLuint LinkProgram(const std::string& header, const ShaderSource& src, const char* what) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, header + src.vertex);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, header + src.fragment);
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  GLint linked = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    LogError("render", std::string("shader ") + what + " does not build: " + CompileLog(vs, "vertex") +
                           CompileLog(fs, "fragment") + log);
    glDeleteProgram(id);
    id = 0;
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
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
void MakeDynamicVertexArray(GlState& gl, GLuint& vao, GLuint& vbo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  gl.BindVertexArray(vao);
  gl.BindArrayBuffer(vbo);
  const GLsizei ds = sizeof(DynamicVertex);
  Attrib(0, 3, ds, offsetof(DynamicVertex, pos));
  Attrib(2, 2, ds, offsetof(DynamicVertex, uv));
  Attrib(3, 4, ds, offsetof(DynamicVertex, color));
}

// What an untextured draw samples.
GLuint MakeWhiteTexture(GlState& gl) {
  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint id = 0;
  glGenTextures(1, &id);
  gl.BindTexture(id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return id;
}

void DestroyTarget(GlState& gl, RenderTarget& t) {
  gl.ForgetFramebuffer(t.fbo);
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

// `fallback` says what happens instead when the target cannot be made.
// A new target of the same formats makes no wait: the completeness check is for debug builds.
bool MakeTarget(GlState& gl, RenderTarget& t, int w, int h, int samples, bool withDepth, const char* fallback) {
  if (t.fbo && t.width == w && t.height == h && t.samples == samples) return true;
  DestroyTarget(gl, t);
  t.width = w;
  t.height = h;
  t.samples = samples;
  glGenFramebuffers(1, &t.fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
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
  const bool ok = !kCheckGl || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) {
    LogWarning("render", "offscreen target " + std::to_string(w) + "x" + std::to_string(h) + " with " +
                             std::to_string(samples) + " samples is incomplete; " + fallback);
    DestroyTarget(gl, t);
  }
  return ok;
}

}  // namespace

struct GlDevice::State {
  bool ok = false;
  bool es = false;
  int maxSamples = 0;
  GlState gl;
  std::array<Program, size_t(ShaderKind::Count)> programs;
  std::unordered_map<uint32_t, GpuMesh> meshes;
  uint32_t nextMesh = 1;
  std::vector<MeshVertex> meshVertices;  // a mesh's vertices on their way to the GPU
  GLuint instanceVbo = 0;
  GLuint dynamicVao = 0, dynamicVbo = 0;
  GLuint emptyVao = 0;
  GLuint whiteTex = 0;
  GLint windowFbo = 0;
  RenderTarget scene;    // the 3D pass when scaled or multisampled
  RenderTarget resolve;  // single-sample copy when both
  bool offscreen = false;
  // Texture passes draw into `pass` (multisampled, with depth) and resolve into the target
  // texture's own framebuffer; `pass` goes after a while without passes.
  RenderTarget pass;
  std::unordered_map<GLuint, GLuint> textureFbos;  // target texture -> its framebuffer
  GLuint passFbo = 0;                              // the target of the open texture pass
  int framesWithoutPass = 0;
  int passSize[2] = {0, 0};
  bool passFailed = false;  // warned once
  bool errorReported = false;
  FrameParams frame;
};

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
  // Browsers and some platforms render the window into a framebuffer other than 0; it is the
  // one bound while the window's context is new, and stays the window's.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m->windowFbo);
  m->gl.Init();
  const bool allOk = BuildPrograms(m->es, m->programs);
  glGenBuffers(1, &m->instanceVbo);
  MakeDynamicVertexArray(m->gl, m->dynamicVao, m->dynamicVbo);
  glGenVertexArrays(1, &m->emptyVao);
  m->whiteTex = MakeWhiteTexture(m->gl);
  m->ok = allOk;
}

GlDevice::~GlDevice() {
  if (RenderDevice::Active() == this) RenderDevice::SetActive(nullptr);
  for (auto& [id, g] : m->meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  }
  for (size_t k = 0; k < m->programs.size(); ++k) {
    const GLuint id = m->programs[k].id;
    const bool shared =
        std::any_of(m->programs.begin(), m->programs.begin() + k, [id](const Program& p) { return p.id == id; });
    if (id && !shared) glDeleteProgram(id);
  }
  glDeleteBuffers(1, &m->instanceVbo);
  glDeleteBuffers(1, &m->dynamicVbo);
  glDeleteVertexArrays(1, &m->dynamicVao);
  glDeleteVertexArrays(1, &m->emptyVao);
  glDeleteTextures(1, &m->whiteTex);
  DestroyTarget(m->gl, m->scene);
  DestroyTarget(m->gl, m->resolve);
  DestroyTarget(m->gl, m->pass);
  for (auto& [tex, fbo] : m->textureFbos) glDeleteFramebuffers(1, &fbo);
}

bool GlDevice::Ok() const { return m->ok; }

void GlDevice::DoBeginFrame() {
  // The pass target of a window that showed pictures a while ago is not kept for ever.
  if (m->pass.fbo && ++m->framesWithoutPass > 120) DestroyTarget(m->gl, m->pass);
}

void GlDevice::DoEndFrame() {
  if (!kCheckGl || m->errorReported) return;
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    m->errorReported = true;
    LogError("render", "GL error " + std::to_string(error) + " in a frame (reported once)");
  }
}

void GlDevice::BeginScenePass(int width, int height, int samples, const Color& clear) {
  GlState& gl = m->gl;
  samples = std::min(samples, m->maxSamples);
  const bool scaled = width != m_drawableWidth || height != m_drawableHeight;
  const char* direct = "drawing straight to the window";
  m->offscreen = (scaled || samples > 0) && MakeTarget(gl, m->scene, width, height, samples, true, direct);
  if (m->offscreen && scaled && samples > 0) m->offscreen = MakeTarget(gl, m->resolve, width, height, 0, false, direct);
  if (!m->offscreen) {
    width = m_drawableWidth;
    height = m_drawableHeight;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, m->offscreen ? m->scene.fbo : GLuint(m->windowFbo));
  gl.Viewport(0, 0, width, height);
  gl.Cap(GL_SCISSOR_TEST, false);
  gl.DepthMask(true);
  gl.ClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlDevice::EndScenePass() {
  if (!m->offscreen) return;
  GlState& gl = m->gl;
  GLuint src = m->scene.fbo;
  const int w = m->scene.width, h = m->scene.height;
  gl.Cap(GL_SCISSOR_TEST, false);  // a blit is scissored too
  if (m->scene.samples > 0 && (w != m_drawableWidth || h != m_drawableHeight)) {
    // A multisampled target resolves only at its own size; scale from the resolved copy.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, src);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m->resolve.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    src = m->resolve.fbo;
  }
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, src);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m->windowFbo));
  glBlitFramebuffer(0, 0, w, h, 0, 0, m_drawableWidth, m_drawableHeight, GL_COLOR_BUFFER_BIT,
                    (w == m_drawableWidth && h == m_drawableHeight) ? GL_NEAREST : GL_LINEAR);
}

bool GlDevice::BeginTexturePass(Texture& target, int samples, const Color& clear) {
  // After a failure (a lost context) pictures stay empty rather than retrying every frame.
  if (!m->ok || m->passFailed) return false;
  GlState& gl = m->gl;
  const int w = target.Width(), h = target.Height();
  // The texture's storage comes from the first upload (zeros for a target).
  const GLuint tex = UploadTexture(gl, target);
  GLuint& fbo = m->textureFbos[tex];
  bool ok = fbo != 0;
  if (!ok) {
    glGenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    ok = !kCheckGl || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok)
      LogWarning("render", "cannot draw into a " + std::to_string(w) + "x" + std::to_string(h) +
                               " texture (lost context?); pictures stay empty");
  }
  // One pass target of the largest size asked for serves every picture.
  const int pw = std::max(w, m->pass.width), ph = std::max(h, m->pass.height);
  ok = ok && MakeTarget(gl, m->pass, pw, ph, std::min(samples, m->maxSamples), true, "pictures stay empty");
  if (!ok) {
    m->passFailed = true;
    gl.ForgetFramebuffer(fbo);
    glDeleteFramebuffers(1, &fbo);
    m->textureFbos.erase(tex);
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(m->windowFbo));
    return false;
  }
  m->framesWithoutPass = 0;
  m->passFbo = fbo;
  gl.BindFramebuffer(GL_FRAMEBUFFER, m->pass.fbo);
  gl.Viewport(0, 0, w, h);
  gl.Cap(GL_SCISSOR_TEST, false);
  gl.DepthMask(true);
  gl.ClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m->passSize[0] = w;
  m->passSize[1] = h;
  return true;
}

void GlDevice::EndTexturePass() {
  if (!m->passFbo) return;
  GlState& gl = m->gl;
  // Resolving a multisampled target needs the same rectangle on both sides.
  const int w = m->passSize[0], h = m->passSize[1];
  gl.Cap(GL_SCISSOR_TEST, false);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m->pass.fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m->passFbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  m->passFbo = 0;
}

void GlDevice::BeginOverlayPass() {
  m->gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m->windowFbo));
  m->gl.Viewport(0, 0, m_drawableWidth, m_drawableHeight);
}

// Nothing reaches GL here: UseProgram sends these values with the next draws, so they must be set
// before the draws that need them.
void GlDevice::SetFrameParams(const FrameParams& params) { m->frame = params; }

namespace {

void ApplyState(GlState& gl, const DrawParams& p, int drawableHeight) {
  gl.Cap(GL_DEPTH_TEST, p.depthTest);
  gl.DepthMask(p.depthWrite);
  gl.Cap(GL_CULL_FACE, p.cull == CullMode::Back);
  gl.Blend(p.blend);
  gl.Cap(GL_SCISSOR_TEST, p.scissor);
  if (p.scissor) {
    // GL counts scissor rows from the bottom.
    gl.Scissor(p.scissorRect[0], drawableHeight - p.scissorRect[1] - p.scissorRect[3], std::max(0, p.scissorRect[2]),
               std::max(0, p.scissorRect[3]));
  }
}

GLuint UploadTexture(GlState& gl, Texture& t) {
  GLuint id = t.GpuHandle();
  if (!id) {
    glGenTextures(1, &id);
    gl.BindTexture(id);
    const GLint filter = t.Filter() == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = t.Wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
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
  gl.BindTexture(id);
  if (t.DirtyEnd() > t.DirtyBegin()) {
    // Whole rows: a glyph atlas grows by bands, and rows keep the upload contiguous.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int y = t.DirtyBegin(), h = t.DirtyEnd() - t.DirtyBegin();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, t.Width(), h, GL_RGBA, GL_UNSIGNED_BYTE,
                    t.Pixels().data() + size_t(y) * size_t(t.Width()) * 4);
    t.MarkUploaded();
  }
  return id;
}

// Fills the bound array buffer with a draw's vertices or instances in one call. A new store
// each time (orphaning) lets the draws still in flight keep reading the old one: writing into
// a buffer the GPU has yet to read would make the driver wait or copy.
void Stream(const void* data, size_t bytes) { glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STREAM_DRAW); }

}  // namespace

// Binds the program of the kind with the frame's and the draw's values; false if unusable.
bool GlDevice::UseProgram(const DrawParams& p, bool pixelSpace) {
  State& s = *m;
  const Program& prog = s.programs[size_t(p.shader)];
  if (!prog.id) return false;
  s.gl.BindProgram(prog.id);
  const FrameParams& f = s.frame;
  SentUniforms& h = *prog.sent;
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
  if (p.texture)
    UploadTexture(s.gl, *p.texture);
  else
    s.gl.BindTexture(s.whiteTex);
  return true;
}

// Static meshes are uploaded once (and again only after their data changed); the mesh's own
// vertex array then holds every binding its draws need.
void GlDevice::UploadMesh(Mesh& mesh) {
  GlState& gl = m->gl;
  const MeshData& d = mesh.Data();
  std::vector<MeshVertex>& verts = m->meshVertices;
  verts.resize(d.positions.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    verts[i].pos = d.positions[i];
    verts[i].normal = i < d.normals.size() ? d.normals[i] : Vec3(0, 1, 0);
    verts[i].uv = i < d.uvs.size() ? d.uvs[i] : Vec2(0);
    verts[i].color = i < d.colors.size() ? d.colors[i].ToVec4() : Vec4(1);
  }
  uint32_t handle = mesh.GpuHandle();
  if (!handle) handle = m->nextMesh++;
  GpuMesh& g = m->meshes[handle];
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    gl.BindVertexArray(g.vao);
    gl.BindArrayBuffer(g.vbo);
    const GLsizei vs = sizeof(MeshVertex);
    Attrib(0, 3, vs, offsetof(MeshVertex, pos));
    Attrib(1, 3, vs, offsetof(MeshVertex, normal));
    Attrib(2, 2, vs, offsetof(MeshVertex, uv));
    Attrib(3, 4, vs, offsetof(MeshVertex, color));
    gl.BindArrayBuffer(m->instanceVbo);
    const GLsizei is = sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c) Attrib(4 + c, 4, is, sizeof(Vec4) * c, 1);
    Attrib(8, 4, is, offsetof(InstanceData, color), 1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);  // part of the vertex array's state
  }
  gl.BindVertexArray(g.vao);
  gl.BindArrayBuffer(g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
               GL_STATIC_DRAW);
  g.indexCount = GLsizei(d.indices.size());
  mesh.SetGpuHandle(handle, mesh.Version());
}

void GlDevice::DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) {
  if (mesh.GpuHandle() == 0 || mesh.GpuVersion() != mesh.Version()) UploadMesh(mesh);
  auto it = m->meshes.find(mesh.GpuHandle());
  if (it == m->meshes.end() || !UseProgram(params, false)) return;
  GlState& gl = m->gl;
  ApplyState(gl, params, m_drawableHeight);
  gl.BindArrayBuffer(m->instanceVbo);
  Stream(instances, count * sizeof(InstanceData));
  gl.BindVertexArray(it->second.vao);
  glDrawElementsInstanced(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
}

void GlDevice::DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) {
  if (!UseProgram(params, params.shader == ShaderKind::Overlay)) return;
  GlState& gl = m->gl;
  ApplyState(gl, params, m_drawableHeight);
  gl.BindVertexArray(m->dynamicVao);
  gl.BindArrayBuffer(m->dynamicVbo);
  Stream(vertices, count * sizeof(DynamicVertex));
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
}

void GlDevice::DoDrawFullscreen(const DrawParams& params) {
  DrawParams p = params;
  p.depthTest = false;
  p.depthWrite = false;
  p.cull = CullMode::None;
  if (!UseProgram(p, false)) return;
  ApplyState(m->gl, p, m_drawableHeight);
  m->gl.BindVertexArray(m->emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

bool GlDevice::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  rgba.resize(size_t(width) * size_t(height) * 4);
  m->gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m->windowFbo));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run from the bottom; pictures from the top.
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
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

void GlDevice::ReleaseMesh(uint32_t handle) {
  auto it = m->meshes.find(handle);
  if (it == m->meshes.end()) return;
  m->gl.ForgetVertexArray(it->second.vao);
  m->gl.ForgetBuffer(it->second.vbo);
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  glDeleteBuffers(1, &it->second.ebo);
  m->meshes.erase(it);
}

void GlDevice::ReleaseTexture(uint32_t handle) {
  GLuint id = handle;
  if (auto it = m->textureFbos.find(id); it != m->textureFbos.end()) {
    m->gl.ForgetFramebuffer(it->second);
    glDeleteFramebuffers(1, &it->second);
    m->textureFbos.erase(it);
  }
  m->gl.ForgetTexture(id);
  glDeleteTextures(1, &id);
}

}  // namespace eng
