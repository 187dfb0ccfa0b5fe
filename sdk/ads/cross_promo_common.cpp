/*
 * Holds the steps the cross-promotion widgets share, from hiding a panel before its list arrives
 * to choosing, displaying and opening an app. The functions keep no state of their own: index,
 * address and package belong to the calling widget and are passed in. Only Rotation remembers
 * something, the id of the routine it started last.
 */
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

void tap(const platform::Object* self, const std::string& eventPrefix, const std::string& package,
         const std::string& url) {
  // The event is logged even when no app is on display yet, in which case the package part is
  // empty and openStore opens nothing.
  logAnalytics(eventPrefix + package);
  openStore(self, url);
}

platform::Image* buttonImage(const platform::Ref<platform::Button>& button) {
  auto* b = button.get();
  return b ? b->getComponent<platform::Image>() : nullptr;
}

void hideUntilListArrives(const platform::Ref<platform::Node>& panel, const platform::Ref<platform::Button>& button) {
  if (auto* p = panel.get()) {
    p->setLocalScale(glm::vec3(0.0f));
    p->setActive(false);
  }
  if (auto* image = buttonImage(button)) image->setEnabled(false);
}

void showByScale(const platform::Ref<platform::Node>& panel, bool shown) {
  if (auto* p = panel.get()) p->setLocalScale(glm::vec3(shown ? 1.0f : 0.0f));
}

// An empty list also gives 0, which is not a valid position there, so the result must still be
// checked against the list, as putOnDisplay does.
int32_t clampIndex(int32_t index, size_t count) {
  return (index < 0 || static_cast<size_t>(index) >= count) ? 0 : index;
}

int32_t nextIndex(int32_t index, size_t count) {
  const int32_t next = index + 1;
  return (next < 0 || static_cast<size_t>(next) >= count) ? 0 : next;
}

// An index out of range leaves the previous picture, address and package in place, so they still
// describe one and the same app. A null image skips only the picture.
void putOnDisplay(const std::vector<AppDetails>& apps, int32_t index, platform::Image* image, std::string& url,
                  std::string& package) {
  if (index < 0 || static_cast<size_t>(index) >= apps.size()) return;
  const AppDetails& app = apps[static_cast<size_t>(index)];
  if (image) image->sprite = app.icon;
  url = app.url;
  package = app.packageName;
}

// The old routine is stopped first because two loops would both advance the widget's index. The id
// is only meaningful to the owner that started the routine, so each Rotation must be used with one
// owner; 0 means nothing has been started.
void Rotation::restart(platform::Behaviour& owner, platform::Routine routine) {
  if (id_ != 0) owner.stopRoutine(id_);
  id_ = owner.startRoutine(std::move(routine));
}

}  // namespace cross_promo
