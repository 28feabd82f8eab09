/*
 * Draws the background's two colours or a picture, and fades between colour pairs. ChangeColor
 * stores the targets and either shows them at once or starts a countdown, which Update runs down
 * through StepFade. SetColor and SetTexture write to the surface without touching the fade state.
 * With no surface, drawing is skipped but the fade still advances.
 */
#include "tower/bg_color.h"

#include <algorithm>

#include "base/hex_color.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace qp {

BGColor::BGColor(std::shared_ptr<BackgroundSurface> surface) : _mat(std::move(surface)) {}

void BGColor::Awake() { ChangeColor(GetC1(0), GetC2(0), 0); }

void BGColor::Update() { StepFade(eng::Time::DeltaTime()); }

void BGColor::SetColor(const eng::Color& c1, const eng::Color& c2) {
  if (!_mat) return;
  if (_mat->HasMaterial()) {
    _mat->SetMaterialColor("_Color0", c1);
    _mat->SetMaterialColor("_Color1", c2);
  }
  // Brings back the default picture after SetTexture has shown another.
  if (_mat->HasSprite()) _mat->SetSprite(_defTexture);
}

void BGColor::SetTexture(const std::string& texture) {
  if (_mat && _mat->HasMaterial()) {
    _mat->SetMaterialColor("_Color0", eng::Color::White());
    _mat->SetMaterialColor("_Color1", eng::Color::White());
    _mat->SetMaterialFloat("_RatioWH", _mat->TextureAspect(texture));
    // Drawn every time, so the shared random stream advances the same whichever picture comes.
    const float offset = eng::Random::Range(-1.0f, 1.0f);
    if (texture != _currTexture) _mat->SetMaterialFloat("_Offset", offset);
    _currTexture = texture;
  }
  if (_mat && _mat->HasSprite()) _mat->SetSprite(texture);
}

void BGColor::ChangeColor(const eng::Color& c1, const eng::Color& c2, float time) {
  _cNew1 = c1;
  _cNew2 = c2;
  if (time <= 0) {
    // A negative time would leave a fade that never takes over its targets.
    _timeUpdate = _lengthTime = 0;
    _c1 = c1;
    _c2 = c2;
    SetColor(c1, c2);
    return;
  }
  _timeUpdate = _lengthTime = time;
}

void BGColor::ApplySkin(const Skin& skin) {
  if (skin.HasTexture())
    SetTexture(skin.texture);
  else
    SetColor(skin.colBG1, skin.colBG2);
}

void BGColor::StepFade(float dt) {
  if (_timeUpdate <= 0) return;
  // With a length of 2 and 0.5 left, p is 0.25 and t is 0.75, three quarters of the way to the
  // targets.
  const float p = _lengthTime == 0 ? 0 : std::clamp(_timeUpdate / _lengthTime, 0.0f, 1.0f);
  const float t = std::clamp(1 - p, 0.0f, 1.0f);
  SetColor(eng::Lerp(_c1, _cNew1, t), eng::Lerp(_c2, _cNew2, t));
  _timeUpdate -= dt;
  if (_timeUpdate <= 0) {
    // The next fade starts from these colours.
    _c1 = _cNew1;
    _c2 = _cNew2;
  }
}

eng::Color BGColor::HexToColor(std::string_view hex) { return qp::HexToColor(hex); }

}  // namespace qp
