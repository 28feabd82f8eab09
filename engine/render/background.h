// The full-screen backdrop drawn before the 3D scene. Its material (ShaderKind::Background)
// shows "_Color0" at the top blending to "_Color1" at the bottom, multiplied by "_MainTex"
// (white when unset) laid over the screen at its aspect "_RatioWH" and shifted sideways by
// "_Offset" in [-1, 1]; with white colours that is just the picture.
// A cross-fade keeps a snapshot of the look shown and blends to the material's new values.
#pragma once
#include "engine/core/component.h"
#include "engine/render/material.h"

namespace eng {

class RenderDevice;

class Background : public Component {
  ENG_COMPONENT(Background)

 public:
  Background();
  Background(const Background& other);

  // The enabled background drawn this frame (the most recently enabled).
  static Background* Main();

  // The material game code sets properties on; never null.
  const MaterialPtr& GetMaterial() const { return m_material; }
  void SetMaterial(MaterialPtr material);

  // Snapshots the look shown now; changes made to the material afterwards appear over seconds.
  void BeginCrossFade(float seconds);
  void FadeToColors(const Color& top, const Color& bottom, float seconds);
  void FadeToTexture(TexturePtr texture, float seconds);  // colours go white
  bool IsFading() const { return m_fadeLeft > 0; }
  float FadeProgress() const;  // 0 at the start of a fade, 1 once it is over

  // The blended colour shown at height v (0 bottom, 1 top), texture aside.
  Color ShownColor(float v) const;

  // Advances the fade (Update does this with the unscaled frame time).
  void Advance(float dt);
  void Update() override;
  // Draws the backdrop: the snapshot, then the current look at the fade's opacity.
  void Draw(RenderDevice& device) const;

  void OnEnable() override;
  void OnDisable() override;
  size_t& RegistrySlot() { return m_slot; }

 private:
  MaterialPtr m_material;
  MaterialPtr m_previous;  // the look being faded from
  float m_fadeLeft = 0;
  float m_fadeLength = 0;
  size_t m_slot = size_t(-1);
  uint64_t m_enableOrder = 0;
};

}  // namespace eng
