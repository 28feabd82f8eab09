// Billboard particles: bursts and continuous emission, start ranges, gravity, colour and size
// over life, local or world simulation. Simulates in Update with the frame's game time;
// RenderSystem draws each system in one call. The cap is MaxParticles × the quality level's
// particle multiplier. Effects draw from the system's own random stream, so they never
// disturb the game's shared one.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace eng {

struct FloatRange {
  float min = 1;
  float max = 1;
};

struct ParticleBurst {
  float time = 0;  // seconds after Play
  int count = 10;
};

enum class SimulationSpace { Local, World };
enum class EmitShape { Sphere, Cone };  // Cone opens around the object's Up()

struct ParticleSettings {
  int maxParticles = 100;
  float duration = 1;  // seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  FloatRange lifetime{0.5f, 1.0f};
  FloatRange speed{1, 2};
  FloatRange size{0.1f, 0.2f};
  Color startColorA = Color::White();  // each particle starts at a random mix of A and B
  Color startColorB = Color::White();
  Color endTint{1, 1, 1, 0};  // colour multiplier reached at the end of life
  float endSize = 1;          // size multiplier reached at the end of life
  Vec3 gravity{0};            // world units / s²
  float drag = 0;             // velocity lost per second (fraction)
  EmitShape shape = EmitShape::Sphere;
  float shapeRadius = 0;  // emission from inside this radius
  float coneAngle = 25;   // degrees
  SimulationSpace space = SimulationSpace::Local;
};

struct Particle {
  Vec3 position;  // local or world, per the system's space
  Vec3 velocity;
  Color color;
  float size;
  float age;
  float lifetime;
};

class ParticleSystem : public Component {
  ENG_COMPONENT(ParticleSystem)

 public:
  ParticleSystem();
  ParticleSystem(const ParticleSystem& other);

  ParticleSettings& Settings() { return m_settings; }
  const ParticleSettings& Settings() const { return m_settings; }
  // Alpha-blended soft dots by default; an additive material suits fire.
  void SetMaterial(MaterialPtr material) { m_material = std::move(material); }
  const MaterialPtr& GetMaterial() const { return m_material; }

  void Play();                    // restarts the cycle (bursts again)
  void Stop(bool clear = false);  // stops emitting; live particles finish unless clear
  void Clear();                   // removes every live particle
  bool IsPlaying() const { return m_playing; }
  bool IsAlive() const { return m_playing || !m_particles.empty(); }
  void Emit(int count);     // now, even when stopped
  void Simulate(float dt);  // what Update does with the frame time
  void SetSeed(uint32_t seed) { m_rng = seed ? seed : 1; }

  int MaxParticles() const;  // after the quality multiplier
  const std::vector<Particle>& Particles() const { return m_particles; }
  // Camera-facing quads (two triangles each) in world space, appended to out.
  void BuildVertices(const Vec3& cameraRight, const Vec3& cameraUp, std::vector<DynamicVertex>& out) const;

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  size_t& RegistrySlot() { return m_slot; }

 private:
  float Rand01();
  float RandRange(const FloatRange& r) { return r.min + (r.max - r.min) * Rand01(); }
  void Spawn(int count);

  ParticleSettings m_settings;
  MaterialPtr m_material;
  std::vector<Particle> m_particles;
  bool m_playing = false;
  float m_cycleTime = 0;
  float m_emitDebt = 0;
  size_t m_nextBurst = 0;
  uint32_t m_rng;
  size_t m_slot = size_t(-1);
};

}  // namespace eng
