// Shared plumbing of the cross-promotion widgets and controller: the log gate, the analytics
// call, the store link, and the pieces the three widgets have in common (one live widget per
// kind, the tap binding, the panel hidden until its list arrives, the app on display and the
// rotation through the list). Internal to sdk/ads; not part of the SDK's public surface.
// Main thread only, like the widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"
#include "sdk/ads/app_details.h"
#include "sdk/core/orin_ad_types.h"

namespace cross_promo {
// Through the SDK log gate, on behalf of `self`.
void debugLog(const platform::Object* self, std::string_view text);
void debugLogError(const platform::Object* self, std::string_view text);
// Logs the named analytics event when an analytics manager is live.
void logAnalytics(const std::string& eventName);
// Opens a store address through the application's URL service (never a shell). An empty
// address (no app on display yet) is skipped.
void openStore(const platform::Object* self, const std::string& url);
// A tap: the analytics event first, then the store link.
void tap(const platform::Object* self, const std::string& eventPrefix, const std::string& package,
         const std::string& url);

// Seconds of real time between two apps of a rotating widget (it keeps turning while paused).
inline constexpr double kRotationSeconds = 5.0;

// Only the first live widget of a kind stays: it becomes `instance` and keeps its node across
// scene loads. A later copy destroys its node at once and gets false.
template <class W>
bool registerWidget(platform::Ref<W>& instance, W& self) {
  if (W* live = instance.get(); live && live != &self) {
    platform::destroy(self.node());
    return false;
  }
  instance = &self;
  platform::dontDestroyOnLoad(self.node());
  return true;
}

// Binds the widget's OnClick to the button through a handle: a tap that arrives after the widget
// is gone does nothing.
template <class W>
void bindOnClick(const platform::Ref<platform::Button>& button, W& self) {
  if (auto* b = button.get()) {
    platform::Ref<W> handle(&self);
    b->addListener([handle] {
      if (auto* w = handle.get()) w->OnClick();
    });
  }
}

// The Image on the button's node (the picture of the app on display), or null.
platform::Image* buttonImage(const platform::Ref<platform::Button>& button);

// Before a list arrives a banner or icon is invisible: panel scaled to zero and inactive,
// the button's picture off.
void hideUntilListArrives(const platform::Ref<platform::Node>& panel, const platform::Ref<platform::Button>& button);

// Shows or hides a banner or icon panel by scale only (1 or 0): its active flag and its
// rotation are left alone, so a panel hidden before its list arrives stays hidden after.
void showByScale(const platform::Ref<platform::Node>& panel, bool shown);

// The position kept across lists, pulled back to the first app when a new list is shorter.
int32_t clampIndex(int32_t index, size_t count);
// The position after `index`, back to 0 at the end of the list.
int32_t nextIndex(int32_t index, size_t count);

// What a widget shows of the app at `index`: its picture in `image` (when there is one), its
// store address and package. An index outside the list shows nothing.
void putOnDisplay(const std::vector<AppDetails>& apps, int32_t index, platform::Image* image, std::string& url,
                  std::string& package);

// One rotation per widget: a new list replaces the running rotation instead of racing it.
class Rotation {
 public:
  void restart(platform::Behaviour& owner, platform::Routine routine);

 private:
  platform::RoutineId id_ = 0;
};
}  // namespace cross_promo
