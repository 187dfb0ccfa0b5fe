// Sprite pictures on disk: assets/art/<name>.png, and an optional nine-slice border beside it
// in assets/art/<name>.json: {"border": [left, bottom, right, top]} in the picture's pixels.
//
// A sprite name comes from scene data or prefabs; only plain relative names are accepted
// (letters, digits, '_', '-', '.', '/' between parts, no "." or ".." part), so a name can never
// reach a file outside the art folder. Every failure gives nullopt and one line in *error that
// names the sprite and the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/image.h"
#include "platform/render/ui_batch.h"

namespace platform::render {

struct SpritePicture {
  DecodedImage image;  // rows from the top down
  SliceBorder border;
};

std::optional<SpritePicture> loadSpritePicture(const std::filesystem::path& artDir, std::string_view name,
                                               std::string* error);

}  // namespace platform::render
