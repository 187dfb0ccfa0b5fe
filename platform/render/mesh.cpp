/*
 * Generates vertices and indices for the built-in shapes, maps names to shapes, and tests bounding
 * spheres against a view frustum. Each shape builder also sets the radius of its bounding sphere
 * in the shape's own units. worldRadius scales such a radius by a model matrix into the world
 * units that Frustum::intersectsSphere compares with.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

namespace platform::render {

namespace {
constexpr float kPi = 3.14159265358979f;

// Corners go counter-clockwise seen from the side n points to, starting at texture corner (0, 0).
// The quad has four vertices of its own, so neighbouring box faces keep their separate normals and
// hard edges.
void addQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {1, 0}});
  m.vertices.push_back({c, n, {1, 1}});
  m.vertices.push_back({d, n, {0, 1}});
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
  // Half the cube's diagonal, about 0.866: the corners are the farthest points.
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
    // z is negated so that the angle grows counter-clockwise seen from above; without it the side
    // quads would wind inwards.
    const glm::vec3 p0{r * std::cos(a0), 0, -r * std::sin(a0)}, p1{r * std::cos(a1), 0, -r * std::sin(a1)};
    const auto base = static_cast<uint32_t>(m.vertices.size());
    const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
    // Side normals are radial and equal for neighbouring sides at their shared edge, so the side
    // shades as smooth. The caps need vertices of their own for their vertical normals.
    m.vertices.push_back({p0 + glm::vec3(0, -h, 0), glm::normalize(p0), {u0, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, -h, 0), glm::normalize(p1), {u1, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, h, 0), glm::normalize(p1), {u1, 1}});
    m.vertices.push_back({p0 + glm::vec3(0, h, 0), glm::normalize(p0), {u0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // The caps as fans around their centres.
    const auto top = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, h, 0}, {0, 1, 0}});
    m.vertices.push_back({p0 + glm::vec3(0, h, 0), {0, 1, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, h, 0), {0, 1, 0}});
    // The bottom cap takes p1 before p0, because it is seen from below, where the turning
    // direction is reversed.
    m.vertices.push_back({{0, -h, 0}, {0, -1, 0}});
    m.vertices.push_back({p1 + glm::vec3(0, -h, 0), {0, -1, 0}});
    m.vertices.push_back({p0 + glm::vec3(0, -h, 0), {0, -1, 0}});
    m.indices.insert(m.indices.end(), {top, top + 1, top + 2, top + 3, top + 4, top + 5});
  }
  m.radius = std::sqrt(r * r + h * h);
  return m;
}

// A sphere of radius 0.5 whose upper half is lifted by `stretch` and lower half lowered by it:
// 0 makes the sphere, 0.5 the capsule's cylinder of 1 between its caps. Rings run from the top
// down; an even ring count puts one ring on the equator, where the halves part.
MeshData roundBody(float stretch, int rings = 16, int segments = 24) {
  MeshData m;
  const float r = 0.5f, top = r + stretch;
  for (int y = 0; y <= rings; ++y) {
    const float v = kPi * y / rings;
    // The equator ring is drawn twice, once for each half, so the cylinder between them has
    // straight sides.
    for (int copy = 0; copy < (stretch > 0 && y * 2 == rings ? 2 : 1); ++copy) {
      // The first copy of the equator ring belongs to the upper half and goes up; the second goes
      // down. For a capsule they land at y = 0.5 and y = -0.5.
      const float lift = (y * 2 < rings || (y * 2 == rings && copy == 0)) ? stretch : -stretch;
      // The last column repeats the first one's position with u = 1 instead of 0, so the texture
      // does not run backwards across the seam.
      for (int x = 0; x <= segments; ++x) {
        const float u = 2 * kPi * x / segments;
        const glm::vec3 n{std::sin(v) * std::cos(u), std::cos(v), -std::sin(v) * std::sin(u)};
        const glm::vec3 p = n * r + glm::vec3(0, lift, 0);
        m.vertices.push_back({p, n, {float(x) / float(segments), (p.y + top) / (2 * top)}});
      }
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  // Counted from the vertices because of the doubled equator: with the defaults a sphere has 17
  // rows of 25 and a capsule 18.
  const auto rows = static_cast<uint32_t>(m.vertices.size()) / row;
  for (uint32_t y = 0; y + 1 < rows; ++y)
    for (uint32_t x = 0; x < static_cast<uint32_t>(segments); ++x) {
      // Vertex b lies directly below a. In the rows that touch a pole, one of the two triangles
      // has no area.
      const uint32_t a = y * row + x, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  m.radius = top;
  return m;
}
}  // namespace

MeshData primitiveMesh(Primitive kind) {
  switch (kind) {
    case Primitive::Plane: return plane();
    case Primitive::Cylinder: return cylinder();
    case Primitive::Sphere: return roundBody(0);
    case Primitive::Capsule: return roundBody(0.5f);
    // Count and values outside the enum become a box, so the result has triangles whatever the
    // kind.
    default: return box();
  }
}

std::optional<Primitive> primitiveNamed(std::string_view name) {
  constexpr std::pair<std::string_view, Primitive> kNames[] = {{"box", Primitive::Box},
                                                               {"plane", Primitive::Plane},
                                                               {"cylinder", Primitive::Cylinder},
                                                               {"sphere", Primitive::Sphere},
                                                               {"capsule", Primitive::Capsule}};
  for (const auto& [n, p] : kNames)
    if (n == name) return p;
  return std::nullopt;
}

// The lengths of the first three columns are the axis scales. Scales of 1, 2 and 3 turn a radius
// of 0.5 into 1.5, enough to cover a stretched mesh.
float worldRadius(const glm::mat4& model, float radius) {
  return radius * std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
}

Frustum Frustum::fromViewProjection(const glm::mat4& m) {
  // Rows of the matrix (glm is column-major: m[column][row]).
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Frustum f;
  // A point is inside when -w <= x, y, z <= w in clip space, so each bound is the last row plus or
  // minus another: left, right, bottom, top, near, far.
  f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (glm::vec4& p : f.planes) p /= glm::length(glm::vec3(p));
  return f;
}

bool Frustum::intersectsSphere(const glm::vec3& c, float radius) const {
  // With a radius of 0.5, a centre 0.4 behind a plane stays and one 0.6 behind is culled. A sphere
  // near a frustum corner can pass although it is outside, which costs a draw but loses nothing
  // visible.
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
  return true;
}

}  // namespace platform::render
