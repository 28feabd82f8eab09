/*
 * Moves particles on the CPU and turns them into camera-facing triangles. Play resets the emission
 * state; Simulate ages and moves the live particles, then emits new ones. Bursts, the continuous
 * rate and Emit go through Spawn, which enforces the quality-scaled cap. Spawn and BuildVertices
 * split the transform between them: world-space particles are placed once at birth, local ones
 * whenever vertices are built, so they follow their object.
 */
#include "engine/render/particle_system.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_registry.h"

namespace eng {
namespace {

uint32_t g_seedCounter = 0x9E3779B9u;

}  // namespace

// Each new system gets its own material so tinting one never tints another; copies share it.
ParticleSystem::ParticleSystem()
    : m_material(Material::Create(ShaderKind::Particle, "particles")), m_rng(g_seedCounter += 0x6D2B79F5u) {}

// A copy (an instantiated puff) starts empty with its own random stream.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      m_settings(other.m_settings),
      m_material(other.m_material),
      m_rng(g_seedCounter += 0x6D2B79F5u) {}

float ParticleSystem::Rand01() {
  // xorshift32: cheap and private to the system.
  m_rng ^= m_rng << 13;
  m_rng ^= m_rng >> 17;
  m_rng ^= m_rng << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never reaches 1.
  return float(m_rng >> 8) * (1.0f / 16777216.0f);
}

int ParticleSystem::MaxParticles() const {
  const float scaled = float(m_settings.maxParticles) * RenderQuality::Settings().particleMultiplier;
  // Rounds to nearest, so 5 particles at a multiplier of 0.5 give 3, and leaves room for at least
  // one.
  return std::max(1, int(scaled + 0.5f));
}

void ParticleSystem::Awake() {
  if (m_settings.playOnAwake) Play();
}

void ParticleSystem::Play() {
  m_playing = true;
  m_cycleTime = 0;
  m_emitDebt = 0;
  m_nextBurst = 0;
  // Simulate walks the bursts with a single index and stops at the first one not yet due, so they
  // must be in time order.
  std::sort(m_settings.bursts.begin(), m_settings.bursts.end(),
            [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

void ParticleSystem::Stop(bool clear) {
  m_playing = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  const ParticleSettings& s = m_settings;
  // Local particles feel gravity in the object's frame.
  Vec3 gravity = s.gravity;
  // The inverse also undoes scale: under an object scaled by 2, gravity of -10 becomes -5 locally
  // and shows as -10 in the world.
  if (s.space == SimulationSpace::Local && GetObject())
    gravity = glm::inverse(glm::mat3(GetTransform().WorldMatrix())) * gravity;
  // Without the floor at zero, a long step with strong drag would reverse the velocity.
  const float keep = std::max(0.0f, 1.0f - s.drag * dt);
  for (Particle& p : m_particles) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
  }
  // Dead particles go before emission, so their room under the cap is free in the same step.
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!m_playing) return;
  m_cycleTime += dt;
  // A long step can pass several bursts; a burst at time 0 fires in the first step.
  while (m_nextBurst < s.bursts.size() && s.bursts[m_nextBurst].time <= m_cycleTime)
    Spawn(s.bursts[m_nextBurst++].count);
  m_emitDebt += s.rateOverTime * dt;
  // The fraction is carried over: at 10 per second and steps of 0.016 s, the seventh step reaches
  // 1.12, emits one and keeps 0.12. Particles refused by the cap are not owed later.
  const int n = int(m_emitDebt);
  m_emitDebt -= float(n);
  Spawn(n);
  if (m_cycleTime >= s.duration) {
    if (s.looping) {
      // Subtracting instead of zeroing keeps the overshoot, so cycles do not drift.
      m_cycleTime -= s.duration;
      m_nextBurst = 0;
    } else {
      m_playing = false;
    }
  }
}

void ParticleSystem::Spawn(int count) {
  const ParticleSettings& s = m_settings;
  // Negative when the cap drops below the live count; nothing spawns then, and the extra particles
  // live out their time.
  const int room = MaxParticles() - int(m_particles.size());
  count = std::min(count, room);
  if (count <= 0) return;
  const bool world = s.space == SimulationSpace::World && GetObject();
  const Mat4 toWorld = world ? GetTransform().WorldMatrix() : Mat4(1);
  for (int i = 0; i < count; ++i) {
    Vec3 dir;
    if (s.shape == EmitShape::Cone) {
      // The angle is measured from the axis, so 25 degrees opens a cone 50 degrees wide.
      const float a = glm::radians(s.coneAngle) * Rand01();
      const float phi = 6.2831853f * Rand01();
      dir = Vec3(std::sin(a) * std::cos(phi), std::cos(a), std::sin(a) * std::sin(phi));
    } else {
      // A uniform height plus a uniform turn spreads directions evenly over the sphere.
      const float z = Rand01() * 2 - 1, phi = 6.2831853f * Rand01();
      const float r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = Vec3(r * std::cos(phi), z, r * std::sin(phi));
    }
    Vec3 pos = dir * (s.shapeRadius * Rand01());
    Vec3 vel = dir * RandRange(s.speed);
    if (world) {
      pos = Vec3(toWorld * Vec4(pos, 1));
      vel = glm::mat3(toWorld) * vel;
    }
    // Braces evaluate left to right, which fixes the order of the random draws. The lifetime floor
    // keeps the age ratio in BuildVertices from dividing by zero.
    m_particles.push_back({pos, vel, Lerp(s.startColorA, s.startColorB, Rand01()), RandRange(s.size), 0,
                           std::max(0.01f, RandRange(s.lifetime))});
  }
}

void ParticleSystem::BuildVertices(const Vec3& right, const Vec3& up, std::vector<DynamicVertex>& out) const {
  const ParticleSettings& s = m_settings;
  const bool local = s.space == SimulationSpace::Local && GetObject();
  const Mat4 toWorld = local ? GetTransform().WorldMatrix() : Mat4(1);
  for (const Particle& p : m_particles) {
    const float t = Clamp01(p.age / p.lifetime);
    const Color tint = Lerp(Color::White(), s.endTint, t);
    const Vec4 c(p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a);
    const float half = 0.5f * p.size * Lerp(1.0f, s.endSize, t);
    const Vec3 center = local ? Vec3(toWorld * Vec4(p.position, 1)) : p.position;
    const Vec3 r = right * half, u = up * half;
    const DynamicVertex a{center - r - u, {0, 1}, c}, b{center + r - u, {1, 1}, c};
    const DynamicVertex d{center + r + u, {1, 0}, c}, e{center - r + u, {0, 0}, c};
    out.insert(out.end(), {a, b, d, a, d, e});
  }
}

void ParticleSystem::OnEnable() { RenderRegistry<ParticleSystem>::Add(this, m_slot); }
void ParticleSystem::OnDisable() { RenderRegistry<ParticleSystem>::Remove(this, m_slot); }

}  // namespace eng
