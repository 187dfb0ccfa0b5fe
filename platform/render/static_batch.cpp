/*
 * Merges many placed primitives into world-space chunks in three passes. Item indices are first
 * sorted into groups by key and cell, then each group's meshes are transformed and appended to
 * chunks, and last each finished chunk gets its bounding sphere. The order of the ordered map of
 * groups decides the order of the chunks.
 */
#include "platform/render/static_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace platform::render {

std::vector<BatchChunk> buildStaticBatches(std::span<const BatchItem> items, float cellSize) {
  std::array<MeshData, static_cast<size_t>(Primitive::Count)> meshes;
  for (size_t i = 0; i < meshes.size(); ++i) meshes[i] = primitiveMesh(static_cast<Primitive>(i));

  // Groups in a stable order: the key's first appearance, then the cell.
  std::map<uint64_t, int> keyOrder;
  using Group = std::tuple<int, int64_t, int64_t>;
  std::map<Group, std::vector<int>> groups;
  for (size_t i = 0; i < items.size(); ++i) {
    const BatchItem& item = items[i];
    // emplace leaves a known key's number alone, so keys 7, 3, 7 get orders 0, 1, 0.
    const int order = keyOrder.emplace(item.key, static_cast<int>(keyOrder.size())).first->second;
    const glm::vec3 at(item.model[3]);
    // floor keeps cells equal in size across zero: with 64, -10 falls in cell -1 and 10 in cell 0,
    // where truncation would join them.
    const auto cell = [&](float v) { return static_cast<int64_t>(std::floor(v / cellSize)); };
    groups[{order, cell(at.x), cell(at.z)}].push_back(static_cast<int>(i));
  }

  std::vector<BatchChunk> chunks;
  for (const auto& [group, members] : groups) {
    BatchChunk* chunk = nullptr;
    for (int index : members) {
      const BatchItem& item = items[static_cast<size_t>(index)];
      const MeshData& mesh = meshes[static_cast<size_t>(item.mesh)];
      // Splits fall between items, so a mesh is never divided, and one above the limit still gets
      // a chunk to itself. Growing `chunks` may move its elements, but `chunk` is replaced at that
      // same moment.
      if (!chunk || chunk->vertices.size() + mesh.vertices.size() > kMaxChunkVertices) {
        chunk = &chunks.emplace_back();
        chunk->key = item.key;
      }
      const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(item.model)));
      // Mesh indices count from the mesh's own first vertex, so they are shifted by what the chunk
      // already holds.
      const auto base = static_cast<uint32_t>(chunk->vertices.size());
      for (const MeshVertex& v : mesh.vertices) {
        const glm::vec3 n = normals * v.normal;
        const float length = glm::length(n);
        chunk->vertices.push_back({glm::vec3(item.model * glm::vec4(v.position, 1.0f)), length > 0 ? n / length : n, v.uv,
                                   static_cast<float>(item.material)});
      }
      // A mirroring matrix turns the winding round: each triangle is put back counter-clockwise.
      const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
      for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        chunk->indices.push_back(base + mesh.indices[i]);
        chunk->indices.push_back(base + mesh.indices[i + (mirrored ? 2 : 1)]);
        chunk->indices.push_back(base + mesh.indices[i + (mirrored ? 1 : 2)]);
      }
      chunk->members.push_back(index);
    }
  }
  for (BatchChunk& c : chunks) {
    // The infinities make the first vertex set both corners. The centre is the box's middle, and
    // the radius reaches the furthest vertex from it.
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const MeshVertex& v : c.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    c.center = (lo + hi) * 0.5f;
    for (const MeshVertex& v : c.vertices) c.radius = std::max(c.radius, glm::length(v.position - c.center));
  }
  return chunks;
}

}  // namespace platform::render
