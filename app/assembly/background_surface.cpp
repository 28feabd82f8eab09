/*
 * Passes the themes' colours, numbers and pictures on to the backdrop's material, and does nothing
 * when there is no backdrop. Both picture methods go through Load, so measuring a picture and then
 * setting it reads the file once.
 */
#include "app/assembly/background_surface.h"

#include "engine/render/texture.h"

namespace qp {

void EngineBackgroundSurface::SetMaterialColor(std::string_view property, const eng::Color& value) {
  if (m_background) m_background->GetMaterial()->SetColor(std::string(property), value);
}

void EngineBackgroundSurface::SetMaterialFloat(std::string_view property, float value) {
  if (m_background) m_background->GetMaterial()->SetFloat(std::string(property), value);
}

eng::TexturePtr EngineBackgroundSurface::Load(const std::string& texture) const {
  // Remembers one path and its result, even a null one, so the same path is not tried again until
  // another has been asked for.
  if (texture != m_loadedPath) {
    m_loadedPath = texture;
    m_loaded = texture.empty() ? nullptr : eng::Texture::LoadFile(texture);
  }
  return m_loaded;
}

void EngineBackgroundSurface::SetSprite(const std::string& texture) {
  if (m_background) m_background->GetMaterial()->SetTexture("_MainTex", Load(texture));
}

float EngineBackgroundSurface::TextureAspect(const std::string& texture) const {
  eng::TexturePtr t = Load(texture);
  // Without a usable texture the aspect is 1, which also avoids dividing by zero.
  return t && t->Height() > 0 ? float(t->Width()) / float(t->Height()) : 1.0f;
}

}  // namespace qp
