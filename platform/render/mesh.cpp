#include "platform/render/mesh.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace platform::render {

namespace {
constexpr float kPi = 3.14159265358979f;

void addQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (const glm::vec3& p : {a, b, c, d}) m.vertices.push_back({p, n});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  addQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  addQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  m.radius = std::sqrt(3.0f) * h;
  return m;
}

MeshData plane() {
  MeshData m;
  addQuad(m, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}, {0, 1, 0});
  m.radius = std::sqrt(50.0f);
  return m;
}

MeshData cylinder(int sides = 24) {
  MeshData m;
  const float r = 0.5f, h = 1.0f;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
    const glm::vec3 p0{r * std::cos(a0), 0, -r * std::sin(a0)}, p1{r * std::cos(a1), 0, -r * std::sin(a1)};
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({p0 + glm::vec3(0, -h, 0), glm::normalize(p0)});
    m.vertices.push_back({p1 + glm::vec3(0, -h, 0), glm::normalize(p1)});
    m.vertices.push_back({p1 + glm::vec3(0, h, 0), glm::normalize(p1)});
    m.vertices.push_back({p0 + glm::vec3(0, h, 0), glm::normalize(p0)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // The caps as fans around their centres.
    const auto top = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, h, 0}, {0, 1, 0}});
    m.vertices.push_back({p0 + glm::vec3(0, h, 0), {0, 1, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, h, 0), {0, 1, 0}});
    m.vertices.push_back({{0, -h, 0}, {0, -1, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, -h, 0), {0, -1, 0}});
    m.vertices.push_back({p0 + glm::vec3(0, -h, 0), {0, -1, 0}});
    m.indices.insert(m.indices.end(), {top, top + 1, top + 2, top + 3, top + 4, top + 5});
  }
  m.radius = std::sqrt(r * r + h * h);
  return m;
}

MeshData sphere(int rings = 16, int segments = 24) {
  MeshData m;
  const float r = 0.5f;
  for (int y = 0; y <= rings; ++y) {
    const float v = kPi * y / rings;
    for (int x = 0; x <= segments; ++x) {
      const float u = 2 * kPi * x / segments;
      const glm::vec3 n{std::sin(v) * std::cos(u), std::cos(v), -std::sin(v) * std::sin(u)};
      m.vertices.push_back({n * r, n});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t y = 0; y < static_cast<uint32_t>(rings); ++y)
    for (uint32_t x = 0; x < static_cast<uint32_t>(segments); ++x) {
      const uint32_t a = y * row + x, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  m.radius = r;
  return m;
}
}  // namespace

MeshData primitiveMesh(Primitive kind) {
  switch (kind) {
    case Primitive::Plane: return plane();
    case Primitive::Cylinder: return cylinder();
    case Primitive::Sphere: return sphere();
    default: return box();
  }
}

Frustum Frustum::fromViewProjection(const glm::mat4& m) {
  // Rows of the matrix (glm is column-major: m[column][row]).
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Frustum f;
  f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (glm::vec4& p : f.planes) p /= glm::length(glm::vec3(p));
  return f;
}

bool Frustum::intersectsSphere(const glm::vec3& c, float radius) const {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
  return true;
}

}  // namespace platform::render
