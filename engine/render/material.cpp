/*
 * Keeps a material's named values and draw state, and flattens them into the DrawParams a device
 * reads. Property writes go through Slot, which raises m_version; Params compares that with the
 * version it last built from and rebuilds only on a difference. Any new setter that affects
 * drawing must raise m_version too, or the cached parameters stay stale.
 */
#include "engine/render/material.h"

namespace eng {

std::shared_ptr<Material> Material::Create(ShaderKind kind, std::string name) {
  return std::make_shared<Material>(kind, std::move(name));
}

Material::Material(ShaderKind kind, std::string name) : m_name(std::move(name)), m_kind(kind) {
  if (kind == ShaderKind::Particle || kind == ShaderKind::Text) SetBlend(BlendMode::Alpha);
  if (kind == ShaderKind::Background) m_queue = kQueueBackground;
}

// The copy shares its textures with the source. Version 0 marks the cached parameters as stale,
// since m_version starts at 1, so the clone builds its own on first use.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->m_destroyed = false;
  m->m_paramsVersion = 0;
  return m;
}

// Finds or adds the property. The reference is good only until the next new property, which may
// move the vector's storage, so callers write through it at once.
Material::Property& Material::Slot(const std::string& name, Type type) {
  ++m_version;
  for (Property& p : m_props)
    if (p.name == name) {
      p.type = type;
      return p;
    }
  m_props.push_back({name, type, Vec4(0), nullptr});
  return m_props.back();
}

const Material::Property* Material::Find(const std::string& name) const {
  for (const Property& p : m_props)
    if (p.name == name) return &p;
  return nullptr;
}

void Material::SetFloat(const std::string& name, float value) { Slot(name, Type::Float).value = Vec4(value, 0, 0, 0); }
void Material::SetColor(const std::string& name, const Color& value) { Slot(name, Type::Color).value = value.ToVec4(); }
void Material::SetVector(const std::string& name, const Vec4& value) { Slot(name, Type::Vector).value = value; }
void Material::SetTexture(const std::string& name, TexturePtr texture) {
  Slot(name, Type::Texture).texture = std::move(texture);
}

// A colour or vector also answers here, with its first component; a texture property counts as
// absent and yields the fallback.
float Material::GetFloat(const std::string& name, float fallback) const {
  const Property* p = Find(name);
  return p && p->type != Type::Texture ? p->value.x : fallback;
}

Color Material::GetColor(const std::string& name, const Color& fallback) const {
  const Property* p = Find(name);
  return p && p->type != Type::Texture ? Color(p->value.x, p->value.y, p->value.z, p->value.w) : fallback;
}

Vec4 Material::GetVector(const std::string& name, const Vec4& fallback) const {
  const Property* p = Find(name);
  return p && p->type != Type::Texture ? p->value : fallback;
}

TexturePtr Material::GetTexture(const std::string& name) const {
  const Property* p = Find(name);
  return p && p->type == Type::Texture ? p->texture : nullptr;
}

bool Material::HasProperty(const std::string& name) const { return Find(name) != nullptr; }

// Moves the queue only when it is on the wrong side of 3000: a queue of 3100 survives a change to
// Alpha, while going back to Opaque makes it 2000.
void Material::SetBlend(BlendMode blend) {
  m_blend = blend;
  if (blend != BlendMode::Opaque && m_queue < kQueueTransparent) m_queue = kQueueTransparent;
  if (blend == BlendMode::Opaque && m_queue >= kQueueTransparent) m_queue = kQueueOpaque;
  ++m_version;
}

// The returned reference is to the cache, which the next rebuild overwrites. Its texture is a raw
// pointer, kept alive by the property that holds it.
const DrawParams& Material::Params() const {
  if (m_paramsVersion == m_version) return m_params;
  DrawParams p;
  p.shader = m_kind;
  p.blend = m_blend;
  p.cull = m_cull;
  // Transparent surfaces are sorted, not depth-written, so they never hide each other.
  p.depthWrite = m_depthWrite && m_blend == BlendMode::Opaque;
  p.depthTest = m_kind != ShaderKind::Background && m_kind != ShaderKind::Overlay;
  p.color = GetColor("_Color").ToVec4();
  p.color0 = GetColor("_Color0").ToVec4();
  p.color1 = GetColor("_Color1").ToVec4();
  p.ratioWH = GetFloat("_RatioWH", 1);
  p.offset = GetFloat("_Offset", 0);
  p.texture = GetTexture("_MainTex").get();
  p.softDot = m_kind == ShaderKind::Particle && !p.texture;
  m_params = p;
  m_paramsVersion = m_version;
  return m_params;
}

}  // namespace eng
