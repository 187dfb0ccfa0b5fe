// Shared plumbing of the cross-promotion widgets and controller: the log gate, the analytics
// call and the store link. Internal to sdk/ads; not part of the SDK's public surface.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Object;
}

namespace cross_promo {
// Through the SDK log gate, on behalf of `self`.
void debugLog(const platform::Object* self, std::string_view text);
void debugLogError(const platform::Object* self, std::string_view text);
// Logs the named analytics event when an analytics manager is live.
void logAnalytics(const std::string& eventName);
// Opens a store address through the application's URL service (never a shell). An empty
// address (no app on display yet) is skipped.
void openStore(const platform::Object* self, const std::string& url);
}  // namespace cross_promo
