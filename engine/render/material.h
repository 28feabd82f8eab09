// How a surface is drawn: a shader kind, named properties the shader reads, blending and a
// render queue. Materials are shared (std::shared_ptr) by the renderers that use them; a
// renderer that needs its own values asks for its own copy (MeshRenderer::GetMaterial).
// Properties the shaders read: "_Color" (Color), "_MainTex" (texture), and for the background
// "_Color0", "_Color1" (Color), "_RatioWH", "_Offset" (float). Others are kept for game code.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"

namespace eng {

class Material {
 public:
  static constexpr int kQueueBackground = 1000;
  static constexpr int kQueueOpaque = 2000;
  static constexpr int kQueueTransparent = 3000;

  // Opaque Lit, Unlit and Text(alpha) by default; Particle is alpha-blended.
  static std::shared_ptr<Material> Create(ShaderKind kind = ShaderKind::Lit, std::string name = {});
  explicit Material(ShaderKind kind = ShaderKind::Lit, std::string name = {});
  // A new material with the same values (what a renderer's own copy starts from).
  std::shared_ptr<Material> Clone() const;

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  ShaderKind Kind() const { return m_kind; }

  void SetFloat(const std::string& name, float value);
  void SetColor(const std::string& name, const Color& value);
  void SetVector(const std::string& name, const Vec4& value);
  void SetTexture(const std::string& name, TexturePtr texture);
  float GetFloat(const std::string& name, float fallback = 0) const;
  Color GetColor(const std::string& name, const Color& fallback = Color::White()) const;
  Vec4 GetVector(const std::string& name, const Vec4& fallback = Vec4(0)) const;
  TexturePtr GetTexture(const std::string& name) const;
  bool HasProperty(const std::string& name) const;
  // "_Color", the main colour.
  void SetColor(const Color& value) { SetColor("_Color", value); }
  Color GetColor() const { return GetColor("_Color"); }

  // Alpha or Additive make the material transparent (queue 3000 unless set otherwise).
  void SetBlend(BlendMode blend);
  BlendMode Blend() const { return m_blend; }
  void SetRenderQueue(int queue) {
    m_queue = queue;
    ++m_version;
  }
  int RenderQueue() const { return m_queue; }
  bool IsTransparent() const { return m_queue >= kQueueTransparent || m_blend != BlendMode::Opaque; }
  void SetDoubleSided(bool on) {
    m_cull = on ? CullMode::None : CullMode::Back;
    ++m_version;
  }
  void SetDepthWrite(bool on) {
    m_depthWrite = on;
    ++m_version;
  }

  // A destroyed material draws nothing; its memory goes with the last shared_ptr.
  void Destroy() { m_destroyed = true; }
  bool IsDestroyed() const { return m_destroyed; }

  // Renderer side: the draw state and shader values of this material (cached).
  const DrawParams& Params() const;
  uint32_t Version() const { return m_version; }

 private:
  enum class Type : uint8_t { Float, Color, Vector, Texture };
  struct Property {
    std::string name;
    Type type;
    Vec4 value;
    TexturePtr texture;
  };
  Property& Slot(const std::string& name, Type type);
  const Property* Find(const std::string& name) const;

  std::string m_name;
  ShaderKind m_kind;
  BlendMode m_blend = BlendMode::Opaque;
  CullMode m_cull = CullMode::Back;
  bool m_depthWrite = true;
  int m_queue = kQueueOpaque;
  bool m_destroyed = false;
  std::vector<Property> m_props;
  uint32_t m_version = 1;
  mutable uint32_t m_paramsVersion = 0;
  mutable DrawParams m_params;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace eng
