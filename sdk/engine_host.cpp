/*
 * Connects the SDK core's host interface to the engine's clock, task queue, web requests,
 * preferences, files and log. A fetch starts a web request, then a posted task looks at it once
 * per frame until it is done and passes the converted answer to the callback. Storage splits by
 * key: consent goes to the preferences as an integer, other keys to files. The class has no
 * fields; it asks for the current engine on each call that needs one.
 */
#include "sdk/engine_host.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/net/web_request.h"
#include "platform/prefs/prefs_module.h"
#include "sdk/core/key_files.h"

namespace sdk {

namespace {
constexpr const char* kConsentKey = "OrinConsent";

// Gives an empty path when there is no data folder, which store treats like a refused key.
std::filesystem::path fileFor(const std::string& key) {
  const auto& data = platform::Application::dataDir();
  return data.empty() ? std::filesystem::path() : orin::keyFile(data / "orin-cache", key);
}

// Status 0 means that no HTTP answer arrived, and only then is the error text filled. A 404
// therefore comes back with status 404, its body and an empty error.
orin::HttpResponse answerOf(const platform::WebRequest& request) {
  orin::HttpResponse answer;
  answer.status = request.status();
  if (answer.status == 0) answer.error = request.isError() ? request.error() : "Request did not finish";
  answer.body = request.text();
  answer.headers = request.headers();
  return answer;
}

// Polls one request once a frame until it is done, then hands its answer on.
void pollUntilDone(std::shared_ptr<platform::WebRequest> request, std::function<void(const orin::HttpResponse&)> done) {
  platform::Engine* engine = platform::Engine::current();
  // Without an engine there is no later frame to poll in, so the chain ends here and done is never
  // called.
  if (!engine) return;
  if (request->isDone()) {
    done(answerOf(*request));
    return;
  }
  // Each look posts the next one and returns, so a long wait does not deepen the stack. The lambda
  // is mutable because it moves its captures on to the next look.
  engine->post([request = std::move(request), done = std::move(done)]() mutable {
    pollUntilDone(std::move(request), std::move(done));
  });
}
}  // namespace

double EngineHost::monotonicSeconds() { return platform::Time::unscaledTime(); }

int64_t EngineHost::unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void EngineHost::runOnMainThread(std::function<void()> task) {
  if (platform::Engine* engine = platform::Engine::current()) engine->post(std::move(task));
}

void EngineHost::fetch(const orin::HttpRequest& request, std::function<void(const orin::HttpResponse&)> done) {
  auto web = platform::WebRequest::get(request.url, request.timeoutSeconds, request.headers);
  // Never inside fetch itself: the first look is at the next frame.
  runOnMainThread([web = std::move(web), done = std::move(done)]() mutable { pollUntilDone(std::move(web), std::move(done)); });
}

std::optional<std::string> EngineHost::load(const std::string& key) {
  if (key == kConsentKey) {
    // A missing entry gives nullopt rather than "0", which keeps "never stored" apart from a
    // stored 0.
    if (!platform::PlayerPrefs::HasKey(kConsentKey)) return std::nullopt;
    return std::to_string(platform::PlayerPrefs::GetInt(kConsentKey));
  }
  return orin::readWholeFile(fileFor(key));
}

void EngineHost::store(const std::string& key, const std::string& value) {
  if (key == kConsentKey) {
    // Only "1" and "2" keep their value; other text is stored as 0, so storing "yes" loads back as
    // "0".
    platform::PlayerPrefs::SetInt(kConsentKey, value == "1" ? 1 : value == "2" ? 2 : 0);
    return;
  }
  const auto file = fileFor(key);
  if (file.empty()) {
    platform::log::error("OrinSDK: a storage key that is no plain name was refused");
    return;
  }
  const std::string why = orin::replaceFile(file, value);
  if (!why.empty()) platform::log::error("OrinSDK: " + why);
}

void EngineHost::log(orin::LogLevel level, const std::string& line) {
  level == orin::LogLevel::Info ? platform::log::info(line) : platform::log::error(line);
}

void EngineHost::showStandIn(const orin::StandIn& ad) {
  platform::log::info(std::string("OrinSDK: stand-in ") + orin::standInKindName(ad.kind) + " of " + ad.network + " on screen");
}

void EngineHost::hideStandIn(const orin::StandIn& ad) {
  platform::log::info(std::string("OrinSDK: stand-in ") + orin::standInKindName(ad.kind) + " of " + ad.network + " off screen");
}

void EngineHost::openStorePage(const std::string& url) { platform::Application::openURL(url); }

}  // namespace sdk
