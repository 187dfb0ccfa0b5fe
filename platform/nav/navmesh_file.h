// The baked navigation mesh of a scene on disk: assets/scenes/<Name>.navmesh beside
// <Name>.scene.json.
//
// Layout (little-endian, as the machine that baked it; the file is rebuilt, not converted):
//   "BDNAVMSH"  8 bytes
//   u32 version (kNavMeshFileVersion), u32 0
//   u64 content hash (bake.h: contentHash of the input and settings it was built from)
//   u64 payload size, u64 payload checksum (FNV-1a 64)
//   payload: f32 origin[3], f32 tileWidth, i32 maxTiles, i32 maxPolys, i32 polygonCount,
//            u32 tileCount, then per tile i32 x, i32 y, u32 size, size bytes (a Detour tile)
//
// Reading checks every size against what is left and the checksum before a byte reaches
// Detour, so a truncated or damaged file is reported as such and never loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/nav/bake.h"

namespace platform::nav {

inline constexpr uint32_t kNavMeshFileVersion = 1;

enum class NavFileStatus {
  Fresh,        // read, and built from the same content
  Missing,      // no file
  OlderThanScene,
  HashDiffers,  // built from other geometry or settings
  Unreadable,   // truncated, damaged, another version, or not a navmesh file
};
const char* navFileStatusName(NavFileStatus status);

// Reads `file` into *out when it is whole and its hash is `expectedHash`. `scene` (may be
// empty) is the scene file it belongs to; a navmesh older than it is stale. *detail says what
// was wrong for Unreadable.
NavFileStatus readNavMeshFile(const std::filesystem::path& file, const std::filesystem::path& scene,
                              uint64_t expectedHash, NavMeshData* out, std::string* detail);

// Writes atomically (a temporary file renamed over the old one). False with *error. A file
// that would still be older than `scene` (a scene stamped in the future) gets the scene's
// time, so it is not rebuilt again at every load.
bool writeNavMeshFile(const std::filesystem::path& file, const std::filesystem::path& scene, const NavMeshData& data,
                      std::string* error);

}  // namespace platform::nav
