/*
 * Validates the raw bytes of a Detour tile, and the table sizes of the mesh that will hold it, by
 * arithmetic and bounded reads. checkTile goes from coarse to fine: header, counts, total size,
 * then the indices inside polygons, tree nodes and connections. Each stage leans on the one
 * before, because the loops read at offsets that the exact size match has shown to lie inside the
 * span. Both checks return an empty string to accept, otherwise the first problem found.
 */
#include "platform/nav/tile_check.h"

#include <DetourNavMesh.h>

#include <cstring>

namespace platform::nav {

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

int bitsFor(uint64_t n) {
  // Bits needed to number n things from 0: 1 needs 0, 5 needs 3, 1024 needs 10.
  int bits = 0;
  while ((uint64_t{1} << bits) < n) ++bits;
  return bits;
}

template <class T>
T at(std::span<const unsigned char> bytes, uint64_t offset, uint64_t index) {
  // Copied out because the blob promises no alignment for T. There is no bounds check here;
  // callers must have proved the range.
  T value;
  std::memcpy(&value, bytes.data() + offset + index * sizeof(T), sizeof(T));
  return value;
}

std::string str(int64_t n) { return std::to_string(n); }

}  // namespace

std::string checkMeshParams(int32_t maxTiles, int32_t maxPolys) {
  // Comes first because a negative value cast to unsigned below would send bitsFor shifting past
  // 63 bits.
  if (maxTiles <= 0 || maxPolys <= 0) return "the mesh has no room for tiles or polygons";
  // Detour's 32-bit polygon references: tile bits + polygon bits + at least 10 salt bits.
  if (bitsFor(static_cast<uint64_t>(maxTiles)) + bitsFor(static_cast<uint64_t>(maxPolys)) > 22)
    return "the mesh claims " + str(maxTiles) + " tiles of " + str(maxPolys) + " polygons, more than Detour can address";
  // For example, 1024 tiles (10 bits) of 4096 polygons (12 bits) just fit in 22; 1025 tiles would
  // need 11 bits and are refused.
  return {};
}

std::string checkTile(std::span<const unsigned char> bytes, int32_t maxPolys) {
  if (bytes.size() < sizeof(dtMeshHeader)) return "shorter than a tile header";
  dtMeshHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a Detour tile of this version";
  const int32_t counts[] = {h.polyCount,      h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                            h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int32_t c : counts)
    if (c < 0) return "a count in the tile header is negative";
  if (h.polyCount > maxPolys) return str(h.polyCount) + " polygons, more than the mesh's " + str(maxPolys) + " a tile";
  if (h.polyCount > 0 && h.maxLinkCount < 1) return "no links for its polygons";
  // Subtracting instead of adding base and count cannot overflow, since the base is already known
  // to lie in 0..polyCount.
  if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase)
    return "off-mesh connections outside its polygons";

  // Detour's layout (dtNavMesh::addTile): each array after the header, aligned to 4 bytes.
  uint64_t offset = align4(sizeof(dtMeshHeader));
  // Returns where an array starts and moves the offset past it. Calls must follow Detour's order,
  // and those whose result is dropped still shift the arrays behind them.
  auto next = [&](uint64_t elementSize, int32_t count) {
    const uint64_t start = offset;
    offset += align4(elementSize * static_cast<uint64_t>(count));
    return start;
  };
  const uint64_t verts = next(sizeof(float) * 3, h.vertCount);
  const uint64_t polys = next(sizeof(dtPoly), h.polyCount);
  next(sizeof(dtLink), h.maxLinkCount);
  const uint64_t details = next(sizeof(dtPolyDetail), h.detailMeshCount);
  next(sizeof(float) * 3, h.detailVertCount);
  const uint64_t tris = next(4, h.detailTriCount);
  const uint64_t bv = next(sizeof(dtBVNode), h.bvNodeCount);
  const uint64_t cons = next(sizeof(dtOffMeshConnection), h.offMeshConCount);
  (void)verts;
  if (offset != bytes.size())
    return "its header's counts make " + str(static_cast<int64_t>(offset)) + " bytes, the tile has " +
           str(static_cast<int64_t>(bytes.size()));

  for (int32_t i = 0; i < h.polyCount; ++i) {
    const auto p = at<dtPoly>(bytes, polys, static_cast<uint64_t>(i));
    const std::string which = "polygon " + str(i);
    const bool offMesh = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
    if (p.getType() != DT_POLYTYPE_GROUND && !offMesh) return which + " has an unknown type";
    // This bound on vertCount also keeps k inside the fixed verts and neis arrays below.
    if (offMesh ? (p.vertCount != 2 || i < h.offMeshBase || i - h.offMeshBase >= h.offMeshConCount)
                : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || i >= h.detailMeshCount))
      return which + " has a bad shape for its type";
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) return which + " names vertex " + str(p.verts[k]) + " of " + str(h.vertCount);
      // Neighbours are stored plus one, 0 meaning none: among 10 polygons, 10 names polygon 9 and
      // 11 is refused. DT_EXT_LINK marks a tile border instead.
      const unsigned short n = p.neis[k];
      if (!(n & DT_EXT_LINK) && n > h.polyCount) return which + " names neighbour " + str(n - 1) + " of " + str(h.polyCount);
    }
    if (offMesh) continue;
    const auto d = at<dtPolyDetail>(bytes, details, static_cast<uint64_t>(i));
    // Widened to 64 bits so that a base near 2^32 cannot wrap round to a small sum.
    if (uint64_t{d.vertBase} + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
        uint64_t{d.triBase} + d.triCount > static_cast<uint64_t>(h.detailTriCount))
      return which + "'s detail mesh runs past the tile's detail arrays";
    // Detail triangles number the polygon's own corners first, then its extra vertices: 4 corners
    // and 2 extras allow 0 to 5. The fourth byte holds flags and is not an index.
    for (uint32_t t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (bytes[tris + (uint64_t{d.triBase} + t) * 4 + static_cast<uint64_t>(k)] >= p.vertCount + d.vertCount)
          return which + "'s detail triangle " + str(t) + " names a vertex it does not have";
  }
  for (int32_t i = 0; i < h.bvNodeCount; ++i) {
    // With 7 nodes, node 2 may hold -5 (2 + 5 = 7, the end) but not -6. Testing against
    // -bvNodeCount first keeps i - index from overflowing.
    const int32_t index = at<dtBVNode>(bytes, bv, static_cast<uint64_t>(i)).i;
    // A leaf names a polygon; an inner node's negative index skips its subtree.
    if (index >= 0 ? index >= h.polyCount : (index <= -h.bvNodeCount || i - index > h.bvNodeCount))
      return "bounding-volume node " + str(i) + " points outside the tree";
  }
  for (int32_t i = 0; i < h.offMeshConCount; ++i) {
    const auto c = at<dtOffMeshConnection>(bytes, cons, static_cast<uint64_t>(i));
    // The range tests must precede the polygon read, which has no bound of its own.
    if (c.poly < h.offMeshBase || c.poly >= h.polyCount ||
        at<dtPoly>(bytes, polys, c.poly).getType() != DT_POLYTYPE_OFFMESH_CONNECTION)
      return "off-mesh connection " + str(i) + " names polygon " + str(c.poly) + ", not one of its own";
  }
  return {};
}

}  // namespace platform::nav
