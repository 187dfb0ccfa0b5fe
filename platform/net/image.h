// Decoding downloaded pictures (PNG, JPEG) into RGBA pixels.
//
// `decodeImage(bytes, &error, limits)` checks the input before decoding anything: its size, its
// signature (PNG or JPEG only) and the dimensions its header claims, so a hostile picture cannot
// make the decoder allocate more than the limits allow. Any failure gives nullopt and one clear
// line in `*error` (cleared on success). Never throws.
//
// The result owns its pixels: 4 bytes per pixel (R, G, B, A), rows from the top of the picture
// down, no padding. Pictures without alpha come out opaque. Call it from the main thread (the
// decoder keeps its failure reason in shared state).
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

std::optional<DecodedImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                        ImageLimits limits = {});

}  // namespace platform
