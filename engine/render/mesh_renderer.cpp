/*
 * Switches a renderer between a shared material and a private clone of it, and keeps it registered
 * while it is enabled.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/render_registry.h"

namespace eng {

// m_ownMaterial and m_slot keep their defaults: the copy shares even a cloned material, so its own
// first GetMaterial clones again, and it does not inherit the original's registry slot.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      m_mesh(other.m_mesh),
      m_material(other.m_material),
      m_visible(other.m_visible),
      m_hasColorOverride(other.m_hasColorOverride),
      m_colorOverride(other.m_colorOverride) {}

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
  m_material = std::move(material);
  m_ownMaterial = false;
}

const MaterialPtr& MeshRenderer::GetMaterial() {
  if (!m_ownMaterial) {
    m_material = m_material ? m_material->Clone() : Material::Create();
    m_ownMaterial = true;
  }
  return m_material;
}

void MeshRenderer::OnEnable() { RenderRegistry<MeshRenderer>::Add(this, m_slot); }
void MeshRenderer::OnDisable() { RenderRegistry<MeshRenderer>::Remove(this, m_slot); }
const std::vector<MeshRenderer*>& MeshRenderer::All() { return RenderRegistry<MeshRenderer>::All(); }

}  // namespace eng
