// EngineHost: this engine's implementation of the SDK core's host interface (sdk/core/host.h),
// so that the core's Session, or anything else written against orin::Host, runs inside a game on
// this engine exactly as in a host of its own (examples/sdk_host). The SDK's components
// (sdk/ads, sdk/analytics) are the engine's richer binding and do not go through it.
//
//   time      monotonicSeconds: the game's unscaled clock (platform::Time::unscaledTime), which
//             the engine's ads sandbox counts on too; unixSeconds: the system clock.
//   queue     Engine::post: the task runs at the start of a later frame.
//   web       platform::WebRequest (libcurl, pumped by the engine's web module); the answer is
//             polled once a frame through Engine::post and handed on in the frame it completed.
//             A 4xx or 5xx is an answer (its status), not an error, as the interface says.
//   storage   "OrinConsent" is the prefs store's integer, shared with sdk/consent.h; any other key
//             is a file under <data folder>/orin-cache/ named by the key (letters, digits, '.'
//             and '_' only; anything else is refused with a log line, never made into a path).
//   log       platform::log (info, or error for warnings and errors).
//   drawing   a log line: in this engine the stand-ins are drawn by the ads sandbox
//             (platform/ads), which the engine's binding drives.
//   store     platform::Application::openURL (http, https and market addresses, no shell).
//
// Make it after the engine exists; it holds no engine object, so it may outlive the engine (its
// calls then do nothing, answers then never come). Main thread only.
#pragma once

#include "sdk/core/host.h"

namespace sdk {

class EngineHost final : public orin::Host {
 public:
  double monotonicSeconds() override;
  int64_t unixSeconds() override;
  void runOnMainThread(std::function<void()> task) override;
  void fetch(const orin::HttpRequest& request, std::function<void(const orin::HttpResponse&)> done) override;
  std::optional<std::string> load(const std::string& key) override;
  void store(const std::string& key, const std::string& value) override;
  void log(orin::LogLevel level, const std::string& line) override;
  void showStandIn(const orin::StandIn& ad) override;
  void hideStandIn(const orin::StandIn& ad) override;
  void openStorePage(const std::string& url) override;
};

}  // namespace sdk
