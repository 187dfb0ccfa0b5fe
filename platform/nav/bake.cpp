/*
 * Turns world-space triangles into Detour tile blobs by running the Recast pipeline once per tile.
 * NavInput gathers the geometry and fixes its winding; bake checks the settings, lays a tile grid
 * over the bounds, bins the triangles into it and has one TileBuilder work through the tiles row
 * by row. A tile yields bytes, nothing when no walkable ground is left, or a failure that ends the
 * whole bake. Areas are raised by one on the way into Recast and lowered again on the way out,
 * where they also become filter flags.
 */
#include "platform/nav/bake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "detour_free_internal.h"

namespace platform::nav {

namespace {

constexpr uint32_t kFormatVersion = 1;  // bump when the bake's output changes for equal input

// The triangles of the input sorted into tile columns once, so a tile rasterises only what
// overlaps it.
struct TileBins {
  int columns = 0, rows = 0;
  std::vector<std::vector<int>> triangles;  // per tile, indices of triangles touching it
};

// Each triangle goes into every tile whose padded square its x/z bounds touch. With 12.8 m tiles
// and a 1 m border, one spanning 12.0 to 12.5 m from the origin reaches 13.5 m and lands in tiles
// 0 and 1. Without the border, tile 1 would not see what lies just past its edge.
TileBins binTriangles(const NavInput& in, const float* bmin, float tileWidth, float border, int columns, int rows) {
  TileBins bins;
  bins.columns = columns;
  bins.rows = rows;
  bins.triangles.resize(static_cast<size_t>(columns) * rows);
  const auto& v = in.vertices;
  for (size_t t = 0; t < in.triangleCount(); ++t) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* p = &v[in.triangles[t * 3 + k] * 3];
      lo[0] = std::min(lo[0], p[0]);
      hi[0] = std::max(hi[0], p[0]);
      lo[1] = std::min(lo[1], p[2]);
      hi[1] = std::max(hi[1], p[2]);
    }
    // Clamping folds the border that sticks out of the grid back into the edge tiles.
    const int x0 = std::clamp(static_cast<int>(std::floor((lo[0] - border - bmin[0]) / tileWidth)), 0, columns - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor((hi[0] + border - bmin[0]) / tileWidth)), 0, columns - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor((lo[1] - border - bmin[2]) / tileWidth)), 0, rows - 1);
    const int y1 = std::clamp(static_cast<int>(std::floor((hi[1] + border - bmin[2]) / tileWidth)), 0, rows - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) bins.triangles[static_cast<size_t>(y) * columns + x].push_back(static_cast<int>(t));
  }
  return bins;
}

// Holds the settings common to all tiles and references to the input, which must outlive it. build
// may be called for any tile in any order, as it works on its own copy of cfg and clears the
// scratch vectors.
struct TileBuilder {
  const NavInput& in;
  const NavBakeSettings& s;
  // False turns off Recast's logging and timers.
  rcContext ctx{false};
  rcConfig cfg{};
  // Scratch reused across tiles.
  std::vector<int> tris;
  std::vector<unsigned char> areas;

  TileBuilder(const NavInput& input, const NavBakeSettings& settings, const float* bmin, const float* bmax)
      : in(input), s(settings) {
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Rounding favours clearance: height and radius go up, climb goes down. A 0.3 m radius in 0.2
    // m cells is 1.5 and becomes 2; a 0.45 m climb in 0.1 m cells becomes 4.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;        // cells: specks smaller than this are dropped
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The padding lets erosion and region building see past the tile's edge, so that neighbouring
    // tiles meet without gaps. A radius of 2 cells gives 5, making a 64-cell tile 74 cells wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.cellSize * 6;
    cfg.detailSampleMaxError = s.cellHeight;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
  }

  // The tile's Detour blob, empty when nothing in it is walkable. False on a Recast failure.
  bool build(int tx, int ty, const float* meshMin, const std::vector<int>& binned, std::vector<unsigned char>* out,
             int* polys) {
    out->clear();
    *polys = 0;
    // An empty result with true tells bake to skip the tile; the early returns of true below mean
    // the same.
    if (binned.empty()) return true;
    rcConfig c = cfg;
    const float tw = s.tileSize * s.cellSize;
    // Only x and z are narrowed to the tile; the height range stays that of the whole mesh. Tile 1
    // with a width of 12.8 m and a 1 m border runs from 11.8 to 26.6 m.
    c.bmin[0] = meshMin[0] + tx * tw - c.borderSize * c.cs;
    c.bmin[2] = meshMin[2] + ty * tw - c.borderSize * c.cs;
    c.bmax[0] = meshMin[0] + (tx + 1) * tw + c.borderSize * c.cs;
    c.bmax[2] = meshMin[2] + (ty + 1) * tw + c.borderSize * c.cs;

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) return false;
    tris.clear();
    areas.clear();
    for (int t : binned) {
      for (int k = 0; k < 3; ++k) tris.push_back(in.triangles[t * 3 + k]);
      areas.push_back(static_cast<unsigned char>(in.areas[t] + 1));  // 0 is Recast's "not walkable"
    }
    const int nt = static_cast<int>(areas.size());
    const int nv = static_cast<int>(in.vertices.size() / 3);
    // Steep and downward-facing triangles get area 0 but are still rasterised, so walls and
    // ceilings go on blocking the space around them.
    rcClearUnwalkableTriangles(&ctx, c.walkableSlopeAngle, in.vertices.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, in.vertices.data(), nv, tris.data(), areas.data(), nt, *solid, c.walkableClimb))
      return false;
    // The first filter can make a low obstacle such as a kerb walkable, while the next two only
    // take ground away, so they have to run on its result.
    rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *solid, *chf)) return false;
    // The compact field has what later steps need, so the voxels are freed early to keep peak
    // memory down.
    solid.reset();
    if (chf->spanCount == 0) return true;
    // Erosion comes before the regions so that polygons already keep the agent's radius from
    // walls. The regions in turn need the distance field, and the border is kept out of them so
    // that the contours cover just the tile itself.
    if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, c.borderSize, c.minRegionArea, c.mergeRegionArea)) return false;

    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *cset)) return false;
    if (cset->nconts == 0) return true;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, c.maxVertsPerPoly, *pmesh)) return false;
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, c.detailSampleDist, c.detailSampleMaxError, *dmesh))
      return false;
    if (pmesh->npolys == 0) return true;

    for (int i = 0; i < pmesh->npolys; ++i) {
      // Back to the surface's own area number; the flags are what query filters test.
      if (pmesh->areas[i] == RC_NULL_AREA) continue;
      const unsigned char area = static_cast<unsigned char>(pmesh->areas[i] - 1);
      pmesh->areas[i] = area;
      // Area 3 gives flag 8, the bit that an agent's areaMask must contain to walk here.
      pmesh->flags[i] = static_cast<unsigned short>(1u << (area & 15));
    }
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the cell counts in `c`.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = c.cs;
    p.ch = c.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // Detour allocates the blob, so it is copied into `out` and released with dtFree.
    if (!dtCreateNavMeshData(&p, &data, &size)) return false;
    out->assign(data, data + size);
    dtFree(data);
    *polys = pmesh->npolys;
    return true;
  }
};

// FNV-1a: xor, then multiply. `h` carries over between calls, so a chain of calls hashes its
// pieces as one stream and their order matters.
void hashBytes(uint64_t& h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

// The smallest number of bits that can number n things: 1 gives 0, 5 gives 3, 16 gives 4.
int bitsFor(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

}  // namespace

// Reports the first problem only. The isfinite tests are needed because NaN would slip through
// plain comparisons such as `< 0`.
std::string NavBakeSettings::check() const {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (!std::isfinite(agentRadius) || agentRadius < 0) return "agentRadius: must be a number >= 0";
  if (!positive(agentHeight)) return "agentHeight: must be positive";
  if (!std::isfinite(maxClimb) || maxClimb < 0) return "maxClimb: must be a number >= 0";
  if (!std::isfinite(maxSlope) || maxSlope <= 0 || maxSlope >= 90) return "maxSlope: must be between 0 and 90 degrees";
  if (!positive(cellSize) || cellSize < 0.01f) return "cellSize: must be at least 0.01 m";
  if (!positive(cellHeight) || cellHeight < 0.01f) return "cellHeight: must be at least 0.01 m";
  if (tileSize < 16 || tileSize > 256) return "tileSize: must be 16 to 256 cells";
  return {};
}

void NavInput::addBox(const glm::mat4& toWorld, const glm::vec3& size, uint8_t area) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 centre = glm::vec3(toWorld * glm::vec4(0, 0, 0, 1));
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      const int u = (axis + 1) % 3, w = (axis + 2) % 3;
      glm::vec3 q[4];
      // The corners go around the face, so 0,1,2 and 0,2,3 split it along one diagonal.
      const float du[4] = {-1, 1, 1, -1}, dw[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        glm::vec3 local(0);
        local[axis] = side * h[axis];
        local[u] = du[k] * h[u];
        local[w] = dw[k] * h[w];
        q[k] = glm::vec3(toWorld * glm::vec4(local, 1));
      }
      glm::vec3 faceLocal(0);
      faceLocal[axis] = side * h[axis];
      // Points from the box's centre to the face's, which gives the outward direction under any
      // rotation or mirroring.
      const glm::vec3 out = glm::vec3(toWorld * glm::vec4(faceLocal, 1)) - centre;
      // Wind each triangle so its normal points out of the box (a mirrored scale flips them).
      for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        glm::vec3 a = q[t[0]], b = q[t[1]], c = q[t[2]];
        if (glm::dot(glm::cross(b - a, c - a), out) < 0) std::swap(b, c);
        // Taken before the insert, so the indices refer to this triangle's own three vertices;
        // none are shared, and a box adds 12 triangles and 36 vertices.
        const int base = static_cast<int>(vertices.size() / 3);
        for (const glm::vec3& p : {a, b, c}) vertices.insert(vertices.end(), {p.x, p.y, p.z});
        triangles.insert(triangles.end(), {base, base + 1, base + 2});
        areas.push_back(area);
      }
    }
  }
}

void NavInput::addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, uint8_t area) {
  glm::vec3 second = b, third = c;
  // A downward normal would be marked unwalkable later. For (0,0,0), (1,0,0), (0,0,1) the cross
  // product's y is -1, so the last two swap.
  if (glm::cross(second - a, third - a).y < 0) std::swap(second, third);
  const int base = static_cast<int>(vertices.size() / 3);
  for (const glm::vec3& p : {a, second, third}) vertices.insert(vertices.end(), {p.x, p.y, p.z});
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
  areas.push_back(area);
}

// Hashes raw bytes in storage order, so the same triangles added in another order give another
// hash. Including kFormatVersion makes older bakes stale when it is raised.
uint64_t contentHash(const NavInput& input, const NavBakeSettings& s) {
  uint64_t h = 14695981039346656037ull;
  hashBytes(h, &kFormatVersion, sizeof kFormatVersion);
  const float settings[] = {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight};
  hashBytes(h, settings, sizeof settings);
  hashBytes(h, &s.tileSize, sizeof s.tileSize);
  hashBytes(h, input.vertices.data(), input.vertices.size() * sizeof(float));
  hashBytes(h, input.triangles.data(), input.triangles.size() * sizeof(int));
  hashBytes(h, input.areas.data(), input.areas.size());
  return h;
}

bool bake(const NavInput& input, const NavBakeSettings& s, NavMeshData* out, std::string* error) {
  *out = {};
  // Must come first, since the tile layout below divides by the cell size.
  if (std::string why = s.check(); !why.empty()) {
    *error = why;
    return false;
  }
  if (input.triangleCount() == 0) {
    *error = "no walkable geometry";
    return false;
  }
  float bmin[3], bmax[3];
  rcCalcBounds(input.vertices.data(), static_cast<int>(input.vertices.size() / 3), bmin, bmax);
  const float tileWidth = s.tileSize * s.cellSize;
  // At least one tile, even when the geometry has no extent along an axis. 100 m in 12.8 m tiles
  // is 7.8, so 8 columns.
  const int columns = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWidth)));
  const int rows = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWidth)));
  const int tileBits = bitsFor(columns * rows);
  if (tileBits > 14) {
    *error = "the walkable area is too large: " + std::to_string(columns) + " x " + std::to_string(rows) +
             " tiles (at most 16384); raise tileSize or cellSize";
    return false;
  }
  out->contentHash = contentHash(input, s);
  rcVcopy(out->origin, bmin);
  out->tileWidth = tileWidth;
  out->maxTiles = 1 << tileBits;
  // Tile and polygon numbers share 22 bits of Detour's 32-bit polygon reference, the rest being
  // its salt. 40 tiles take 6 bits and leave the capped 14, or 16384 polygons; 4096 tiles take 12
  // and leave 10, or 1024.
  out->maxPolys = 1 << std::min(22 - tileBits, 14);

  TileBuilder builder(input, s, bmin, bmax);
  // Must equal the padding build uses, or triangles within it would be missing from a tile's bin.
  const float border = builder.cfg.borderSize * s.cellSize;
  const TileBins bins = binTriangles(input, bmin, tileWidth, border, columns, rows);
  std::vector<unsigned char> blob;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      int polys = 0;
      if (!builder.build(x, y, bmin, bins.triangles[static_cast<size_t>(y) * columns + x], &blob, &polys)) {
        *error = "Recast failed on tile " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
      if (blob.empty()) continue;
      if (polys > out->maxPolys) {
        *error = "tile " + std::to_string(x) + "," + std::to_string(y) + " has " + std::to_string(polys) +
                 " polygons (at most " + std::to_string(out->maxPolys) + "); lower tileSize";
        return false;
      }
      out->polygonCount += polys;
      // Each tile carries its grid position because skipped tiles leave holes in the list. The
      // blob is copied, as the next build clears it.
      out->tiles.push_back({x, y, blob});
    }
  }
  return true;
}

}  // namespace platform::nav
