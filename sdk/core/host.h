// orin::Host: what the SDK's core needs from the game that runs it, and nothing more.
//
// The core (target orin_sdk, this folder) includes no engine header. A game hands it one Host
// and calls `orin::Session::tick()` once a frame on its main thread; everything the core does
// then happens inside that call or inside a callback the host makes on the main thread:
//
//   time      monotonicSeconds(): a clock that never goes back (frame time is fine; the
//             stand-in networks' latencies and the frequency caps count on it);
//             unixSeconds(): wall-clock time for the analytics events.
//   queue     runOnMainThread(task): run `task` on the main thread at the next tick or frame.
//             The only call a host may receive from another thread is its own web code's.
//   web       fetch(request, done): one GET with headers and a timeout; `done` is called
//             exactly once, later, on the main thread (never inside fetch itself), with the
//             status (0 when no answer came), the body, the answer's headers and an error text
//             (empty on an answer). A host that cannot make requests answers with an error.
//   storage   load(key) / store(key, value): a small durable key-value store (the kept copies of
//             the configurations, the consent). Keys are the SDK's own ("orin.cache.AdsMediation",
//             "OrinConsent"), never outside text.
//   log       log(level, line): one line, already quoted (outside text is escaped, orin_log_text.h).
//   drawing   showStandIn / hideStandIn: a stand-in ad the host should draw (a box with the
//             unit's name where `position` says), until it is hidden. A headless host may only
//             note it.
//   store     openStorePage(url): the game's page in the store (rate us, a promoted game).
//
// Lifetime: the host outlives the Session it is given to. Nothing here throws; a host's error
// is an answer (fetch) or a lost write (store), never an exception.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orin {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;
  Headers headers;
  double timeoutSeconds = 10;
};

struct HttpResponse {
  long status = 0;    // 0: no answer (see error)
  std::string body;
  Headers headers;    // names as sent by the server
  std::string error;  // empty when an answer came, whatever its status

  // The value of a header, names compared without letter case; "" when absent.
  std::string header(std::string_view name) const;
};

enum class LogLevel { Info, Warning, Error };

enum class StandInKind { Interstitial, Rewarded, Banner, NativeRect };
const char* standInKindName(StandInKind kind);  // "interstitial", "rewarded", "banner", "nativeRect"

struct StandIn {
  StandInKind kind = StandInKind::Interstitial;
  std::string network;   // "AdMob", "UnityAds"
  std::string unit;      // the unit or placement identifier, shown in the box
  std::string position;  // "TopCentre", ... for banners; "" for full-screen ads
  int width = 0, height = 0;  // dp for banners; 0 for full-screen ads
};

class Host {
 public:
  virtual ~Host() = default;

  virtual double monotonicSeconds() = 0;
  virtual int64_t unixSeconds() = 0;
  virtual void runOnMainThread(std::function<void()> task) = 0;
  virtual void fetch(const HttpRequest& request, std::function<void(const HttpResponse&)> done) = 0;
  virtual std::optional<std::string> load(const std::string& key) = 0;
  virtual void store(const std::string& key, const std::string& value) = 0;
  virtual void log(LogLevel level, const std::string& line) = 0;
  virtual void showStandIn(const StandIn& ad) = 0;
  virtual void hideStandIn(const StandIn& ad) = 0;
  virtual void openStorePage(const std::string& url) = 0;
};

}  // namespace orin
