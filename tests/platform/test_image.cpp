// Decoding downloaded pictures: valid PNG/JPEG decode to RGBA, everything else is refused
// before the decoder can allocate for it.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/image.h"

using platform::decodeImage;
using platform::ImageLimits;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds pictures in memory and checks what decodeImage makes of them. Valid PNG and JPEG bytes
// come from stb's writers, which deliver their output through a callback that extends a buffer;
// PNGs with chosen header sizes are put together by hand, chunk by chunk. The tests then compare
// pixels, refusals with their error text, and limits set around one picture's exact size. The
// helpers share no state beyond the buffer passed to them.
void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// `pixels` must hold w * h * channels bytes, since the stride of w * channels leaves no padding
// between rows.
Bytes encodePng(int w, int h, int channels, const std::vector<uint8_t>& pixels) {
  Bytes out;
  EXPECT_NE(stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels), 0);
  return out;
}

// Quality 95 is still lossy, so callers compare pixels with a tolerance.
Bytes encodeJpeg(int w, int h, const std::vector<uint8_t>& rgb) {
  Bytes out;
  EXPECT_NE(stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95), 0);
  return out;
}

// The CRC-32 that closes every PNG chunk, worked out bit by bit without a table.
uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// PNG integers are big-endian: 100000 (0x000186a0) goes out as 00 01 86 a0.
void put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data, so `start` is taken after
// the length is written. For the 13-byte IHDR the CRC runs over 17 bytes. `type` must have at
// least four characters.
void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// A PNG whose header claims w x h pixels, followed by a token of image data.
Bytes pngClaiming(uint32_t w, uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk(out, "IEND", {});
  return out;
}

TEST(ImageDecode, PngComesOutAsRgbaRowsFromTheTop) {
  const std::vector<uint8_t> rgba = {
      255, 0, 0, 255,   0, 255, 0, 128,   0, 0, 255, 0,      // top row
      10, 20, 30, 40,   50, 60, 70, 80,   90, 100, 110, 120,  // bottom row
  };
  // Starts non-empty to show that a successful decode clears the old message.
  std::string error = "stale";
  auto img = decodeImage(encodePng(3, 2, 4, rgba), &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(img->width, 3);
  EXPECT_EQ(img->height, 2);
  // PNG is lossless, so the match is exact; the blue pixel with alpha 0 keeps its colour, so alpha
  // is not multiplied in.
  EXPECT_EQ(img->rgba, rgba);
}

TEST(ImageDecode, PicturesWithoutAlphaComeOutOpaque) {
  auto png = decodeImage(encodePng(2, 1, 3, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

  std::vector<uint8_t> grey(16 * 8 * 3, 200);
  std::string error;
  auto jpg = decodeImage(encodeJpeg(16, 8, grey), &error);
  ASSERT_TRUE(jpg) << error;
  EXPECT_EQ(jpg->width, 16);
  EXPECT_EQ(jpg->height, 8);
  ASSERT_EQ(jpg->rgba.size(), 16u * 8u * 4u);
  EXPECT_NEAR(jpg->rgba[0], 200, 3);
  EXPECT_EQ(jpg->rgba[3], 255);
}

TEST(ImageDecode, InputThatIsNoUsablePictureIsRefused) {
  Bytes valid = encodePng(4, 4, 4, std::vector<uint8_t>(64, 7));
  Bytes truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2));
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  std::string html = "<html>404 Not Found</html>";
  Bytes text(html.begin(), html.end());
  Bytes signatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes jpegStart = {0xff, 0xd8, 0xff, 0xe0, 0, 16};

  // The claimed sizes cover a pixel count of 10^10, more than 32 bits hold, a zero side, and a
  // width one past the largest signed 32-bit value.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"html error page", text},
      {"gif", gif},
      {"bmp", bmp},
      {"png signature only", signatureOnly},
      {"jpeg start only", jpegStart},
      {"truncated png", truncated},
      {"claims 100000 x 100000", pngClaiming(100000, 100000)},
      {"claims 0 x 10", pngClaiming(0, 10)},
      {"claims 2^31 x 1", pngClaiming(0x80000000u, 1)},
  };
  for (const auto& [name, bytes] : cases) {
    // Fresh for each case, so a message left by an earlier one cannot pass the check.
    std::string error;
    EXPECT_FALSE(decodeImage(bytes, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  std::string error;
  // Only the message matters here: it shows the size was the reason for refusal, not the tiny
  // image data.
  decodeImage(pngClaiming(100000, 100000), &error);
  EXPECT_NE(error.find("100000 x 100000 pixels exceeds the limit"), std::string::npos) << error;
}

TEST(ImageDecode, LimitsAreCheckedBeforeDecoding) {
  const Bytes png = encodePng(64, 32, 4, std::vector<uint8_t>(64 * 32 * 4, 9));
  // The limits are bytes, width, height and pixels, in that order. An exact fit (64 x 32, 2048
  // pixels) is accepted, and each refused case lowers just one limit by one, so every limit is
  // inclusive and tested alone.
  struct Case {
    const char* name;
    ImageLimits limits;
    bool accepted;
  } const cases[] = {
      {"defaults", {}, true},
      {"exact fit", {png.size(), 64, 32, 64 * 32}, true},
      {"one byte too many", {png.size() - 1, 64, 32, 64 * 32}, false},
      {"too wide", {png.size(), 63, 32, 64 * 32}, false},
      {"too tall", {png.size(), 64, 31, 64 * 32}, false},
      {"too many pixels", {png.size(), 64, 32, 64 * 32 - 1}, false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto img = decodeImage(png, &error, c.limits);
    EXPECT_EQ(img.has_value(), c.accepted) << c.name << ": " << error;
    EXPECT_EQ(error.empty(), c.accepted) << c.name;
  }
}

}  // namespace
