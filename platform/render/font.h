// A TrueType face baked once into a glyph atlas, and text laid out into a UiBatch.
//
// `FontAtlas::load` reads a .ttf file and bakes the printable ASCII range and Latin-1 letters
// at `kBakeSize` pixels into one 8-bit coverage picture (rows from the top down); any other
// character is drawn as '?'. Text of any size is drawn from it, scaled (the renderer samples it
// with mipmaps, so small sizes stay smooth). A missing or unreadable font gives nullopt and one
// line in *error naming the file.
//
// Layout (`addText`): lines break at '\n' and, where a line is wider than the rectangle, between
// words; a single word wider than the rectangle stays whole and overflows. The block of lines
// is placed in the rectangle by the alignment (Text::Alignment: 0 upper left .. 8 lower right).
// `measure` gives the size `addText` would use, for tests and for fitting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/ui_batch.h"

namespace platform::render {

class FontAtlas {
 public:
  static constexpr float kBakeSize = 96.0f;
  static constexpr int kAtlasSize = 2048;

  static std::optional<FontAtlas> load(const std::string& path, std::string* error);

  int width() const { return kAtlasSize; }
  int height() const { return kAtlasSize; }
  const std::vector<uint8_t>& coverage() const { return coverage_; }

  // The width in pixels of `line` (no line breaks) at `pixelSize`.
  float lineWidth(std::string_view line, float pixelSize) const;
  // The height of one line at `pixelSize` (ascent - descent + gap).
  float lineHeight(float pixelSize) const { return (ascent_ - descent_ + lineGap_) * pixelSize / kBakeSize; }
  // The size of the wrapped block of `text` in a rectangle `maxWidth` wide.
  glm::vec2 measure(std::string_view text, float pixelSize, float maxWidth) const;
  void addText(UiBatch& batch, std::string_view text, const Box& box, float pixelSize, int alignment, glm::vec4 color,
               uint32_t texture) const;

 private:
  struct Glyph {
    uint16_t x0, y0, x1, y1;  // atlas pixels
    float xoff, yoff, xoff2, yoff2, advance;
  };
  // The glyph of a UTF-8 code point; '?' for one the atlas lacks.
  const Glyph& glyph(uint32_t codepoint) const;
  // Calls fn(begin, end) for each wrapped line of `text` (byte offsets).
  template <class Fn>
  void forEachLine(std::string_view text, float pixelSize, float maxWidth, Fn&& fn) const;

  std::vector<uint8_t> coverage_;
  std::array<Glyph, 96> ascii_{};   // 32..127
  std::array<Glyph, 96> latin1_{};  // 160..255
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// The face the UI is drawn with: DejaVu Sans Bold from fonts-dejavu-core.
inline constexpr const char* kUiFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace platform::render
