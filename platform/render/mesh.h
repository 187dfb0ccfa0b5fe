// The 3D pass's building blocks on the CPU: the primitive meshes, bounding spheres and the view
// frustum test that culls them.
//
// Primitives are in their own units, centred on the origin: box 1 x 1 x 1, plane 10 x 10 in
// x-z facing +y, cylinder radius 0.5 and height 2 along y, sphere radius 0.5, capsule radius
// 0.5 and height 2 along y (a cylinder of 1 between two half spheres). Triangles wind
// counter-clockwise seen from outside; normals point out. Texture coordinates span 0..1 on each
// box face, the plane, and around the round ones (u around, v up).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform::render {

enum class Primitive : int { Box = 0, Plane, Cylinder, Sphere, Capsule, Count };

// The primitive a MeshRenderer's mesh name stands for ("box" ... "capsule"); none otherwise.
std::optional<Primitive> primitiveNamed(std::string_view name);

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv{0, 0};
  // The static chunks' per-vertex material: an entry of the frame's palette, or -1 for the draw's
  // own colour (every primitive's vertex).
  float material = -1;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  float radius = 0;  // of the bounding sphere around the origin
};

MeshData primitiveMesh(Primitive kind);

// The six planes (a, b, c, d: inside when a*x + b*y + c*z + d >= 0) of a view-projection's
// frustum, normalised so that the distance test is in world units.
struct Frustum {
  std::array<glm::vec4, 6> planes;
  static Frustum fromViewProjection(const glm::mat4& viewProjection);
  bool intersectsSphere(const glm::vec3& center, float radius) const;
};

// One mesh to draw: a primitive with its world matrix, base colour and main texture (a GL
// texture name; 0 for none).
struct MeshDraw {
  Primitive mesh = Primitive::Box;
  glm::mat4 model{1.0f};
  glm::vec4 color{1, 1, 1, 1};
  uint32_t texture = 0;
};

// The bounding sphere radius of a mesh of `radius` drawn with `model` (its largest axis scale).
float worldRadius(const glm::mat4& model, float radius);

// What the 3D pass is seen through and lit by.
struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 eye{0, 0, 0};
};

struct Environment {
  glm::vec3 sky{0.56f, 0.74f, 0.90f};           // the clear colour (sRGB), and what fog fades to
  glm::vec3 sunDirection{-0.35f, -0.85f, -0.4f};  // the way the light travels
  // Light, in linear terms: the sun's, and the ambient from the sky above and the ground below
  // (a surface gets the mix of the two its facing gives).
  glm::vec3 sunColor{1.0f, 0.95f, 0.85f};
  glm::vec3 ambient{0.22f, 0.26f, 0.34f};
  glm::vec3 groundAmbient{0.13f, 0.12f, 0.10f};
  float fogStart = 80.0f, fogEnd = 450.0f;       // metres from the eye; at fogEnd all sky
  // The sun's shadow map: on or off, how far from the eye it reaches, its size in texels.
  bool shadows = true;
  float shadowDistance = 50.0f;
  int shadowMapSize = 1024;
};

}  // namespace platform::render
