// The UI's sprites in one texture, so that the canvas draws as one batch with one texture bound
// (the font's glyphs share it too: the renderer copies them in at the origin, where their
// coordinates already point).
//
// UiAtlas places pictures on shelves, left to right and then down, below a band kept at the top
// (the glyphs). Each picture is stored with a `kPad`-texel frame that repeats its edge texels,
// so filtering and the smaller mipmap levels read what a texture of its own would read. `place` gives the picture's texel rectangle (x, y from the top), or nullopt when it
// does not fit: the caller then gives that picture a texture of its own.
//
// `padded` makes the stored block (its size plus kPad each side) from RGBA rows, top row first.
// `uvBox` turns a placed rectangle into the texture-coordinate box a UiBatch sprite maps its
// [0, 1] corners into (v = 0 the bottom row, as ui_batch.h counts it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/ui_batch.h"

namespace platform::render {

class UiAtlas {
 public:
  // Pictures start on this grid and keep this frame, so each mipmap level down to the fourth
  // averages the same texels as the picture's own texture would, and reads clamped edges.
  static constexpr int kPad = 16;
  UiAtlas(int width, int height, int reservedTop) : width_(width), height_(height), y_(up(reservedTop)) {}

  std::optional<glm::ivec2> place(glm::ivec2 size);
  Box uvBox(glm::ivec2 at, glm::ivec2 size) const;
  static std::vector<uint8_t> padded(int width, int height, const std::vector<uint8_t>& rgba);

 private:
  static int up(int v) { return (v + kPad - 1) / kPad * kPad; }
  int width_, height_;
  int x_ = 0, y_ = 0, shelf_ = 0;  // the shelf being filled: its left edge, top and height
};

}  // namespace platform::render
