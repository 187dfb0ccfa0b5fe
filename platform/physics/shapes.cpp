// Bullet shapes from collider fields, and the checks the scene loader runs on those fields.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "world_internal.h"

namespace platform {

namespace {
// Turns a collider's fields and its node's world scale into a Bullet shape. The scale is baked
// into the sizes, so a changed scale needs a newly built shape. The checkShape methods return a
// message for the first bad field or an empty string, while buildShape does not depend on them: it
// clamps sizes, skips bad triangles and returns a usable shape object in every case. posesDiffer
// is the shared test for whether a pose has really changed.
bool positive(const glm::vec3& v) { return v.x > 0 && v.y > 0 && v.z > 0; }

// The node's world scale, per axis and without sign.
glm::vec3 worldScale(const Node* node) {
  if (!node) return glm::vec3(1.0f);
  const glm::mat4 m = node->localToWorld();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

std::unique_ptr<btCollisionShape> capsule(float radius, float height, int32_t direction) {
  // Height here includes the round caps, but Bullet wants only the part between them: radius 0.5
  // and height 2 leave 1. A height below the diameter leaves 0, which is a sphere.
  const float cylinder = std::max(0.0f, height - 2 * radius);
  switch (direction) {
    case 0: return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    default: return std::make_unique<btCapsuleShape>(radius, cylinder);
  }
}
}  // namespace

bool posesDiffer(const glm::vec3& p0, const glm::quat& q0, const glm::vec3& p1, const glm::quat& q1) {
  // A child node's world pose comes back through its parent's inverse: allow a few float
  // steps at the pose's distance from the origin.
  const glm::vec3 a = glm::abs(p0);
  // Grows with the distance of the first pose from the origin: 0.00001 up to 1 unit away, 0.005 at
  // x = 500.
  const float tolerance = 1e-5f * std::max({1.0f, a.x, a.y, a.z});
  const glm::vec3 d = p0 - p1;
  // Both quaternions must be of unit length. The absolute value is needed because q and -q are the
  // same rotation.
  return glm::dot(d, d) > tolerance * tolerance || std::abs(glm::dot(q0, q1)) < 1.0f - 1e-7f;
}

std::string BoxCollider::checkShape() const { return positive(size) ? "" : "size: must be positive on every axis"; }
std::string SphereCollider::checkShape() const { return radius > 0 ? "" : "radius: must be positive"; }

std::string CapsuleCollider::checkShape() const {
  if (!(radius > 0)) return "radius: must be positive";
  if (!(height > 0)) return "height: must be positive";
  if (direction < 0 || direction > 2) return "direction: must be 0 (X), 1 (Y) or 2 (Z)";
  return "";
}

std::string CharacterController::checkShape() const {
  if (!(radius > 0)) return "radius: must be positive";
  if (!(height > 0)) return "height: must be positive";
  if (stepOffset < 0) return "stepOffset: must not be negative";
  if (skinWidth < 0) return "skinWidth: must not be negative";
  return "";
}

std::string MeshCollider::checkShape() const {
  if (indices.empty() || indices.size() % 3 != 0) return "indices: must be whole triangles (three indices each)";
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size())
      return "indices: " + std::to_string(indices[i]) + " at " + std::to_string(i) + " is not a vertex (there are " +
             std::to_string(vertices.size()) + ")";
  return "";
}

BuiltShape buildShape(const PhysicsCollider& collider) {
  BuiltShape out;
  const glm::vec3 scale = worldScale(collider.node());
  // The offset scales with the node: a center of 1 under scale 3 lies 3 units out.
  out.offset = collider.center * scale;
  const float widest = std::max({scale.x, scale.y, scale.z});
  // The loader refuses bad sizes; a script may still set one later, so every size is clamped
  // to something Bullet can work with rather than trusted.
  constexpr float kSmallest = 1e-3f;
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    // Bullet takes half extents, so size 2 under scale 3 becomes 3.
    out.shape = std::make_unique<btBoxShape>(toBt(glm::max(box->size * scale * 0.5f, glm::vec3(kSmallest))));
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    // A sphere cannot be stretched, so the largest axis counts: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    out.shape = std::make_unique<btSphereShape>(std::max(sphere->radius * widest, kSmallest));
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&collider)) {
    const int axis = std::clamp(cap->direction, 0, 2);
    // The radius follows the larger of the two axes across the capsule, the height the axis along
    // it.
    const float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z)
                                                                             : std::max(scale.x, scale.y);
    out.shape = capsule(std::max(cap->radius * across, kSmallest), std::max(cap->height * scale[axis], kSmallest), axis);
  } else if (auto* cc = dynamic_cast<const CharacterController*>(&collider)) {
    out.shape = capsule(std::max(cc->radius * std::max(scale.x, scale.z), kSmallest),
                        std::max(cc->height * scale.y, kSmallest), 1);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
    auto triangles = std::make_unique<btTriangleMesh>();
    const auto& v = mesh->vertices;
    const auto inRange = [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < v.size(); };
    // One or two indices left over at the end are ignored.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const int32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      if (!inRange(a) || !inRange(b) || !inRange(c)) continue;
      triangles->addTriangle(toBt(v[static_cast<size_t>(a)] * scale), toBt(v[static_cast<size_t>(b)] * scale),
                             toBt(v[static_cast<size_t>(c)] * scale));
    }
    if (triangles->getNumTriangles() > 0) {
      out.shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
      // The mesh shape keeps only a pointer to the triangles, so they are handed out with it and
      // must live as long as it does. Moving the owner does not move the triangles themselves.
      out.mesh = std::move(triangles);
    }
  }
  // Reached by a mesh without one valid triangle or by a collider type not handled above; the
  // empty shape collides with nothing and spares callers a null check.
  if (!out.shape) out.shape = std::make_unique<btEmptyShape>();
  return out;
}

}  // namespace platform
