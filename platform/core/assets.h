// Assets referenced from scene data by name: sprites (assets/art), audio clips (assets/audio)
// and packaged text resources (assets/resources).
//
// Assets are shared and immutable. Each is loaded once per run: the Engine's state holds an
// `AssetCache`, so every node that names a clip or a sprite shares one object, and two engines
// (two tests) never see each other's assets. Without an Engine nothing is cached. A sprite made
// at run time (a downloaded picture) is built with `makeSprite` and is not cached.
//
// Threading: these functions are for the main thread. A scene read on a worker thread decodes
// into a copy of the cache (`decodeClip`, `clipPath`) that the main thread merges back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SpriteAsset {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // empty for art files until a renderer loads them
};
using Sprite = std::shared_ptr<const SpriteAsset>;

struct AudioClipAsset {
  std::string name;
  double length = 0;  // seconds
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved PCM
};
using AudioClip = std::shared_ptr<const AudioClipAsset>;

namespace assets {
// A sprite by art name ("ui/button_next"). Never null for a non-empty name; pixels are loaded
// by the renderer when it first draws it.
Sprite sprite(std::string_view name);
Sprite makeSprite(std::string name, int width, int height, std::vector<uint8_t> rgba);

// A clip by name: assets/audio/<name>.wav (16-bit PCM). Null with *error set when the file is
// missing or not a PCM WAV file.
AudioClip audioClip(std::string_view name, std::string* error = nullptr);

// A packaged text resource: assets/resources/<name>.json, or <name>.txt. Empty when missing.
std::optional<std::string> textResource(std::string_view name);

// Names from scene data become paths below an assets folder; this keeps them there: parts of
// letters, digits, '_', '-' and '.', joined by '/', none empty, "." or "..", 200 characters
// at most ("ui/button_next", "vehicles/bus_body").
bool isAssetName(std::string_view name);

// `relative` (a checked asset name with its extension) below `folder`, every symbolic link of
// both resolved; empty when the resolved path is not inside the resolved folder (a link in the
// models folder to /etc/passwd) or can't be resolved. Check the name with isAssetName first:
// this is the second half of the one rule, for what a name's text can't show.
std::filesystem::path resolveInside(const std::filesystem::path& folder, const std::filesystem::path& relative);

// The deepest nesting of arrays and objects in JSON text (0 for a bare value), found without
// recursion or allocation, so a reader can refuse a hostile file before a recursive parser,
// copy or walk sees it. Brackets inside strings don't count.
size_t jsonDepth(std::string_view text);

// Reads a whole regular file; empty optional when it can't be read (a folder can't). Not counted, not cached: for files
// that are not assets (scripts, logs).
std::optional<std::string> readFile(const std::string& path);

// Files this engine has read from the assets folder so far (scenes, prefabs, clips, resources):
// the difference across a load is the load's file reads. 0 without an Engine.
long fileReads();
// readFile, counted in fileReads().
std::optional<std::string> readAsset(const std::string& path);

// For loaders running off the main thread: where a clip lives and how its bytes decode.
std::string clipPath(std::string_view name);
AudioClip decodeClip(std::string name, const std::string& bytes, std::string* error);
}  // namespace assets

// One engine's assets, loaded once per run (kept on the engine's state).
struct AssetCache {
  std::map<std::string, Sprite, std::less<>> sprites;
  std::map<std::string, AudioClip, std::less<>> clips;
  std::map<std::string, std::string, std::less<>> texts;  // packaged text resources
  long fileReads = 0;
};

}  // namespace platform
