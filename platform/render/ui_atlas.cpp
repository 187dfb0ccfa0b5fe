/*
 * Packs pictures into one atlas in shelves, left to right and then downwards. place moves the
 * shared cursor only on success, and there is no way to give space back. The position it returns
 * lies inside the padding, and uvBox takes that position with the unpadded size.
 */
#include "platform/render/ui_atlas.h"

#include <algorithm>

namespace platform::render {

std::optional<glm::ivec2> UiAtlas::place(glm::ivec2 size) {
  const int w = up(size.x + 2 * kPad), h = up(size.y + 2 * kPad);
  if (size.x <= 0 || size.y <= 0 || w > width_) return std::nullopt;
  int x = x_, y = y_, shelf = shelf_;
  if (x + w > width_) {  // a new shelf under this one
    y += shelf;
    x = 0;
    shelf = 0;
  }
  if (y + h > height_) return std::nullopt;  // and the atlas stays as it was
  x_ = x + w;
  y_ = y;
  shelf_ = std::max(shelf, h);
  return glm::ivec2{x + kPad, y + kPad};
}

Box UiAtlas::uvBox(glm::ivec2 at, glm::ivec2 size) const {
  // `at` counts rows from the top but v runs from the bottom, hence the flip: at.y = 0 gives an
  // upper v of 1.
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  return {{static_cast<float>(at.x) / w, static_cast<float>(height_ - at.y - size.y) / h},
          {static_cast<float>(at.x + size.x) / w, static_cast<float>(height_ - at.y) / h}};
}

std::vector<uint8_t> UiAtlas::padded(int width, int height, const std::vector<uint8_t>& rgba) {
  const int w = width + 2 * kPad, h = height + 2 * kPad;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Clamping repeats the edge pixels into the border, so filtering at the rim blends with the
    // picture's own colour. Width and height must be at least 1.
    const int sy = std::clamp(y - kPad, 0, height - 1);
    for (int x = 0; x < w; ++x) {
      const int sx = std::clamp(x - kPad, 0, width - 1);
      std::copy_n(&rgba[(static_cast<size_t>(sy) * width + sx) * 4], 4, &out[(static_cast<size_t>(y) * w + x) * 4]);
    }
  }
  return out;
}

}  // namespace platform::render
