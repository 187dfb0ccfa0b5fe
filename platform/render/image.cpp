/*
 * Turns PNG or JPEG bytes into RGBA pixels, checking the size the header claims before decoding.
 * decodeImage goes on only when readImageSize accepts the data, so both entry points apply the
 * same limits. A failure returns nullopt and puts one message in *error when the caller passed a
 * string; success leaves that string empty.
 */
#include "platform/render/image.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace platform {

namespace {
bool isPng(std::span<const uint8_t> b) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return b.size() >= sizeof kSignature && std::memcmp(b.data(), kSignature, sizeof kSignature) == 0;
}

int64_t be32(const uint8_t* p) {
  // Each byte is widened before shifting, so a high top byte stays positive: ff ff ff ff gives
  // 4294967295, not -1.
  return (int64_t{p[0]} << 24) | (int64_t{p[1]} << 16) | (int64_t{p[2]} << 8) | int64_t{p[3]};
}

bool isJpeg(std::span<const uint8_t> b) { return b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff; }

std::string reason() {
  const char* r = stbi_failure_reason();
  return r ? r : "unknown reason";
}

template <class T>
std::optional<T> fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}
}  // namespace

std::optional<ImageSize> readImageSize(std::span<const uint8_t> bytes, std::string* error, ImageLimits limits) {
  if (error) error->clear();
  if (bytes.empty()) return fail<ImageSize>(error, "Image data is empty");
  // The decoder takes its length as an int, so INT_MAX holds even when maxBytes is larger; the
  // later casts rely on it.
  if (bytes.size() > limits.maxBytes || bytes.size() > static_cast<size_t>(INT_MAX))
    return fail<ImageSize>(error, "Image data is " + std::to_string(bytes.size()) +
                                      " bytes, more than the limit of " + std::to_string(limits.maxBytes));
  const bool png = isPng(bytes);
  if (!png && !isJpeg(bytes)) return fail<ImageSize>(error, "Image data is neither PNG nor JPEG");
  const char* kind = png ? "PNG" : "JPEG";

  // Header only: the claimed size is judged before any pixel memory is allocated. A PNG's size
  // is read here directly, so a hostile one is named as such rather than as "unknown type".
  int64_t w = 0, h = 0;
  // The type of the first PNG chunk sits at offset 12, the width at 16 and the height at 20, hence
  // the 24 bytes. A PNG that is shorter or starts with another chunk is left to stb_image, as a
  // JPEG is.
  if (png && bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    w = be32(bytes.data() + 16);
    h = be32(bytes.data() + 20);
  } else {
    int iw = 0, ih = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &iw,
                               &ih, &channels))
      return fail<ImageSize>(error, std::string(kind) + " header could not be read: " + reason());
    w = iw;
    h = ih;
  }
  // The area is multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32. It has its own test
  // because two sides within their limits can still give too many pixels.
  if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > limits.maxPixels)
    return fail<ImageSize>(error, std::string(kind) + " of " + std::to_string(w) + " x " + std::to_string(h) +
                                      " pixels exceeds the limit of " + std::to_string(limits.maxWidth) + " x " +
                                      std::to_string(limits.maxHeight) + " (" + std::to_string(limits.maxPixels) +
                                      " pixels)");
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<DecodedImage> decodeImage(std::span<const uint8_t> bytes, std::string* error, ImageLimits limits) {
  const std::optional<ImageSize> size = readImageSize(bytes, error, limits);
  if (!size) return std::nullopt;
  // Anything not PNG must be JPEG here, since readImageSize has refused the rest.
  const char* kind = isPng(bytes) ? "PNG" : "JPEG";
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int64_t w = size->width, h = size->height;
  int channels = 0;
  int dw = 0, dh = 0;
  // The last argument asks for four channels whatever the file holds, so the copy below can count
  // on 4 bytes a pixel: 100 x 50 gives 20000.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &dw, &dh, &channels, 4);
  if (!pixels) return fail<DecodedImage>(error, std::string(kind) + " could not be decoded: " + reason());
  // The decoder reads the header again; never trust a second answer that differs from the first.
  if (dw != w || dh != h) {
    stbi_image_free(pixels);
    return fail<DecodedImage>(error, std::string(kind) + " changed size while decoding");
  }
  DecodedImage out;
  out.width = dw;
  out.height = dh;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4u);
  stbi_image_free(pixels);
  return out;
}

}  // namespace platform
