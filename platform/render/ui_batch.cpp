/*
 * Turns rectangles and sprites into coloured, textured triangles. `sprite` works out positions and
 * texture coordinates for one piece or nine and passes each to `quad`, which alone appends
 * vertices and opens or extends runs. A run grows only while the texture stays the same, so call
 * order decides both stacking and the number of runs. `visibleArea` scans pixels separately; its
 * box can be handed to `sprite` as `visible`.
 */
#include "platform/render/ui_batch.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {
// Clamped before the cast, which would wrap: 1.01 would become 258 and be stored as 2.
uint8_t channel(float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Box visibleArea(int width, int height, const std::vector<uint8_t>& rgba) {
  // Unusable sizes or short data count as wholly visible, so the scan never reads past the end.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return {{0, 0}, {1, 1}};
  int x0 = width, x1 = -1, y0 = height, y1 = -1;  // texels, rows from the top
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {{0, 0}, {0, 0}};
  x0 = std::max(x0 - 1, 0);
  y0 = std::max(y0 - 1, 0);
  x1 = std::min(x1 + 2, width);  // one past the last, plus the margin
  y1 = std::min(y1 + 2, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Rows flip here, so y1 gives the lower v: one opaque texel at column 4, row 2 of a 10 x 10
  // picture gives u 0.3 to 0.6, v 0.6 to 0.9.
  return {{static_cast<float>(x0) / w, 1.0f - static_cast<float>(y1) / h},
          {static_cast<float>(x1) / w, 1.0f - static_cast<float>(y0) / h}};
}

void UiBatch::quad(const Box& box, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, uint32_t texture) {
  // Returning before a run is opened keeps runs from being empty; zero-width slices and clear
  // sprites end here.
  if (box.max.x <= box.min.x || box.max.y <= box.min.y || color.a <= 0.0f) return;
  if (runs_.empty() || runs_.back().texture != texture)
    runs_.push_back({texture, static_cast<uint32_t>(vertices_.size()), 0});
  const uint8_t r = channel(color.r), g = channel(color.g), b = channel(color.b), a = channel(color.a);
  const UiVertex bl{box.min.x, box.min.y, uv0.x, uv0.y, r, g, b, a};
  const UiVertex br{box.max.x, box.min.y, uv1.x, uv0.y, r, g, b, a};
  const UiVertex tl{box.min.x, box.max.y, uv0.x, uv1.y, r, g, b, a};
  const UiVertex tr{box.max.x, box.max.y, uv1.x, uv1.y, r, g, b, a};
  vertices_.insert(vertices_.end(), {bl, br, tr, bl, tr, tl});
  runs_.back().count += 6;
}

void UiBatch::sprite(const Box& box, glm::vec2 spriteSize, const SliceBorder& border, float scale, glm::vec4 color,
                     uint32_t texture, const Box& visible, const Box& uv) {
  const auto at = [&](glm::vec2 local) { return uv.min + local * uv.size(); };
  if (!border.any() || spriteSize.x <= 0 || spriteSize.y <= 0) {
    const glm::vec2 size = box.size();
    quad({box.min + visible.min * size, box.min + visible.max * size}, at(visible.min), at(visible.max), color,
         texture);
    return;
  }
  // Screen size of each border, shrunk evenly on an axis whose two borders don't fit.
  const glm::vec2 size = box.size();
  float l = border.left * scale, r = border.right * scale, b = border.bottom * scale, t = border.top * scale;
  // Borders of 30 and 10 in a width of 20 become 15 and 5, leaving the middle column empty for
  // `quad` to drop.
  if (l + r > size.x && l + r > 0) {
    const float k = size.x / (l + r);
    l *= k;
    r *= k;
  }
  if (b + t > size.y && b + t > 0) {
    const float k = size.y / (b + t);
    b *= k;
    t *= k;
  }
  const float xs[4] = {box.min.x, box.min.x + l, box.max.x - r, box.max.x};
  const float ys[4] = {box.min.y, box.min.y + b, box.max.y - t, box.max.y};
  // Uses the unshrunk border, so a shrunk corner is squeezed, not cropped.
  const float us[4] = {0, border.left / spriteSize.x, 1 - border.right / spriteSize.x, 1};
  // Sprite rows run from the top of the picture down; v = 0 is its bottom row.
  const float vs[4] = {0, border.bottom / spriteSize.y, 1 - border.top / spriteSize.y, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      quad({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, at({us[i], vs[j]}), at({us[i + 1], vs[j + 1]}), color, texture);
}

}  // namespace platform::render
