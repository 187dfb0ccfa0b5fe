// Outside text in a log line: how the SDK quotes anything that came from a server or from a
// downloaded file (answers, parse errors that repeat part of an answer, names from a catalogue).
//
// `quoteForLog(text, maxBytes)` looks at no more than the first `maxBytes` bytes of `text`, so a
// 16 MB answer costs no more than a short one, and returns them with
//   - control characters escaped (\n, \r, \t, otherwise \xNN; also DEL and the C1 controls
//     U+0080..U+009F, which terminals treat as escape introducers), so one entry stays one line
//     and a server cannot write terminal escape codes or a forged line into the log;
//   - every byte that is not part of valid UTF-8 written as \xNN;
//   - "... (N bytes)" appended when the text was longer than `maxBytes`.
// Everything else passes unchanged. Linear in `maxBytes`; never throws beyond std::bad_alloc.
// Header-only, so the configuration readers stay linkable on their own (the fuzzers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orin_log {

// A short quote: a name, an answer that should be one word, a parse error.
inline constexpr size_t kQuoteBytes = 256;
// A configuration body shown for the integrating developer.
inline constexpr size_t kBodyBytes = 4096;

inline std::string quoteForLog(std::string_view text, size_t maxBytes = kQuoteBytes);

namespace detail {

inline void hexByte(std::string& out, uint8_t b) {
  static const char* hex = "0123456789abcdef";
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the byte there starts none.
inline size_t sequenceLength(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = at(i);
  if (b < 0x80) return 1;
  size_t n = 0;
  uint8_t lo = 0x80, hi = 0xbf;  // range of the second byte
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) lo = 0xa0;  // no overlong forms
    if (b == 0xed) hi = 0x9f;  // no surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) lo = 0x90;
    if (b == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
  return n;
}

}  // namespace detail

inline std::string quoteForLog(std::string_view text, size_t maxBytes) {
  const std::string_view head = text.substr(0, maxBytes);
  std::string out;
  out.reserve(head.size() + 16);
  for (size_t i = 0; i < head.size();) {
    const auto b = static_cast<uint8_t>(head[i]);
    const size_t n = detail::sequenceLength(head, i);
    if (n == 0) {
      detail::hexByte(out, b);
      ++i;
    } else if (n == 1 && (b < 0x20 || b == 0x7f)) {
      if (b == '\n') out += "\\n";
      else if (b == '\r') out += "\\r";
      else if (b == '\t') out += "\\t";
      else detail::hexByte(out, b);
      ++i;
    } else if (n == 2 && b == 0xc2 && static_cast<uint8_t>(head[i + 1]) < 0xa0) {
      detail::hexByte(out, b);  // a C1 control: as dangerous in a terminal as ESC
      detail::hexByte(out, static_cast<uint8_t>(head[i + 1]));
      i += 2;
    } else {
      out.append(head.substr(i, n));
      i += n;
    }
  }
  if (text.size() > head.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}


}  // namespace orin_log
