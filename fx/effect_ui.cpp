/*
 * Carries out fades, activation, destruction, score counting, texture swaps and haptic taps for
 * queued effects, reaching UI, sprites and haptics through EffectHost. The fade and the score
 * write an eased value on each step. Activation, destruction and the texture swap wait out their
 * duration and act on the step that finds it over, so with a negative duration they never act. The
 * taps work the other way round and stop at the end.
 */
#include "fx/effect_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "fx/effect_host.h"

namespace qp {

// --- FxOpacity -------------------------------------------------------------------------------

FxOpacity::FxOpacity(float a, float b, float fxTime, bool _next) : Effect(fxTime, _next), alphaFrom(a), alphaTo(b) {}

void FxOpacity::SetOpacity(eng::Object* obj, float alpha) {
  if (obj) EffectHost::Get().SetOpacity(obj, alpha);
}

// The runner calls Update in the same frame, so a zero-length fade finishes that frame at alphaTo.
void FxOpacity::onStart() { SetOpacity(GetTargetObj(), alphaFrom); }

void FxOpacity::Update() { SetOpacity(GetTargetObj(), EaseTo(alphaFrom, alphaTo, std::clamp(GetCoeff(), 0.0f, 1.0f))); }

// --- FxTurnActive ----------------------------------------------------------------------------

FxTurnActive::FxTurnActive(bool activate, float fxTime, bool _next) : Effect(fxTime, _next), _activate(activate) {}

void FxTurnActive::Update() {
  // The runner drops an ended effect right after stepping it, so the switch happens once.
  if (!IsEnd()) return;
  if (eng::Object* obj = GetTargetObj()) obj->SetActive(_activate);
}

void FxDestroy::Update() {
  if (!IsEnd()) return;
  if (eng::Object* obj = GetTargetObj()) obj->GetScene()->Destroy(obj);
}

// --- FxScore ---------------------------------------------------------------------------------

FxScore::FxScore(int from, int to, float fxTime) : Effect(fxTime, true), _from(from), _to(to) {}

FxScore::FxScore(std::string format, int from, int to, float fxTime)
    : Effect(fxTime, true), _from(from), _to(to), _format(std::move(format)) {}

int FxScore::CurrentValue() const {
  const float c = GetCoeff();
  if (c >= 1) return _to;
  // Truncation is towards zero, so the end value is held back until the end in both directions: at
  // 0.707, 10 to 20 shows 17 and 20 to 10 shows 13.
  return _from + int(std::trunc(c * float(_to - _from)));
}

std::string FxScore::Format(const std::string& format, int value) {
  static const std::string kSlot = "{0}";
  const std::string text = std::to_string(value);
  std::string out;
  size_t pos = 0;
  // The search resumes after each slot in the format, so inserted digits are not scanned again.
  // With 5, "{0} of {0}" becomes "5 of 5", and a format without a slot comes back unchanged.
  for (size_t hit; (hit = format.find(kSlot, pos)) != std::string::npos; pos = hit + kSlot.size()) {
    out.append(format, pos, hit - pos);
    out += text;
  }
  out.append(format, pos, std::string::npos);
  return out;
}

void FxScore::Update() {
  if (eng::Object* obj = GetTargetObj()) EffectHost::Get().SetText(obj, Format(_format, CurrentValue()));
}

// --- FxChangeTexture -------------------------------------------------------------------------

FxChangeTexture::FxChangeTexture(eng::Component* renderer, std::shared_ptr<eng::Texture> texture, float fxTime,
                                 bool _next)
    : Effect(fxTime, _next), _texture(std::move(texture)), _renderer(renderer) {}

void FxChangeTexture::Update() {
  if (!IsEnd()) return;
  if (eng::Component* renderer = _renderer.Get()) EffectHost::Get().SwapSpriteTexture(renderer, _texture);
}

// --- FxVibro ---------------------------------------------------------------------------------

FxVibro::FxVibro(int mode, float fxTime, bool _next) : Effect(fxTime, _next), _mode(mode) {}

void FxVibro::Update() {
  // Each step before the end taps again, so the duration sets how long the tapping lasts, and a
  // zero duration gives none.
  if (IsEnd()) return;
  if (_mode >= 0 && _mode <= 2) EffectHost::Get().HapticTap(_mode);
}

}  // namespace qp
