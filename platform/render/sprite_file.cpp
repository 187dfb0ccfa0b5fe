/*
 * Loads one sprite in stages that each stop at the first problem, with the reason passed out
 * through a shared failure helper. The name is checked before it becomes part of a path, then the
 * PNG is read and decoded. The border file comes last because its numbers are tested against the
 * decoded size. A sprite without one keeps an all-zero border, which the UI batch draws stretched.
 */
#include "platform/render/sprite_file.h"

#include <nlohmann/json.hpp>

#include "platform/core/assets.h"

namespace platform::render {

std::optional<SpritePicture> loadSpritePicture(const std::filesystem::path& artDir, std::string_view name,
                                               std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<SpritePicture> {
    if (error) *error = "sprite \"" + std::string(name) + "\": " + why;
    return std::nullopt;
  };
  if (!assets::isAssetName(name)) return fail("not a plain relative name under assets/art");
  const std::filesystem::path png = artDir / (std::string(name) + ".png");
  const auto bytes = assets::readFile(png.string());
  if (!bytes) return fail(png.string() + " cannot be read");
  std::string why;
  auto image = decodeImage({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, &why);
  if (!image) return fail(png.string() + ": " + why);

  SpritePicture picture{std::move(*image), {}};
  const std::filesystem::path slice = artDir / (std::string(name) + ".json");
  // The error_code form of exists() reports failure by returning false instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists(slice, ec)) {
    const auto text = assets::readFile(slice.string());
    // With exceptions off, malformed text parses to a discarded value, which is not an object.
    // That case, an unreadable file and a missing "border" key therefore all end at the same
    // message below.
    const auto json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    const auto border = json.is_object() ? json.value("border", nlohmann::json()) : nlohmann::json();
    if (!border.is_array() || border.size() != 4)
      return fail(slice.string() + ": needs {\"border\": [left, bottom, right, top]}");
    float v[4];
    for (int i = 0; i < 4; ++i) {
      if (!border[i].is_number() || border[i].get<double>() < 0)
        return fail(slice.string() + ": border values must be numbers of at least 0");
      v[i] = border[i].get<float>();
    }
    const float w = static_cast<float>(picture.image.width), h = static_cast<float>(picture.image.height);
    // Equality is refused too: 8 + 8 on a picture 16 wide leaves no middle column to stretch,
    // while 8 + 7 leaves one.
    if (v[0] + v[2] >= w || v[1] + v[3] >= h)
      return fail(slice.string() + ": the border leaves no middle in a " + std::to_string(picture.image.width) + "x" +
                  std::to_string(picture.image.height) + " picture");
    picture.border = {v[0], v[1], v[2], v[3]};
  }
  return picture;
}

}  // namespace platform::render
