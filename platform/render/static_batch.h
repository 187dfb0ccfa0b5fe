// Static scenery merged on the CPU into few large meshes, so a city of thousands of boxes costs
// a few dozen draw calls.
//
// `buildStaticBatches(items, cellSize)` groups the items by their key (the material they draw
// with) and by the square cell of `cellSize` metres (x-z) their centre falls in, and makes one
// chunk per group: the members' primitive meshes moved into world space (positions by the
// matrix, normals by its inverse transpose, texture coordinates kept; a mirroring matrix has its
// triangles turned round so they still wind counter-clockwise from outside), with the bounding sphere
// of the chunk's vertices for frustum culling. Chunks come out in a stable order (by key order
// of first appearance, then cell), members in item order. A group whose vertices would pass
// kMaxChunkVertices is split, so indices stay small and a chunk stays cullable. Each vertex
// carries its item's palette entry (BatchItem::material), so items of many plain colours share
// one key, and so one chunk a cell.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/render/mesh.h"

namespace platform::render {

constexpr size_t kMaxChunkVertices = 65536;

struct BatchItem {
  Primitive mesh = Primitive::Box;
  glm::mat4 model{1.0f};
  uint64_t key = 0;  // items of one key share a chunk
  int material = -1;  // the palette entry its vertices draw with; -1: the chunk's colour
};

struct BatchChunk {
  uint64_t key = 0;
  std::vector<MeshVertex> vertices;  // in world space
  std::vector<uint32_t> indices;
  std::vector<int> members;          // indices into the items
  glm::vec3 center{0.0f};
  float radius = 0;
  uint32_t slot = 0;  // the world list's place for it (world_list.h); 0 from buildStaticBatches
};

std::vector<BatchChunk> buildStaticBatches(std::span<const BatchItem> items, float cellSize = 64.0f);

}  // namespace platform::render
