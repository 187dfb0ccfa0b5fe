/*
 * Bakes two character ranges of a TrueType face into one coverage picture and turns strings into
 * textured quads cut from it. Metrics stay in bake-size pixels and are scaled by pixelSize /
 * kBakeSize on use, so one atlas serves different text sizes. Measuring and drawing both break
 * lines through forEachLine, which keeps their results in step. Both also walk the bytes with
 * nextCodepoint and look characters up with glyph.
 */
#include "platform/render/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace platform::render {

namespace {
// Decodes one UTF-8 code point at text[i], advancing i; a broken sequence gives '?'.
uint32_t nextCodepoint(std::string_view text, size_t& i) {
  // Needs i < text.size(). At least one byte is consumed per call, so the callers' loops end even
  // on broken text.
  const auto c = static_cast<unsigned char>(text[i++]);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0) return '?';
  // Keeps the lead byte's payload bits: C3 A9 has extra = 1, so 0xC3 & 0x1F = 3, and the loop
  // makes (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts on it: C3 41 gives '?' and then
    // 'A'.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}
}  // namespace

std::optional<FontAtlas> FontAtlas::load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<FontAtlas> {
    if (error) *error = "font " + path + ": " + why;
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read (install fonts-dejavu-core)");
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeps a pointer into ttf, which must stay alive and unmoved until the vertical metrics are
  // read below.
  stbtt_fontinfo info;
  if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 || !stbtt_InitFont(&info, ttf.data(), 0))
    return fail("not a TrueType font");

  FontAtlas atlas;
  atlas.coverage_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  stbtt_pack_context pack;
  // The padding of 2 texels keeps neighbouring glyphs from bleeding into each other when the atlas
  // is filtered.
  if (!stbtt_PackBegin(&pack, atlas.coverage_.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr))
    return fail("the glyph atlas could not be set up");
  stbtt_packedchar ascii[96], latin1[96];
  stbtt_pack_range ranges[2] = {};
  ranges[0] = {kBakeSize, 32, nullptr, 96, ascii, 0, 0};
  ranges[1] = {kBakeSize, 160, nullptr, 96, latin1, 0, 0};
  const int packed = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 2);
  stbtt_PackEnd(&pack);
  if (!packed) return fail("its glyphs do not fit the atlas");

  auto copy = [](const stbtt_packedchar* from, std::array<Glyph, 96>& to) {
    for (size_t i = 0; i < to.size(); ++i)
      to[i] = {from[i].x0, from[i].y0, from[i].x1, from[i].y1, from[i].xoff, from[i].yoff, from[i].xoff2,
               from[i].yoff2, from[i].xadvance};
  };
  copy(ascii, atlas.ascii_);
  copy(latin1, atlas.latin1_);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // The packer uses this same scale for a positive font size, so these metrics agree with the
  // glyph offsets. Descent comes out negative, which is why lineHeight subtracts it.
  const float k = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  atlas.ascent_ = ascent * k;
  atlas.descent_ = descent * k;
  atlas.lineGap_ = gap * k;
  return atlas;
}

const FontAtlas::Glyph& FontAtlas::glyph(uint32_t cp) const {
  if (cp >= 32 && cp < 128) return ascii_[cp - 32];
  if (cp >= 160 && cp < 256) return latin1_[cp - 160];
  return ascii_['?' - 32];
}

float FontAtlas::lineWidth(std::string_view line, float pixelSize) const {
  float w = 0;
  for (size_t i = 0; i < line.size();) w += glyph(nextCodepoint(line, i)).advance;
  return w * pixelSize / kBakeSize;
}

template <class Fn>
void FontAtlas::forEachLine(std::string_view text, float pixelSize, float maxWidth, Fn&& fn) const {
  size_t start = 0;
  // The <= lets an empty text, or the end after a final '\n', still give one empty line: "a\n" is
  // two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Greedy wrap of text[start, end) between words.
    size_t lineBegin = start;
    while (true) {
      size_t lineEnd = lineBegin, probe = lineBegin;
      while (probe < end) {
        size_t wordEnd = text.find(' ', probe + 1);
        if (wordEnd == std::string_view::npos || wordEnd > end) wordEnd = end;
        // The first word of a line skips the width test, so each line takes at least one word and
        // the wrap moves on.
        if (lineEnd > lineBegin && lineWidth(text.substr(lineBegin, wordEnd - lineBegin), pixelSize) > maxWidth) break;
        lineEnd = probe = wordEnd;
      }
      fn(lineBegin, lineEnd);
      if (lineEnd >= end) break;
      lineBegin = lineEnd + 1;  // the space the line broke at
    }
    start = end + 1;
  }
}

glm::vec2 FontAtlas::measure(std::string_view text, float pixelSize, float maxWidth) const {
  glm::vec2 size{0, 0};
  forEachLine(text, pixelSize, maxWidth, [&](size_t b, size_t e) {
    size.x = std::max(size.x, lineWidth(text.substr(b, e - b), pixelSize));
    size.y += lineHeight(pixelSize);
  });
  return size;
}

void FontAtlas::addText(UiBatch& batch, std::string_view text, const Box& box, float pixelSize, int alignment,
                        glm::vec4 color, uint32_t texture) const {
  if (text.empty() || pixelSize <= 0) return;
  const float maxWidth = box.size().x;
  const float lh = lineHeight(pixelSize);
  const int column = alignment % 3, row = alignment / 3;  // 0 left/upper .. 2 right/lower
  // Middle and lower rows need the height of the whole block first, hence a separate pass over the
  // lines.
  float blockHeight = 0;
  forEachLine(text, pixelSize, maxWidth, [&](size_t, size_t) { blockHeight += lh; });
  // y runs up, so top is the block's upper edge: a box from 0 to 100 with a block of 40 centres it
  // at top = 70.
  float top = row == 0 ? box.max.y : row == 1 ? (box.min.y + box.max.y + blockHeight) * 0.5f : box.min.y + blockHeight;
  const float k = pixelSize / kBakeSize;
  const float inv = 1.0f / kAtlasSize;
  forEachLine(text, pixelSize, maxWidth, [&](size_t b, size_t e) {
    const std::string_view line = text.substr(b, e - b);
    const float w = lineWidth(line, pixelSize);
    float x = column == 0 ? box.min.x : column == 1 ? (box.min.x + box.max.x - w) * 0.5f : box.max.x - w;
    // Snap the baseline to a whole pixel so that glyphs stay crisp.
    const float baseline = std::round(top - ascent_ * k);
    x = std::round(x);
    for (size_t i = 0; i < line.size();) {
      const Glyph& g = glyph(nextCodepoint(line, i));
      // A glyph without area, such as the space, adds no quad but still advances x.
      if (g.x1 > g.x0) {
        // Glyph offsets are y down from the baseline; the screen is y up.
        const Box q{{x + g.xoff * k, baseline - g.yoff2 * k}, {x + g.xoff2 * k, baseline - g.yoff * k}};
        // Texture v runs up from the atlas's last row (ui_batch.h).
        batch.quad(q, {g.x0 * inv, 1 - g.y1 * inv}, {g.x1 * inv, 1 - g.y0 * inv}, color, texture);
      }
      x += g.advance * k;
    }
    top -= lh;
  });
}

}  // namespace platform::render
