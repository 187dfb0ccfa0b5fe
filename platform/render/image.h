// Decoding downloaded pictures (PNG, JPEG) into RGBA pixels.
//
// `decodeImage(bytes, &error, limits)` checks the input before decoding anything: its size, its
// signature (PNG or JPEG only) and the dimensions its header claims, so a hostile picture cannot
// make the decoder allocate more than the limits allow. Any failure gives nullopt and one clear
// line in `*error` (cleared on success). Never throws.
//
// The result owns its pixels: 4 bytes per pixel (R, G, B, A), rows from the top of the picture
// down, no padding. Pictures without alpha come out opaque.
//
// `readImageSize(bytes, &error, limits)` runs the same checks on the header alone and gives the
// size a decode would produce, so a caller can budget the memory before it decodes.
//
// Threads: both may run on any thread (the decoder keeps its failure reason per thread), so a
// picture can be decoded off the main thread; they touch nothing but their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

struct ImageLimits {
  size_t maxBytes = 8u * 1024u * 1024u;  // encoded input
  int maxWidth = 4096;
  int maxHeight = 4096;
  uint64_t maxPixels = 4096ull * 4096ull;  // width * height
};

struct ImageSize {
  int width = 0;
  int height = 0;
  uint64_t decodedBytes() const { return uint64_t(width) * uint64_t(height) * 4u; }
};

std::optional<ImageSize> readImageSize(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                       ImageLimits limits = {});

std::optional<DecodedImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                        ImageLimits limits = {});

}  // namespace platform
