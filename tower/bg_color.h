// The background: a full-screen sprite whose material blends two colours over a default
// picture, or shows a theme's picture. BGColor (single instance) keeps the shown and target
// colours and runs fades; the drawing goes through a BackgroundSurface that the scene assembly
// gives it (the render module's material and sprite; a recording one in tests).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "base/single_instance.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "tower/skin.h"

namespace qp {

// What BGColor needs of the background object. Material property names are the shader's:
// "_Color0", "_Color1" (colours), "_RatioWH" and "_Offset" (floats).
class BackgroundSurface {
 public:
  virtual ~BackgroundSurface() = default;
  virtual bool HasMaterial() const = 0;
  virtual void SetMaterialColor(std::string_view property, const eng::Color& value) = 0;
  virtual void SetMaterialFloat(std::string_view property, float value) = 0;
  virtual bool HasSprite() const = 0;
  // A new sprite covering the whole picture, pivot at its corner (0, 0).
  virtual void SetSprite(const std::string& texture) = 0;
  // Width / height of a picture; 1 when it is unknown.
  virtual float TextureAspect(const std::string& texture) const = 0;
};

class BGColor : public eng::Component, public SingleInstance<BGColor> {
  ENG_COMPONENT(BGColor)

 public:
  explicit BGColor(std::shared_ptr<BackgroundSurface> surface = nullptr);

  std::string _defTexture;                  // picture under the two colours
  std::shared_ptr<BackgroundSurface> _mat;  // absent: nothing is drawn, the state still runs
  eng::Color _c1, _c2;                      // shown colours
  eng::Color _cNew1, _cNew2;                // fade targets
  float _timeUpdate = 0;                    // seconds left in the fade; <= 0: none
  float _lengthTime = 0;
  std::string _currTexture;  // picture last given to SetTexture

  // Shows red over black at once until a level applies its theme.
  void Awake() override;
  void Update() override;

  void SetColor(const eng::Color& c1, const eng::Color& c2);
  // White colours, the picture's aspect ratio and a random "_Offset" in [-1, 1] that a picture
  // keeps while it stays the same one.
  void SetTexture(const std::string& texture);
  // `time` <= 0 shows the colours at once; otherwise fades to them over `time` seconds.
  void ChangeColor(const eng::Color& c1, const eng::Color& c2, float time);
  // A level's theme: its picture when it has one (its colours are then never shown), else
  // its two background colours.
  void ApplySkin(const Skin& skin);
  void RandColor() { ChangeColor(GetC1(0), GetC2(0), 2.0f); }
  static eng::Color GetC1(int) { return eng::Color::Red(); }
  static eng::Color GetC2(int) { return eng::Color::Black(); }
  void Init() {}
  // One frame of a running fade: the first frame shows the start colours, and the targets are
  // taken over once the time has run out, without a further SetColor.
  void StepFade(float dt);

  static eng::Color HexToColor(std::string_view hex);
};

}  // namespace qp
