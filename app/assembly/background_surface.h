// The background the colour themes paint on: BGColor's drawing surface over the engine's
// full-screen backdrop (two colours blended top to bottom, or a picture).
#pragma once
#include <memory>
#include <string>

#include "engine/render/background.h"
#include "tower/bg_color.h"

namespace qp {

class EngineBackgroundSurface : public BackgroundSurface {
 public:
  explicit EngineBackgroundSurface(eng::Background* background) : m_background(background) {}

  bool HasMaterial() const override { return m_background != nullptr; }
  void SetMaterialColor(std::string_view property, const eng::Color& value) override;
  void SetMaterialFloat(std::string_view property, float value) override;
  bool HasSprite() const override { return m_background != nullptr; }
  void SetSprite(const std::string& texture) override;
  float TextureAspect(const std::string& texture) const override;

 private:
  eng::TexturePtr Load(const std::string& texture) const;
  eng::Background* m_background;
  mutable std::string m_loadedPath;
  mutable eng::TexturePtr m_loaded;
};

}  // namespace qp
