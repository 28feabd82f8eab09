/*
 * Draws a two-colour or textured backdrop and fades between its looks. BeginCrossFade clones the
 * current look into m_previous and starts a countdown; m_material then takes the new values,
 * Advance runs the countdown and drops the snapshot at zero, and Draw layers the two. The snapshot
 * has to come before the material changes, so both FadeTo methods call BeginCrossFade first.
 */
#include "engine/render/background.h"

#include "engine/core/time.h"
#include "engine/render/render_device.h"
#include "engine/render/render_registry.h"

namespace eng {
namespace {
uint64_t g_backgroundOrder = 0;

// v = 0 gives "_Color1" and v = 1 gives "_Color0"; values outside that range are clamped.
Color BlendAt(const Material& m, float v) { return Lerp(m.GetColor("_Color1"), m.GetColor("_Color0"), Clamp01(v)); }
}  // namespace

Background::Background() : m_material(Material::Create(ShaderKind::Background, "background")) {
  m_material->SetColor("_Color0", Color(0.55f, 0.8f, 1.0f));
  m_material->SetColor("_Color1", Color(0.95f, 0.75f, 0.85f));
  m_material->SetFloat("_RatioWH", 1);
  m_material->SetFloat("_Offset", 0);
}

// The copy gets its own material, so changing one leaves the other alone. Fade state and registry
// slot keep their defaults: a copy made mid-fade shows the final look at once.
Background::Background(const Background& other) : Component(other), m_material(other.m_material->Clone()) {}

Background* Background::Main() {
  Background* best = nullptr;
  for (Background* b : RenderRegistry<Background>::All())
    if (!best || b->m_enableOrder > best->m_enableOrder) best = b;
  return best;
}

void Background::SetMaterial(MaterialPtr material) {
  if (material) m_material = std::move(material);
}

void Background::BeginCrossFade(float seconds) {
  // With no duration the snapshot goes too, so later material changes show immediately.
  if (seconds <= 0) {
    m_previous.reset();
    m_fadeLeft = m_fadeLength = 0;
    return;
  }
  MaterialPtr snapshot = m_material->Clone();
  // A fade that interrupts another starts from the mix on screen. At t = 0.25 the snapshot gets
  // colours 75% previous and 25% current, and the previous picture.
  if (IsFading() && m_previous) {
    // Two vertical blends mixed are again a vertical blend, so colours carry over exactly.
    const float t = FadeProgress();
    for (const char* key : {"_Color0", "_Color1"})
      snapshot->SetColor(key, Lerp(m_previous->GetColor(key), m_material->GetColor(key), t));
    // A picture cannot be mixed into one material: keep the one that shows more.
    if (t < 0.5f) {
      snapshot->SetTexture("_MainTex", m_previous->GetTexture("_MainTex"));
      snapshot->SetFloat("_RatioWH", m_previous->GetFloat("_RatioWH", 1));
      snapshot->SetFloat("_Offset", m_previous->GetFloat("_Offset", 0));
    }
  }
  m_previous = std::move(snapshot);
  m_fadeLeft = m_fadeLength = seconds;
}

void Background::FadeToColors(const Color& top, const Color& bottom, float seconds) {
  BeginCrossFade(seconds);
  m_material->SetColor("_Color0", top);
  m_material->SetColor("_Color1", bottom);
}

void Background::FadeToTexture(TexturePtr texture, float seconds) {
  BeginCrossFade(seconds);
  // The aspect must be read before the texture is moved away on the next line.
  if (texture) m_material->SetFloat("_RatioWH", texture->AspectRatio());
  m_material->SetTexture("_MainTex", std::move(texture));
  m_material->SetColor("_Color0", Color::White());
  m_material->SetColor("_Color1", Color::White());
}

float Background::FadeProgress() const {
  if (m_fadeLeft <= 0 || m_fadeLength <= 0) return 1;
  return Clamp01(1 - m_fadeLeft / m_fadeLength);
}

Color Background::ShownColor(float v) const {
  const Color now = BlendAt(*m_material, v);
  if (!IsFading() || !m_previous) return now;
  return Lerp(BlendAt(*m_previous, v), now, FadeProgress());
}

void Background::Advance(float dt) {
  if (m_fadeLeft <= 0) return;
  m_fadeLeft -= dt;
  if (m_fadeLeft <= 0) {
    m_fadeLeft = 0;
    m_previous.reset();
  }
}

void Background::Update() { Advance(Time::UnscaledDeltaTime()); }

void Background::Draw(RenderDevice& device) const {
  const float t = FadeProgress();
  if (IsFading() && m_previous && !m_previous->IsDestroyed()) {
    // The old look goes down first and the new one over it at opacity t, giving old * (1 - t) +
    // new * t.
    device.DrawFullscreen(m_previous->Params());
    DrawParams over = m_material->Params();
    over.blend = BlendMode::Alpha;
    over.opacity = t;
    device.DrawFullscreen(over);
    return;
  }
  device.DrawFullscreen(m_material->Params());
}

void Background::OnEnable() {
  // The counter is raised before use, so enabling a background again puts it ahead of the others
  // in Main().
  m_enableOrder = ++g_backgroundOrder;
  RenderRegistry<Background>::Add(this, m_slot);
}
void Background::OnDisable() { RenderRegistry<Background>::Remove(this, m_slot); }

}  // namespace eng
