// Checks a Detour tile blob and the mesh parameters from a baked file before Detour sees them.
//
// Detour trusts a tile's header: `dtNavMesh::addTile` lays its arrays out from the header's
// counts and walks the polygons' vertex, neighbour and link indices without a bound, so a
// crafted count or index writes or reads outside the blob. `checkTile` recomputes the exact
// size that Detour's layout implies from the header and refuses a blob of any other length,
// then checks every index the library follows: polygon vertices and neighbours, detail
// sub-meshes and their triangles, the bounding-volume tree's leaves and escapes, and the
// off-mesh connections. The answer is empty when the tile is safe to add, else what is wrong
// ("polygon 3 names vertex 90 of 40").
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::nav {

// Refuses parameters Detour would fail on or allocate without bound for (a tile table of 2^30
// entries): at least one tile and polygon, and tile and polygon bits that leave Detour its salt.
std::string checkMeshParams(int32_t maxTiles, int32_t maxPolys);

// `maxPolys` is the mesh's per-tile polygon limit.
std::string checkTile(std::span<const unsigned char> bytes, int32_t maxPolys);

}  // namespace platform::nav
