/*
 * Reads and writes baked meshes as a fixed header followed by a payload of mesh parameters and
 * tiles. The writer builds the payload first, since the header holds its size and checksum, and
 * replaces the target through a temporary file. The reader takes the fields back in the same order
 * through Reader, which refuses to pass the end, and hands tiles to checkTile() before keeping
 * them. A layout change has to be made in both functions, together with kNavMeshFileVersion, or
 * old files are misread.
 */
#include "platform/nav/navmesh_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/nav/tile_check.h"

namespace platform::nav {

namespace {

constexpr char kMagic[8] = {'B', 'D', 'N', 'A', 'V', 'M', 'S', 'H'};
// 40 bytes: magic, version, reserved, content hash, payload size, payload checksum. A 39-byte file
// is refused before a field is read.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;
constexpr uint32_t kMaxTileBytes = 64u << 20;  // no real tile comes near this
constexpr uint64_t kMaxFileBytes = 256ull << 20;  // the game's city is about 2 MB

// 64-bit FNV-1a: xor the byte in, then multiply, with unsigned overflow wrapping. An empty range
// returns the starting value.
uint64_t checksum(const unsigned char* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Appends the value's bytes as they lie in memory, so T must be trivially copyable and the file
// has the byte order of the machine that wrote it. An array such as `origin` is written whole.
template <class T>
void put(std::vector<unsigned char>& out, const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Reads from a byte range, refusing to run past its end.
struct Reader {
  const unsigned char* p;
  size_t left;
  template <class T>
  bool get(T& value) {
    // A failed read consumes nothing and leaves `value` unchanged. The memcpy also copes with
    // fields that are not aligned in the buffer.
    if (left < sizeof(T)) return false;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    left -= sizeof(T);
    return true;
  }
};

}  // namespace

const char* navFileStatusName(NavFileStatus status) {
  switch (status) {
    case NavFileStatus::Fresh: return "fresh";
    case NavFileStatus::Missing: return "missing";
    case NavFileStatus::HashDiffers: return "built from other geometry or settings";
    case NavFileStatus::Unreadable: return "unreadable";
  }
  return "?";
}

// Writes `*out` only for Fresh, and `*detail` only for Unreadable.
NavFileStatus readNavMeshFile(const std::filesystem::path& file, uint64_t expectedHash, NavMeshData* out,
                              std::string* detail) {
  auto bad = [&](const std::string& why) {
    *detail = why;
    return NavFileStatus::Unreadable;
  };
  std::error_code ec;
  const auto type = std::filesystem::status(file, ec).type();
  if (type == std::filesystem::file_type::not_found) return NavFileStatus::Missing;
  if (type != std::filesystem::file_type::regular) return bad("not a regular file");
  const uint64_t length = std::filesystem::file_size(file, ec);
  if (ec) return bad("read failed");
  // Checked before the buffer is allocated, so the file's length cannot demand more than 256 MB.
  if (length > kMaxFileBytes) return bad("larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  // Plain reads: a stream would throw on a file that turns out unreadable.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!in) return bad("read failed");
  std::vector<unsigned char> bytes(length);
  // Asks for exactly the measured length and then expects the end, so a file that shrank or grew
  // since file_size() is refused.
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size() || std::fgetc(in.get()) != EOF)
    return bad("read failed");
  Reader r{bytes.data(), bytes.size()};
  char magic[8];
  uint32_t version = 0, reserved = 0;
  uint64_t hash = 0, payloadSize = 0, sum = 0;
  // Guarantees that the header reads below succeed, which is why their results are not tested.
  if (bytes.size() < kHeaderSize) return bad("shorter than its header");
  for (char& c : magic) r.get(c);
  r.get(version);
  r.get(reserved);
  r.get(hash);
  r.get(payloadSize);
  r.get(sum);
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) return bad("not a navmesh file");
  if (version != kNavMeshFileVersion) return bad("another format version");
  // Tested after the version, since the hash field has meaning only in a known layout, and before
  // the checksum, so an outdated file is reported as such without scanning its payload.
  if (hash != expectedHash) return NavFileStatus::HashDiffers;
  if (payloadSize != r.left) return bad("truncated");
  if (checksum(r.p, r.left) != sum) return bad("checksum mismatch");

  NavMeshData data;
  data.contentHash = hash;
  uint32_t tileCount = 0;
  if (!r.get(data.origin) || !r.get(data.tileWidth) || !r.get(data.maxTiles) || !r.get(data.maxPolys) ||
      !r.get(data.polygonCount) || !r.get(tileCount))
    return bad("truncated");
  // Written as !(x > 0) so that NaN is refused as well. The max() turns a negative maxTiles into
  // 0; cast directly, -1 would become 4294967295 and let any count through.
  if (!(data.tileWidth > 0) || tileCount > static_cast<uint32_t>(std::max(data.maxTiles, 0)))
    return bad("bad mesh parameters");
  if (std::string why = checkMeshParams(data.maxTiles, data.maxPolys); !why.empty()) return bad(why);
  data.tiles.reserve(tileCount);
  for (uint32_t i = 0; i < tileCount; ++i) {
    NavTileData tile;
    uint32_t size = 0;
    // `size` is compared with what is left before it is used, so the span and the subtraction
    // below stay inside the buffer.
    if (!r.get(tile.x) || !r.get(tile.y) || !r.get(size) || size > kMaxTileBytes || size > r.left) return bad("truncated");
    if (std::string why = checkTile({r.p, size}, data.maxPolys); !why.empty())
      return bad("tile " + std::to_string(i) + ": " + why);
    tile.bytes.assign(r.p, r.p + size);
    r.p += size;
    r.left -= size;
    data.tiles.push_back(std::move(tile));
  }
  // The payload must be used up exactly; leftover bytes mean the tile count and the content
  // disagree.
  if (r.left != 0) return bad("trailing bytes");
  *out = std::move(data);
  return NavFileStatus::Fresh;
}

// On failure sets `*error` and leaves an existing target file in place.
bool writeNavMeshFile(const std::filesystem::path& file, const NavMeshData& data, std::string* error) {
  std::vector<unsigned char> payload;
  put(payload, data.origin);
  put(payload, data.tileWidth);
  put(payload, data.maxTiles);
  put(payload, data.maxPolys);
  put(payload, data.polygonCount);
  put(payload, static_cast<uint32_t>(data.tiles.size()));
  for (const auto& t : data.tiles) {
    put(payload, t.x);
    put(payload, t.y);
    put(payload, static_cast<uint32_t>(t.bytes.size()));
    payload.insert(payload.end(), t.bytes.begin(), t.bytes.end());
  }
  std::vector<unsigned char> bytes(kMagic, kMagic + sizeof kMagic);
  put(bytes, kNavMeshFileVersion);
  put(bytes, uint32_t{0});
  put(bytes, data.contentHash);
  put(bytes, static_cast<uint64_t>(payload.size()));
  put(bytes, checksum(payload.data(), payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());

  // Placed beside the target, so the rename stays within one directory and swaps the file in one
  // step instead of exposing a half-written one.
  const std::filesystem::path temp = file.string() + ".tmp";
  std::error_code ec;
  // The result is not tested here: if the directory is absent, opening the temporary file fails
  // and is reported below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out so that a late write error, such as a full disk, shows in the test
    // below. The enclosing block closes the stream before the rename.
    out.flush();
    if (!out) {
      *error = "can't write " + temp.string();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    *error = "can't replace " + file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace platform::nav
