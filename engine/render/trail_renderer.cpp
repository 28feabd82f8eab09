/*
 * Keeps a time-stamped path of an object and turns it into a strip of triangles. LateUpdate feeds
 * Record, which drops aged points and then adds or moves the newest one. BuildVertices needs the
 * same clock as Record; it gets the two sides of each point from EdgeAt and joins neighbours into
 * quads.
 */
#include "engine/render/trail_renderer.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/render_registry.h"

namespace eng {

TrailRenderer::TrailRenderer() : m_material(Material::Create(ShaderKind::Particle, "trail")) {}

// The copy starts with no points and the default slot, but shares the material object with the
// original.
TrailRenderer::TrailRenderer(const TrailRenderer& other)
    : Component(other),
      m_time(other.m_time),
      m_startWidth(other.m_startWidth),
      m_endWidth(other.m_endWidth),
      m_startColor(other.m_startColor),
      m_endColor(other.m_endColor),
      m_minVertexDistance(other.m_minVertexDistance),
      m_emitting(other.m_emitting),
      m_material(other.m_material) {}

void TrailRenderer::LateUpdate() { Record(GetTransform().Position(), eng::Time::GameTime()); }

void TrailRenderer::Record(const Vec3& position, double now) {
  while (!m_points.empty() && now - m_points.front().time > m_time) m_points.pop_front();
  if (!m_emitting) return;
  // The head follows the object; a new point is kept only once it has moved far enough.
  if (m_points.size() >= 2 && glm::distance(m_points[m_points.size() - 2].position, position) < m_minVertexDistance) {
    // With a distance of 0.05 and points at 0 and 0.02, position 0.04 moves the last point; 0.06
    // is far enough from 0, so it is appended and 0.04 stays.
    m_points.back() = {position, now};
    return;
  }
  m_points.push_back({position, now});
}

TrailRenderer::Edge TrailRenderer::EdgeAt(size_t i, const Vec3& cameraPos, double now) const {
  const size_t n = m_points.size();
  const Vec3& p = m_points[i].position;
  // At either end the missing neighbour is replaced by the point itself, giving a one-sided
  // difference.
  const Vec3 tangent = m_points[i < n - 1 ? i + 1 : i].position - m_points[i > 0 ? i - 1 : i].position;
  Vec3 side = glm::cross(tangent, cameraPos - p);
  const float len = glm::length(side);
  // The cross product vanishes when neighbours coincide or the path points at the camera; a fixed
  // side avoids dividing by zero.
  side = len > 1e-6f ? side / len : Vec3(1, 0, 0);
  // 0 at the head (newest), 1 at the tail (oldest).
  const float t = Clamp01(float(now - m_points[i].time) / m_time);
  const float half = 0.5f * Lerp(m_startWidth, m_endWidth, t);
  return {p - side * half, p + side * half, Lerp(m_startColor, m_endColor, t).ToVec4()};
}

// Each point's edge is worked out once and carried to the next quad: nothing is allocated
// beyond what `out` already holds.
void TrailRenderer::BuildVertices(const Vec3& cameraPos, double now, std::vector<DynamicVertex>& out) const {
  const size_t n = m_points.size();
  // EdgeAt divides by m_time, and a quad needs two points.
  if (n < 2 || m_time <= 0) return;
  Edge e0 = EdgeAt(0, cameraPos, now);
  for (size_t i = 0; i + 1 < n; ++i) {
    const Edge e1 = EdgeAt(i + 1, cameraPos, now);
    // v runs from 0 at the oldest point to 1 at the newest, opposite to t in EdgeAt.
    const float v0 = float(i) / float(n - 1), v1 = float(i + 1) / float(n - 1);
    const DynamicVertex a{e0.left, {0, v0}, e0.color}, b{e0.right, {1, v0}, e0.color};
    const DynamicVertex c{e1.right, {1, v1}, e1.color}, d{e1.left, {0, v1}, e1.color};
    // Vertices are appended, 6 × (n - 1) in all: 5 points add 24.
    out.insert(out.end(), {a, b, c, a, c, d});
    e0 = e1;
  }
}

void TrailRenderer::OnEnable() { RenderRegistry<TrailRenderer>::Add(this, m_slot); }
void TrailRenderer::OnDisable() { RenderRegistry<TrailRenderer>::Remove(this, m_slot); }

}  // namespace eng
