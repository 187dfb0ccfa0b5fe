/*
 * Turns asset names into shared objects and text, and keeps the results in the engine's
 * AssetCache. audioClip and textResource look in the cache first, then read through readAsset,
 * which counts the read; a clip's bytes then pass through decodeClip. isAssetName, resolveInside
 * and jsonDepth are checks for callers to run before they load.
 */
#include "platform/core/assets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/application.h"
#include "engine_internal.h"

namespace platform::assets {
namespace {
// The running engine's cache; null without an Engine (nothing is cached then).
AssetCache* cache() { return hasState() ? &state().assets : nullptr; }

// Each byte goes through uint8_t because char may be signed: 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the higher bytes.
uint32_t le32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) | static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}
uint16_t le16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

}  // namespace

bool isAssetName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  size_t start = 0;
  // The bound is <= so that an empty last part is seen: for "ui/" the second pass has start 3 and
  // an empty part, which fails. For "ui" start becomes 3, past the size of 2, and the loop ends.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    start = end + 1;
  }
  return true;
}

// Parses a RIFF/WAVE file holding 16-bit PCM.
AudioClip decodeClip(std::string name, const std::string& data, std::string* error) {
  auto fail = [&](const char* why) -> AudioClip {
    if (error) *error = "audio clip \"" + name + "\": " + why;
    return nullptr;
  };
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0)
    return fail("not a WAV file");
  int channels = 0, rate = 0, bits = 0;
  size_t pos = 12;
  while (pos + 8 <= data.size()) {
    const uint32_t size = le32(&data[pos + 4]);
    const size_t body = pos + 8;
    // The subtraction can't underflow, as the loop condition keeps body within the data. The reads
    // of this chunk below rely on this check.
    if (size > data.size() - body) return fail("truncated chunk");
    if (data.compare(pos, 4, "fmt ") == 0 && size >= 16) {
      if (le16(&data[body]) != 1) return fail("not PCM");
      channels = le16(&data[body + 2]);
      rate = static_cast<int>(le32(&data[body + 4]));
      bits = le16(&data[body + 14]);
    } else if (data.compare(pos, 4, "data") == 0) {
      // bits stays 0 until a format chunk is read, so a data chunk that comes first fails here
      // too.
      if (bits != 16 || channels < 1 || rate < 1) return fail("only 16-bit PCM with a format chunk is supported");
      auto clip = std::make_shared<AudioClipAsset>();
      clip->name = std::move(name);
      clip->sampleRate = rate;
      clip->channels = channels;
      clip->samples.resize(size / 2);
      std::memcpy(clip->samples.data(), &data[body], clip->samples.size() * 2);
      // samples counts every channel: 96000 samples in stereo at 48000 Hz are 1 second.
      clip->length = static_cast<double>(clip->samples.size()) / channels / rate;
      return clip;
    }
    // RIFF chunks are padded to an even size, so after a 5-byte body the next header is 6 bytes
    // on.
    pos = body + size + (size & 1);
  }
  return fail("no data chunk");
}

std::filesystem::path resolveInside(const std::filesystem::path& folder, const std::filesystem::path& relative) {
  std::error_code ec;
  const auto root = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return {};
  const auto path = std::filesystem::weakly_canonical(folder / relative, ec);
  if (ec) return {};
  // Compared part by part, not as text: with a root of /a/models, /a/models2/x differs at
  // "models2" and is refused, though its text starts the same.
  const auto [end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (end != root.end() || path == root) return {};
  return path;
}

// One pass keeps the current depth and the highest seen. For [{"a":"]"}] that is 2, as the bracket
// in the string is passed over. The text isn't checked for being valid JSON.
size_t jsonDepth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // An unmatched closing bracket is ignored; lowering a depth of 0 would wrap the unsigned
      // count.
      --depth;
    }
  }
  return deepest;
}

std::optional<std::string> readFile(const std::string& path) {
  // A folder opens as a stream and then reads as nothing, or throws.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file gives an empty string, not nullopt.
  out << in.rdbuf();
  return out.str();
}

long fileReads() {
  const AssetCache* c = cache();
  return c ? c->fileReads : 0;
}

std::optional<std::string> readAsset(const std::string& path) {
  auto data = readFile(path);
  if (data)
    if (AssetCache* c = cache()) ++c->fileReads;
  return data;
}

// Makes a name-only sprite without touching the disk, so a name with no art file still gives a
// non-null sprite.
Sprite sprite(std::string_view name) {
  if (name.empty()) return nullptr;
  AssetCache* c = cache();
  if (c)
    if (auto it = c->sprites.find(name); it != c->sprites.end()) return it->second;
  auto s = std::make_shared<SpriteAsset>();
  s->name = std::string(name);
  if (c) c->sprites.emplace(s->name, s);
  return s;
}

Sprite makeSprite(std::string name, int width, int height, std::vector<uint8_t> rgba) {
  auto s = std::make_shared<SpriteAsset>();
  s->name = std::move(name);
  s->width = width;
  s->height = height;
  s->rgba = std::move(rgba);
  return s;
}

std::string clipPath(std::string_view name) {
  return (Application::assetsDir() / "audio" / (std::string(name) + ".wav")).string();
}

AudioClip audioClip(std::string_view name, std::string* error) {
  AssetCache* c = cache();
  if (c)
    if (auto it = c->clips.find(name); it != c->clips.end()) return it->second;
  const auto path = clipPath(name);
  auto data = readAsset(path);
  if (!data) {
    if (error) *error = "audio clip \"" + std::string(name) + "\" not found at " + path;
    return nullptr;
  }
  auto clip = decodeClip(std::string(name), *data, error);
  // Failures aren't cached, so the next request reads the file again.
  if (clip && c) c->clips.emplace(std::string(name), clip);
  return clip;
}

std::optional<std::string> textResource(std::string_view name) {
  AssetCache* c = cache();
  if (c)
    if (auto it = c->texts.find(name); it != c->texts.end()) return it->second;
  // The .json file wins when both exist. A miss is neither cached nor counted.
  for (const char* ext : {".json", ".txt"}) {
    auto data = readAsset((Application::assetsDir() / "resources" / (std::string(name) + ext)).string());
    if (!data) continue;
    if (c) c->texts.emplace(std::string(name), *data);
    return data;
  }
  return std::nullopt;
}

}  // namespace platform::assets
