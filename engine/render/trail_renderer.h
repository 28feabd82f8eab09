// A ribbon behind a moving object: LateUpdate records the object's world position, points older
// than Time() fade out and drop; RenderSystem draws the ribbon facing the camera in one call,
// its width and colour running from the start values (head) to the end values (tail).
#pragma once
#include <deque>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace eng {

class TrailRenderer : public Component {
  ENG_COMPONENT(TrailRenderer)

 public:
  TrailRenderer();
  TrailRenderer(const TrailRenderer& other);

  float Time() const { return m_time; }  // seconds a point stays
  void SetTime(float seconds) { m_time = seconds; }
  void SetWidth(float start, float end) {
    m_startWidth = start;
    m_endWidth = end;
  }
  float StartWidth() const { return m_startWidth; }
  float EndWidth() const { return m_endWidth; }
  void SetColors(const Color& start, const Color& end) {
    m_startColor = start;
    m_endColor = end;
  }
  void SetStartColor(const Color& c) { m_startColor = c; }
  const Color& StartColor() const { return m_startColor; }
  const Color& EndColor() const { return m_endColor; }
  void SetMinVertexDistance(float d) { m_minVertexDistance = d; }
  void SetMaterial(MaterialPtr material) { m_material = std::move(material); }
  const MaterialPtr& GetMaterial() const { return m_material; }

  // While off, no new points are added; the existing ones still age out.
  void SetEmitting(bool on) { m_emitting = on; }
  bool Emitting() const { return m_emitting; }
  void Clear() { m_points.clear(); }
  size_t PointCount() const { return m_points.size(); }

  // Adds the current position at that game time and drops old points (LateUpdate does this).
  void Record(const Vec3& position, double now);
  // Triangles of the ribbon in world space, facing a camera at that position.
  void BuildVertices(const Vec3& cameraPos, double now, std::vector<DynamicVertex>& out) const;

  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  size_t& RegistrySlot() { return m_slot; }

 private:
  struct Point {
    Vec3 position;
    double time;
  };
  // The ribbon's two sides and colour at one point.
  struct Edge {
    Vec3 left, right;
    Vec4 color;
  };
  Edge EdgeAt(size_t i, const Vec3& cameraPos, double now) const;

  float m_time = 0.5f;
  float m_startWidth = 0.3f;
  float m_endWidth = 0;
  Color m_startColor = Color::White();
  Color m_endColor{1, 1, 1, 0};
  float m_minVertexDistance = 0.05f;
  bool m_emitting = true;
  MaterialPtr m_material;
  std::deque<Point> m_points;  // oldest first
  size_t m_slot = size_t(-1);
};

}  // namespace eng
