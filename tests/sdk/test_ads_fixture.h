// Shared set-up for the ads-layer tests: a headless engine with the SDK node (host, log gate,
// ads manager), a sandbox with instant loads and no auto-close, and a log capture.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ads/sandbox.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "sdk/ads/ad_mediation_server_controller.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/sdk_state.h"
#include "tests/support/temp_dir.h"

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    engine = platform::makeEngine(
        platform::EngineConfig{.dataDir = dir.path(), .assetsDir = assetsDir(), .headless = true});
    sdk::addSdkStateToCurrentEngine();  // as the SDK's registration does in a run
    resetSandbox();
    sdk::clearAdsBaseUrlOverride();
  }

  // A fresh sandbox: instant loads, full-screen ads stay until the test ends them.
  static void resetSandbox() {
    platform::ads::internal::resetSandbox();
    // Ad latencies follow the engine's clock, so stepping decides when a load is done.
    platform::ads::setSandboxClock([] { return platform::Time::unscaledTime(); });
    platform::ads::SandboxSettings s;
    s.latencySeconds = 0;
    s.autoCloseSeconds = -1;  // tests close full-screen ads themselves
    platform::ads::setSandboxSettings(s);
  }

  // Ends a case of a table: whatever is on screen goes, the SDK node goes, the sandbox restarts.
  void endCase() {
    platform::ads::finishShownAd(platform::ads::AdOutcome::Completed);
    platform::destroy(sdkNode);
    engine->step();
    resetSandbox();
    logs.clear();
  }
  virtual std::filesystem::path assetsDir() const { return {}; }

  void TearDown() override {
    if (HasFailure())  // the log tells what the manager did
      for (const auto& e : logs.entries()) std::printf("  log: %s\n", e.text.c_str());
    sdk::clearAdsBaseUrlOverride();
    AdMediationServerController::onPopulateOrinAdsParmsCallback.remove(this);
    engine.reset();
    platform::ads::internal::resetSandbox();
    platform::log::setStderrEnabled(true);
  }

  // The SDK node as the Splash scene carries it. The manager starts its download on the first
  // frame; with DomainName::NONE it settles at once with no request.
  OrinAdsManager* makeSdk(DomainName domain) {
    sdkNode = platform::Node::create("OrinSDK");
    sdkNode->addComponent<OrinAllPluginsDonotDestroy>()->_domianNameURL = domain;
    sdkNode->addComponent<OrinLogsManager>();
    manager = sdkNode->addComponent<OrinAdsManager>();
    return manager.get();
  }

  // A manager that has settled without a download, then took `json` as its configuration (the
  // same path the packaged fallback takes), so the networks are initialised from it.
  OrinAdsManager* configuredSdk(const std::string& json) {
    auto* m = makeSdk(DomainName::NONE);
    engine->step();
    EXPECT_TRUE(m->isConfigurationSettled());
    AdMediationServerController::Instance()->populateOrinAdsParamsFromFile(json, *m);
    engine->stepFrames(3);  // sandbox loads complete and report
    return manager.get();
  }

  void countConfigurationEvents() {
    AdMediationServerController::onPopulateOrinAdsParmsCallback.add(this, [this] { ++configurationEvents; });
  }

  // Steps frames until `done`, for at most `maxSeconds` of wall time: a web request is answered
  // in real time, however fast the headless frames run.
  bool stepUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      engine->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  bdtest::TempDir dir{"busduty-ads"};
  std::unique_ptr<platform::Engine> engine;
  platform::log::Capture logs;
  platform::Node* sdkNode = nullptr;
  platform::Ref<OrinAdsManager> manager;
  int configurationEvents = 0;
};

// Log lines of the gate for the ads manager.
inline std::string managerLine(const std::string& text) { return "OrinLogsManager: OrinAdsManager: " + text; }
