// Text standing in the 3D scene (the cup's ball counter, the numbers on the digging bricks):
// the text is shaped like UI text and built into a mesh of glyph quads in world units on the
// object's xy plane, drawn by a MeshRenderer with the
// render module's Text material over the glyph atlas. The mesh is rebuilt only when the text or
// its style changes, at the latest in LateUpdate; needs a UISystem for fonts (without one, the
// text is only stored). Copies made by instantiation build their own mesh.
// It reads correctly from a camera looking along the object's +z (an object turned like the
// camera): the camera shows +x on its left, so the letters run along -x, up along +y.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/mesh_data.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/ui/text_shaper.h"

namespace eng {

class MeshRenderer;

class TextMesh3D : public Component {
  ENG_COMPONENT(TextMesh3D)
 public:
  TextMesh3D() = default;
  explicit TextMesh3D(std::string text, float characterSize = 1)
      : m_text(std::move(text)), m_characterSize(characterSize) {}
  TextMesh3D(const TextMesh3D& other);

  const std::string& Text() const { return m_text; }
  void SetText(std::string text);
  // Height of one em in world units.
  float CharacterSize() const { return m_characterSize; }
  void SetCharacterSize(float size);
  Color GetColor() const { return m_color; }
  void SetColor(Color c);
  // Horizontal alignment about the object's origin (the start of the text as read, its centre,
  // or its end); vertically
  // the block is centred unless vAlign says otherwise (top or bottom edge at the origin).
  void SetAlignment(TextAlign h, TextVAlign v = TextVAlign::Middle);
  void SetBold(bool bold);
  // Pixels per em of the glyph bitmaps (sharpness up close).
  void SetResolution(int pixelsPerEm);

  // Builds the mesh now if anything changed; false without a UISystem.
  bool Rebuild();
  int RebuildCount() const { return m_rebuilds; }
  const MeshData& BuiltMesh() const { return m_built; }
  Vec2 Size() const { return m_size; }  // world units of the text block

  void Awake() override;
  void LateUpdate() override;

 private:
  MeshRenderer* EnsureRenderer();

  std::string m_text;
  float m_characterSize = 1;
  Color m_color = Color::White();
  TextStyle m_style;
  int m_resolution = 96;
  bool m_dirty = true;
  int m_rebuilds = 0;
  MeshData m_built;
  Vec2 m_size{0};
  MeshPtr m_mesh;
  MaterialPtr m_material;
};

}  // namespace eng
