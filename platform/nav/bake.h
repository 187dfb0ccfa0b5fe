// Building a navigation mesh from walkable geometry (Recast), and the baked result.
//
// Input: triangles in world space, each with an area (0..15). Triangles steeper than the
// settings' maxSlope are dropped; the rest are rasterised, filtered for the agent's height and
// climb, eroded by its radius, and turned into convex polygons in square tiles of
// `tileSize` cells (a city of 600 x 600 m is a few thousand tiles; a tile has at most 1024
// polygons). A polygon's area is its triangle's area and its flags are `1 << area`, which an
// agent's `areaMask` filters on.
//
// `NavMeshData` is the baked mesh as plain bytes (Detour tile blobs), ready to write to a file
// (navmesh_file.h) or to load into Detour (NavMeshRuntime in nav_world_internal.h). `bake` is
// a pure function of its arguments and may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/fields.h"

namespace platform::nav {

struct NavBakeSettings {
  float agentRadius = 0.3f;   // m: walls are kept this far from the mesh's edge
  float agentHeight = 1.8f;   // m: the clearance a walkable cell needs above it
  float maxClimb = 0.4f;      // m: steps up to this high are walkable
  float maxSlope = 45.0f;     // degrees from horizontal
  float cellSize = 0.2f;      // m: horizontal voxel size
  float cellHeight = 0.1f;    // m: vertical voxel size
  int32_t tileSize = 64;      // cells per tile side

  void fields(FieldVisitor& v) {
    v("agentRadius", agentRadius);
    v("agentHeight", agentHeight);
    v("maxClimb", maxClimb);
    v("maxSlope", maxSlope);
    v("cellSize", cellSize);
    v("cellHeight", cellHeight);
    v("tileSize", tileSize);
  }
  // Empty when usable, else what is wrong ("agentRadius: must be >= 0").
  std::string check() const;
};

// Walkable triangles in world space.
struct NavInput {
  std::vector<float> vertices;    // x, y, z per vertex
  std::vector<int> triangles;     // three vertex indices per triangle
  std::vector<uint8_t> areas;     // one per triangle, 0..15

  // A box of `size` centred on the origin of `toWorld`: its six faces, facing out.
  void addBox(const glm::mat4& toWorld, const glm::vec3& size, uint8_t area);
  // A triangle marked walkable, turned to face up whichever way it was wound.
  void addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, uint8_t area);
  size_t triangleCount() const { return areas.size(); }
};

struct NavTileData {
  int32_t x = 0, y = 0;
  std::vector<unsigned char> bytes;  // a Detour tile (dtCreateNavMeshData)
};

struct NavMeshData {
  float origin[3] = {0, 0, 0};
  float tileWidth = 0;  // m
  int32_t maxTiles = 0, maxPolys = 0;
  uint64_t contentHash = 0;
  int32_t polygonCount = 0;
  std::vector<NavTileData> tiles;
};

// The hash of what the mesh is built from: input and settings. A baked file whose hash differs
// from the scene's current one is stale.
uint64_t contentHash(const NavInput& input, const NavBakeSettings& settings);

// Builds the mesh. False with *error when the settings are unusable, the input is empty or
// too large for the tile layout; an input with no walkable part gives a mesh of zero tiles.
bool bake(const NavInput& input, const NavBakeSettings& settings, NavMeshData* out, std::string* error);

}  // namespace platform::nav
