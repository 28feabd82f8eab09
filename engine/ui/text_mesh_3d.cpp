/*
 * Builds world-space text as one quad per visible glyph, textured from the shared atlas. Setters
 * that affect the geometry mark it dirty, and Awake, LateUpdate or a direct call to Rebuild then
 * lays the text out, fills the mesh data and hands mesh, material and colour to the object's
 * MeshRenderer.
 */
#include "engine/ui/text_mesh_3d.h"

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/ui_system.h"

namespace eng {

// Copies the settings only; mesh, material and counters start fresh and the copy is dirty, so it
// does not write into the original's mesh.
TextMesh3D::TextMesh3D(const TextMesh3D& other)
    : Component(other),
      m_text(other.m_text),
      m_characterSize(other.m_characterSize),
      m_color(other.m_color),
      m_style(other.m_style),
      m_resolution(other.m_resolution) {}

void TextMesh3D::SetText(std::string text) {
  if (text == m_text) return;
  m_text = std::move(text);
  m_dirty = true;
}

void TextMesh3D::SetCharacterSize(float size) {
  if (size == m_characterSize) return;
  m_characterSize = size;
  m_dirty = true;
}

// Needs no rebuild: the vertex colours are white and the tint lives in the renderer's override.
// Rebuild applies it again, for a renderer that did not exist yet.
void TextMesh3D::SetColor(Color c) {
  m_color = c;
  if (auto* r = GetObject() ? GetObject()->GetComponent<MeshRenderer>() : nullptr) r->SetColorOverride(c);
}

void TextMesh3D::SetAlignment(TextAlign h, TextVAlign v) {
  m_style.align = h;
  m_style.vAlign = v;
  m_dirty = true;
}

void TextMesh3D::SetBold(bool bold) {
  m_style.bold = bold;
  m_dirty = true;
}

// The upper limit is the atlas's own: above it the atlas would return smaller bitmaps than the
// layout was spaced for.
void TextMesh3D::SetResolution(int pixelsPerEm) {
  m_resolution = std::clamp(pixelsPerEm, 8, GlyphAtlas::kMaxPixelSize);
  m_dirty = true;
}

void TextMesh3D::Awake() { Rebuild(); }

void TextMesh3D::LateUpdate() {
  if (m_dirty) Rebuild();
}

MeshRenderer* TextMesh3D::EnsureRenderer() {
  MeshRenderer* r = GetObject()->GetComponent<MeshRenderer>();
  if (!r) r = GetObject()->AddComponent<MeshRenderer>();
  return r;
}

// Without a UISystem or an object it returns before clearing m_dirty, so LateUpdate keeps trying.
bool TextMesh3D::Rebuild() {
  UISystem* ui = UISystem::Instance();
  if (!ui || !GetObject()) return false;
  if (!m_dirty && m_mesh) return true;
  m_dirty = false;
  ++m_rebuilds;

  TextStyle style = m_style;
  // Laying out at the bitmap resolution makes one layout pixel equal one atlas texel; k below does
  // all the scaling to world units.
  style.size = static_cast<float>(m_resolution);
  style.wrap = false;
  const TextLayout layout = ui->Shaper().Layout(m_text, style, Vec2(0));
  const float k = m_characterSize / style.size;  // world units per layout pixel
  // Layout pixels (origin top-left of the block, y down) to the object's plane, x mirrored so
  // the reading direction is the camera's left-to-right.
  float dx = 0;
  // Lines are already aligned within the block; dx and top only place the block about the origin.
  if (m_style.align == TextAlign::Center) dx = -layout.width * 0.5f;
  if (m_style.align == TextAlign::Right) dx = -layout.width;
  float top = layout.height * 0.5f;
  if (m_style.vAlign == TextVAlign::Top) top = 0;
  if (m_style.vAlign == TextVAlign::Bottom) top = layout.height;

  m_built = MeshData{};
  GlyphAtlas& atlas = ui->Atlas();
  int page = -1;
  for (const PositionedGlyph& g : layout.glyphs) {
    const AtlasGlyph& a = atlas.Get(*g.face, g.glyph, m_resolution);
    if (a.page < 0) continue;
    // One atlas page per mesh: a glyph on another page is left out (pages are large).
    if (page < 0) page = a.page;
    if (a.page != page) continue;
    // g.y runs down to the baseline and a.top up from it. With top = 50, g.y = 80 and a.top = 70
    // the quad's upper edge is 50 - (80 - 70) = 40 pixels above the origin, before scaling by k.
    const float x0 = -(g.x + a.left + dx) * k, x1 = x0 - a.width * k;
    const float y0 = (top * 1.0f - (g.y - a.top)) * k, y1 = y0 - a.height * k;
    const uint32_t base = static_cast<uint32_t>(m_built.positions.size());
    m_built.positions.insert(m_built.positions.end(), {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}});
    m_built.uvs.insert(m_built.uvs.end(), {{a.uv.x, a.uv.w}, {a.uv.z, a.uv.w}, {a.uv.z, a.uv.y}, {a.uv.x, a.uv.y}});
    for (int i = 0; i < 4; ++i) {
      // Faces -z, towards the camera that reads the text.
      m_built.normals.push_back({0, 0, -1});
      m_built.colors.push_back(Color::White());
    }
    m_built.indices.insert(m_built.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  m_size = Vec2(layout.width, layout.height) * k;

  MeshRenderer* r = EnsureRenderer();
  // A copy made by instantiation starts with the original's mesh: it builds its own.
  if (!m_mesh || r->GetMesh() != m_mesh)
    m_mesh = Mesh::Create(m_built);
  else
    m_mesh->SetData(m_built);
  r->SetMesh(m_mesh);
  // With no glyph to draw there is no page: the old material stays and the renderer is hidden
  // below. Otherwise a new material is made only when the atlas page differs.
  if (page >= 0) {
    if (!m_material || m_material->GetTexture("_MainTex") != atlas.PageTexture(page)) {
      m_material = Material::Create(ShaderKind::Text, "text3d");
      m_material->SetTexture("_MainTex", atlas.PageTexture(page));
      m_material->SetDoubleSided(true);
      r->SetSharedMaterial(m_material);
    }
  }
  r->SetColorOverride(m_color);
  r->SetVisible(!m_built.Empty());
  return true;
}

}  // namespace eng
