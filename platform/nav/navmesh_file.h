// The baked navigation mesh of a scene on disk: assets/scenes/<Name>.navmesh beside
// <Name>.scene.json (written by --bake-navmesh and committed), and a rebuilt one in the user's
// cache folder (nav_module.h).
//
// Layout (little-endian, as the machine that baked it; the file is rebuilt, not converted):
//   "BDNAVMSH"  8 bytes
//   u32 version (kNavMeshFileVersion), u32 0
//   u64 content hash (bake.h: contentHash of the input and settings it was built from)
//   u64 payload size, u64 payload checksum (FNV-1a 64)
//   payload: f32 origin[3], f32 tileWidth, i32 maxTiles, i32 maxPolys, i32 polygonCount,
//            u32 tileCount, then per tile i32 x, i32 y, u32 size, size bytes (a Detour tile)
//
// Reading checks every size against what is left and the checksum, then each tile against
// Detour's layout (tile_check.h), before a byte reaches Detour: a truncated, damaged or crafted
// file (one with a recomputed checksum) is reported as such and never loaded. Whether a file
// is stale is decided by its content hash alone: file times say nothing after a checkout.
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
  HashDiffers,  // built from other geometry or settings
  Unreadable,   // truncated, damaged, another version, or not a navmesh file
};
const char* navFileStatusName(NavFileStatus status);

// Reads `file` into *out when it is whole and its hash is `expectedHash`. *detail says what
// was wrong for Unreadable (a folder or other non-regular file is Unreadable too).
NavFileStatus readNavMeshFile(const std::filesystem::path& file, uint64_t expectedHash, NavMeshData* out,
                              std::string* detail);

// Writes atomically (a temporary file renamed over the old one), making the folder first.
// False with *error.
bool writeNavMeshFile(const std::filesystem::path& file, const NavMeshData& data, std::string* error);

}  // namespace platform::nav
