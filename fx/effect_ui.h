// Effects on what the object shows: its opacity (FxOpacity), its text as a counting number
// (FxScore), whether it is shown at all (FxTurnActive, at its end; FxDestroy removes it), the sprite of a renderer
// (FxChangeTexture, at its end), and haptic taps while it runs (FxVibro). The UI and haptic
// parts go through the installed EffectHost.
#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "fx/effect.h"

namespace eng {
class Texture;
}

namespace qp {

class FxOpacity : public Effect {
 public:
  FxOpacity(float a, float b, float fxTime, bool _next = false);
  void onStart() override;
  void Update() override;
  static void SetOpacity(eng::Object* obj, float alpha);

 protected:
  float alphaFrom;
  float alphaTo;
};

// Shows (activate true) or hides the target on the step on which it has ended.
class FxTurnActive : public Effect {
 public:
  FxTurnActive(bool activate, float fxTime, bool _next = false);
  void Update() override;

 protected:
  bool _activate;
};

// Destroys the target (at the end of the frame) on the step on which it has ended: the last
// effect of a throwaway object's queue.
class FxDestroy : public Effect {
 public:
  explicit FxDestroy(float fxTime = 0, bool _next = false) : Effect(fxTime, _next) {}
  void Update() override;
};

// Counts the target's text label from `from` to `to`; runs beside what follows (`next` true).
class FxScore : public Effect {
 public:
  FxScore(int from, int to, float fxTime);
  FxScore(std::string format, int from, int to, float fxTime);
  void Update() override;
  // The value shown now (from + the eased share of the way, cut toward zero).
  int CurrentValue() const;
  // `format` with every "{0}" replaced by the value.
  static std::string Format(const std::string& format, int value);

 protected:
  int _from;
  int _to;
  std::string _format = "{0}";
};

class FxChangeTexture : public Effect {
 public:
  FxChangeTexture(eng::Component* renderer, std::shared_ptr<eng::Texture> texture, float fxTime, bool _next = false);
  void Update() override;

 protected:
  std::shared_ptr<eng::Texture> _texture;
  eng::Ref<eng::Component> _renderer;
};

// Taps every frame while it runs (for ever with a negative duration): mode 0 light, 1 medium,
// 2 heavy, others nothing. The haptics limiter decides how many taps are felt.
class FxVibro : public Effect {
 public:
  FxVibro(int mode, float fxTime, bool _next);
  void Update() override;

 protected:
  int _mode;
};

}  // namespace qp
