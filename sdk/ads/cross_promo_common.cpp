#include "sdk/ads/cross_promo_common.h"

#include "platform/core/application.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace cross_promo {

void debugLog(const platform::Object* self, std::string_view text) { OrinLogsManager::DebugLog(self, text); }

void debugLogError(const platform::Object* self, std::string_view text) {
  OrinLogsManager::DebugLogError(self, text);
}

void logAnalytics(const std::string& eventName) {
  if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent(eventName);
}

void openStore(const platform::Object* self, const std::string& url) {
  if (url.empty()) {
    debugLog(self, "No promoted game on display yet; nothing to open");
    return;
  }
  platform::Application::openURL(url);
}

}  // namespace cross_promo
