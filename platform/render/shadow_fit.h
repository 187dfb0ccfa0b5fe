// Where the sun's shadow map lies and what is drawn into it, worked out on the CPU so it is
// tested without a display.
//
// The map is one square cascade over the part of the main camera's view nearer than
// Environment::shadowDistance. It is fitted with room to spare (kShadowMargin of the view's
// bounding radius) and then kept while the view stays inside it: the static scenery's depth is
// drawn once per fit and reused, and a map that does not move cannot swim. When the view leaves
// it, the map is fitted again around the view, its centre snapped to whole texels in the sun's
// frame, so the new texel grid lines up with the old one and edges stay put across refits too.
//
// Casters: the static scenery is drawn at each fit, culled to the map's box. What moves is
// drawn each frame only when its shadow can fall into the camera's view out to the shadow
// distance (`castsIntoView`: the caster's sphere swept along the sunlight), and only where it
// lands in the map (`footprint`): the rest of the map is the static layer's.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/render/mesh.h"

namespace platform::render {

// How much wider than the view's bounding sphere a fitted map is.
constexpr float kShadowMargin = 1.3f;
// How far towards the sun casters still throw their shadow into the map (tall buildings).
constexpr float kShadowReach = 150.0f;

struct Sphere {
  glm::vec3 center{0.0f};
  float radius = 0;
};

// The bounding sphere of the camera's view from its near plane out to `distance` metres; the
// radius is rounded up to whole metres so it stays the same from frame to frame.
Sphere viewSphere(const CameraView& camera, float distance);

struct ShadowFit {
  glm::mat4 light{1.0f};  // world to the map's clip space
  Sphere covered;         // the part of the world the map holds
  glm::vec3 sun{0.0f};    // the sun direction it was made for
  int size = 0;           // texels a side
  bool valid = false;
};

// The map for this view: `current` when it still covers `view` for the same sun and size, else
// a new fit around it (snapped to whole texels).
ShadowFit fitShadow(const ShadowFit& current, const Sphere& view, const glm::vec3& sunDirection, int size);

// True when a caster in this sphere can shadow something inside `view` (the camera's frustum,
// its far plane at the shadow distance): it is inside, or the sunlight carries its shadow in.
bool castsIntoView(const Frustum& view, const glm::vec3& sunDirection, const glm::vec3& center, float radius);

// The texels (x0, y0, x1, y1, clamped to the map, x1 and y1 past the end) a caster in this sphere
// can write in the map; empty (x0 >= x1) when it lies beside the map.
glm::ivec4 footprint(const ShadowFit& fit, const glm::vec3& center, float radius);

}  // namespace platform::render
