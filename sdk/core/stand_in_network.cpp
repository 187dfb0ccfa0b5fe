/*
 * Imitates an ad network with two slots, interstitial and rewarded, and timers read from the
 * host's monotonic clock. After initialize(), load() starts a slot's latency, tick() marks it
 * ready, show() puts it on screen, and a later tick() closes it and calls the handler. Nothing
 * advances without tick(), and one ad per network can be on screen at a time.
 */
#include "sdk/core/stand_in_network.h"

#include <utility>

#include "sdk/core/orin_log_text.h"

namespace orin {

namespace {
std::string inQuotes(const std::string& text) { return "\"" + orin_log::quoteForLog(text) + "\""; }
}  // namespace

StandInNetwork::StandInNetwork(Host& host, std::string name, StandInSettings settings)
    : host_(host), name_(std::move(name)), settings_(settings) {}

bool StandInNetwork::initialize(const std::string& appId) {
  if (initialized_) {
    info(name_ + " initialize(" + inQuotes(appId) + ") ignored: already initialised");
    return true;
  }
  if (appId.empty()) {
    host_.log(LogLevel::Error, "AdsSandbox: " + name_ + " initialize(\"\") refused: pass the application id");
    return false;
  }
  initialized_ = true;
  info(name_ + " initialize(" + inQuotes(appId) + ")");
  return true;
}

std::string StandInNetwork::nameOf(const Slot& s) const {
  return name_ + " " + standInKindName(s.kind) + " " + inQuotes(s.unit);
}

void StandInNetwork::load(StandInKind kind, const std::string& unit) {
  Slot& s = slot(kind);
  s.unit = unit;
  if (!initialized_ || unit.empty()) {
    host_.log(LogLevel::Error, "AdsSandbox: " + nameOf(s) + ": load refused: " +
                                   (initialized_ ? "no unit id" : name_ + " is not initialised"));
    return;
  }
  // A repeated load neither restarts the timer nor discards a ready ad. With a latency of 2
  // seconds, a load at 100 becomes ready on the first tick at 102 or later.
  if (s.loading || s.ready) return;
  s.loading = true;
  s.readyAt = host_.monotonicSeconds() + settings_.latencySeconds;
  info(nameOf(s) + ": load");
}

bool StandInNetwork::isReady(StandInKind kind) const { return slot(kind).ready; }

bool StandInNetwork::show(StandInKind kind, std::function<void(bool)> closed) {
  Slot& s = slot(kind);
  // On refusal the handler is dropped without being called, so callers learn of it from the
  // result.
  if (!s.ready || onScreen_) return false;
  s.ready = false;
  onScreen_ = &s;
  closed_ = std::move(closed);
  closeAt_ = host_.monotonicSeconds() + settings_.autoCloseSeconds;
  info(nameOf(s) + ": show");
  host_.showStandIn({kind, name_, s.unit, "", 0, 0});
  return true;
}

void StandInNetwork::tick() {
  const double now = host_.monotonicSeconds();
  for (Slot* s : {&interstitial_, &rewarded_}) {
    if (s->loading && now >= s->readyAt) {
      s->loading = false;
      s->ready = true;
      info(nameOf(*s) + ": loaded");
    }
  }
  if (onScreen_ && now >= closeAt_) {
    Slot& s = *onScreen_;
    // Cleared before the handler runs; otherwise a show() made from inside it would be refused as
    // if this ad were still open.
    onScreen_ = nullptr;
    const bool completed = s.kind == StandInKind::Rewarded;
    info(nameOf(s) + (completed ? ": closed, watched to the end" : ": closed"));
    host_.hideStandIn({s.kind, name_, s.unit, "", 0, 0});
    // Taken out first: the handler may show the next ad.
    auto closed = std::move(closed_);
    closed_ = nullptr;
    if (closed) closed(completed);
  }
}

}  // namespace orin
