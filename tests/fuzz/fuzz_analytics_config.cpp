// libFuzzer entry: arbitrary bytes as an analytics configuration text. Reading must never crash,
// throw or leak, nor can masking the text for the log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/core/analytics_config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  OrinAnalyticsConfigReading reading = orin::readAnalyticsConfigText(text);
  if (reading.isObject && reading.ids) {
    // Touch what an apply step would read.
    volatile bool keyed = hasId(reading.ids->_FlurryID);
    (void)keyed;
  }
  std::string shown = orin::redactAnalyticsSecrets(text);
  (void)shown;
  return 0;
}
