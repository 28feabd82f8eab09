// Shader bodies in GLSL ES 3.00; GlDevice prefixes "#version 330 core" on desktops and
// "#version 300 es" with precisions in browsers. Locations match GlDevice's vertex layouts.
#include "engine/render/gl_device.h"

namespace eng {
namespace {

// The instance matrix arrives as four column vectors in locations 4 to 7 and is put back together
// here. v_normal keeps the model's scale in its length, so a fragment shader that needs a
// direction has to normalise it, as kLitFragment does.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 8) in vec4 i_color;
uniform mat4 u_viewProj;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
  mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = model * vec4(a_pos, 1.0);
  v_worldPos = world.xyz;
  // Rings are scaled uniformly; the inverse-transpose is not worth its cost here.
  v_normal = mat3(model) * a_normal;
  v_uv = a_uv;
  v_color = a_color * i_color;
  gl_Position = u_viewProj * world;
}
)";

// What every mesh fragment shader receives.
const char* kMeshFragmentHead = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
)";

// Relies on kMeshFragmentHead for its inputs and output. With a unit u_toLight, wrap runs from 0
// to 1 and is squared: a face towards the light gets 1, one side-on 0.25, one facing away 0. Back
// faces flip the normal so both sides of a double-sided surface are lit. Rim and specular add to
// the colour only, never to alpha.
const char* kLitFragment = R"(
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
uniform float u_rim;
uniform float u_specular;
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = u_color * v_color * texture(u_tex, v_uv);
  // Wrap lighting: the far side settles on the ambient level instead of going black.
  float wrap = dot(n, u_toLight) * 0.5 + 0.5;
  vec3 toEye = normalize(u_cameraPos - v_worldPos);
  float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * u_rim;
  float spec = u_specular > 0.0 ? pow(max(dot(n, normalize(u_toLight + toEye)), 0.0), 40.0) * u_specular : 0.0;
  vec3 lit = base.rgb * (u_ambient + u_lightColor * wrap * wrap) + vec3(rim + spec);
  o_color = vec4(min(lit, vec3(1.0)), base.a);
}
)";

const char* kUnlitFragment = R"(
void main() {
  o_color = u_color * v_color * texture(u_tex, v_uv);
}
)";

// Only the texture's alpha is used, as glyph coverage; the colour comes wholly from the material
// and vertex tints.
const char* kTextFragment = R"(
void main() {
  vec4 c = u_color * v_color;
  o_color = vec4(c.rgb, c.a * texture(u_tex, v_uv).a);
}
)";

// Location 1 is skipped so that uv and colour keep the numbers they have in kMeshVertex. In pixel
// space the origin is the top left with y down: on an 800×600 target (0, 0) maps to (-1, 1) and
// (800, 600) to (1, -1). Otherwise positions must already be in world space, as no model matrix is
// applied.
const char* kDynamicVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec2 u_targetSize;
uniform float u_pixelSpace;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  if (u_pixelSpace > 0.5) {
    vec2 ndc = vec2(a_pos.x / u_targetSize.x * 2.0 - 1.0, 1.0 - a_pos.y / u_targetSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
  } else {
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
  }
}
)";

// The soft dot measures distance from the quad's centre, so uvs must span 0 to 1. Alpha is full up
// to 0.55, half at 0.775 and zero from 1.0 on, which hides the corners at about 1.41.
const char* kDynamicFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform float u_softDot;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 c = u_color * v_color * texture(u_tex, v_uv);
  if (u_softDot > 0.5) {
    float d = length(v_uv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.55, 1.0, d);
  }
  o_color = c;
}
)";

// Needs no vertex attributes: ids 0, 1 and 2 give p = (0,0), (2,0), (0,2), hence corners (-1,-1),
// (3,-1), (-1,3). Over the visible part v_uv runs from 0 to 1.
const char* kFullscreenVertex = R"(
out vec2 v_uv;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// k is the screen's aspect over the picture's. With a square screen and u_ratioWH 2, k is 0.5:
// u_offset -1 shows uv.x 0 to 0.5, and +1 shows 0.5 to 1. When k is above 1 the top and bottom are
// cropped evenly and the offset has no effect. The gradient uses the unflipped v_uv.y, so u_color0
// is at the top.
const char* kBackgroundFragment = R"(
in vec2 v_uv;
uniform vec4 u_color0;
uniform vec4 u_color1;
uniform float u_ratioWH;
uniform float u_offset;
uniform float u_opacity;
uniform vec2 u_targetSize;
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
void main() {
  // The picture covers the screen at its own aspect; when it is wider than the screen,
  // _Offset in [-1, 1] slides the visible part from its left edge to its right edge.
  vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y);
  float k = (u_targetSize.x / u_targetSize.y) / max(u_ratioWH, 0.0001);
  if (k <= 1.0) {
    uv.x = 0.5 + (uv.x - 0.5) * k + u_offset * (1.0 - k) * 0.5;
  } else {
    uv.y = 0.5 + (uv.y - 0.5) / k;
  }
  vec4 c = mix(u_color1, u_color0, v_uv.y) * texture(u_tex, uv);
  o_color = vec4(c.rgb, c.a * u_opacity);
}
)";

}  // namespace

// The outputs of each vertex body must match the inputs of the fragment body it is paired with, by
// name and type.
ShaderSource GetShaderSource(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Lit:
      return {kMeshVertex, std::string(kMeshFragmentHead) + kLitFragment};
    case ShaderKind::Unlit:
      return {kMeshVertex, std::string(kMeshFragmentHead) + kUnlitFragment};
    case ShaderKind::Text:
      return {kMeshVertex, std::string(kMeshFragmentHead) + kTextFragment};
    // One program source serves both; u_pixelSpace and u_softDot choose the behaviour at draw
    // time.
    case ShaderKind::Particle:
    case ShaderKind::Overlay:
      return {kDynamicVertex, kDynamicFragment};
    case ShaderKind::Background:
      return {kFullscreenVertex, kBackgroundFragment};
    case ShaderKind::Count:
      break;
  }
  return {kMeshVertex, std::string(kMeshFragmentHead) + kUnlitFragment};
}

}  // namespace eng
