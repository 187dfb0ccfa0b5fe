// The drawn UI as vertices: what the renderer uploads and draws for the canvas, built on the CPU
// so that it can be tested without a display.
//
// Coordinates are screen pixels, origin bottom-left, y up (the canvas's convention). A batch is
// a list of triangles (6 vertices a quad) cut into runs that share one texture; the renderer
// draws the runs in order, so the last quad added is on top. Texture 0 means "no texture": the
// renderer binds a 1x1 white one, so a plain rectangle is its colour alone.
//
// Nine-slice: a sprite with a border (in its own pixels: left, bottom, right, top) keeps its
// corners unscaled and stretches its edges and middle. The border is drawn at `scale` screen
// pixels per sprite pixel, shrunk evenly when the rectangle is too small for both sides.
//
// A stretched (unsliced) sprite may say which part of it is visible (`visible`, in texture
// coordinates, v = 0 its bottom row; visibleArea() finds it): only that part is drawn, so a
// full-screen overlay that is mostly clear costs a software rasteriser only the part that shows.
//
// Atlases: a sprite may be a rectangle of a larger texture (`uv`, where its [0, 1] corners lie in
// that texture), and plain rectangles may sample one white spot of it (setPlain), so a canvas
// whose pictures, glyphs and rectangles share one texture is one run: one draw.
//
// Buffers are kept between frames (clear() keeps the capacity): a warm frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace platform::render {

struct Box {
  glm::vec2 min{0, 0}, max{0, 0};
  glm::vec2 size() const { return max - min; }
  // Half-open, so two boxes that touch never both hold a point.
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

struct UiVertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

struct UiRun {
  uint32_t texture;  // 0: plain colour
  uint32_t first, count;  // vertices
};

// Sprite border for nine-slice, in sprite pixels; all zero: drawn plain (stretched).
struct SliceBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// The texture-coordinate box (v = 0 the bottom row) of a picture's texels that are not fully
// transparent, widened by a texel each way so filtering at its edge still fades to nothing;
// empty (min == max) when every texel is clear. `rgba` rows run from the top down.
Box visibleArea(int width, int height, const std::vector<uint8_t>& rgba);

class UiBatch {
 public:
  void clear() {
    vertices_.clear();
    runs_.clear();
  }
  // uv0 is the bottom-left corner's texture coordinate, uv1 the top-right's.
  void quad(const Box& box, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, uint32_t texture);
  void rect(const Box& box, glm::vec4 color) { quad(box, plainUv_, plainUv_, color, plainTexture_); }
  // Where rect() samples: a white texel of `texture` (kept by clear()); by default texture 0.
  void setPlain(uint32_t texture, glm::vec2 uv) {
    plainTexture_ = texture;
    plainUv_ = uv;
  }
  // A sprite of `spriteSize` pixels drawn in `box`, nine-sliced when `border.any()`; `uv` is
  // its rectangle in `texture`.
  void sprite(const Box& box, glm::vec2 spriteSize, const SliceBorder& border, float scale, glm::vec4 color,
              uint32_t texture, const Box& visible = {{0, 0}, {1, 1}}, const Box& uv = {{0, 0}, {1, 1}});

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<UiRun>& runs() const { return runs_; }

 private:
  std::vector<UiVertex> vertices_;
  std::vector<UiRun> runs_;
  uint32_t plainTexture_ = 0;
  glm::vec2 plainUv_{0, 0};
};

}  // namespace platform::render
