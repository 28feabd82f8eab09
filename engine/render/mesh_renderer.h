// Draws a Mesh with a Material at its object's world pose. Renderers that share mesh and
// material are drawn together in one instanced call by RenderSystem; a colour override changes
// one renderer's colour without breaking that batch. Copies made by instantiating share the
// original's mesh and current material.
#pragma once
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshRenderer : public Component {
  ENG_COMPONENT(MeshRenderer)

 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, MaterialPtr material) : m_mesh(std::move(mesh)), m_material(std::move(material)) {}
  MeshRenderer(const MeshRenderer& other);

  void SetMesh(MeshPtr mesh) { m_mesh = std::move(mesh); }
  const MeshPtr& GetMesh() const { return m_mesh; }

  // The material as set, possibly used by many renderers; changing it changes them all.
  const MaterialPtr& SharedMaterial() const { return m_material; }
  // Uses that material from now on (a former own copy is dropped).
  void SetSharedMaterial(MaterialPtr material);
  // This renderer's own material: the first call copies the shared one, later calls return
  // the same copy. Other renderers keep the material they had.
  const MaterialPtr& GetMaterial();
  bool HasOwnMaterial() const { return m_ownMaterial; }

  // Hidden renderers stay enabled (their object keeps running) but are not drawn.
  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }

  // Drawn in this colour instead of the material's "_Color", in the same batch.
  void SetColorOverride(const Color& color) {
    m_colorOverride = color;
    m_hasColorOverride = true;
  }
  void ClearColorOverride() { m_hasColorOverride = false; }
  bool HasColorOverride() const { return m_hasColorOverride; }
  const Color& ColorOverride() const { return m_colorOverride; }

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<MeshRenderer*>& All();  // enabled renderers of every scene
  size_t& RegistrySlot() { return m_slot; }

 private:
  MeshPtr m_mesh;
  MaterialPtr m_material;
  bool m_ownMaterial = false;
  bool m_visible = true;
  bool m_hasColorOverride = false;
  Color m_colorOverride;
  size_t m_slot = size_t(-1);
};

}  // namespace eng
