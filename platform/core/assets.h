// Assets referenced from scene data by name: sprites (assets/art), audio clips (assets/audio)
// and packaged text resources (assets/resources).
//
// Assets are shared, immutable and cached by name for the life of the process. A sprite made
// at run time (a downloaded picture) is built with `makeSprite` and is not cached.
#pragma once

#include <cstdint>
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

// Reads a whole file; empty optional when it can't be read.
std::optional<std::string> readFile(const std::string& path);
}  // namespace assets

}  // namespace platform
