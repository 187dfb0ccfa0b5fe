// The cross-promotion pass against a loopback server as a real network treats it: every answer
// late, scenes loading while the pass runs, pictures too large for their widget or for the
// pass's budget, and a picture whose decoding takes longer than a frame.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

// Not in the header's public part; libstb exports it.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/net/web_request.h"
#include "platform/runtime/runtime.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::test::HttpServer;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kAdsServerRoot = fs::path(BUSDUTY_SOURCE_DIR) / "ads-server";
const std::vector<std::string> kPromoted = {"com.orin.harbourcrane", "com.orin.skylinetaxi", "com.orin.farmtractor"};

std::vector<std::string> packageNamesOf(const std::vector<AppDetails>& apps) {
  std::vector<std::string> out;
  for (const auto& a : apps) out.push_back(a.packageName);
  return out;
}

// A PNG of `w` x `h` pixels. Noise keeps it from compressing to nothing, so decoding it takes
// real time; `noise` false gives a flat picture that is cheap to send.
std::string png(int w, int h, bool noise) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0x80);
  if (noise) {
    std::mt19937 rng(7);
    for (auto& b : rgba) b = static_cast<uint8_t>(rng());
  }
  int length = 0;
  unsigned char* data = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &length);
  std::string out(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  std::free(data);
  return out;
}

// The shipped ads server without its scripts: the two script answers are fixed routes, every
// other path is a file of ads-server/.
class CrossPromoSlowServer : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    server_.serveFolder(kAdsServerRoot);
    server_.setRoute("/CrossPromotion/GroupsController.php", 200, "Group1");
    server_.setRoute("/CrossPromotion/EnableController.php", 200, "1");
    ASSERT_TRUE(sdk::setAdsBaseUrlOverride(server_.baseUrl()));
    CrossPromotionServerController::_onCrossPromoIconLoaded.add(this, [this](const auto& l) { icons_ = l; });
    CrossPromotionServerController::_onInterstitialLoaded.add(this, [this](const auto& l) { interstitials_ = l; });
    CrossPromotionServerController::_onCrossPromoBannerLoaded.add(this, [this](const auto& l) { banners_ = l; });
  }
  void TearDown() override {
    if (HasFailure())
      for (const auto& e : log_.entries()) std::cerr << "  log: " << e.text << "\n";
    for (auto* e : {&CrossPromotionServerController::_onCrossPromoIconLoaded,
                    &CrossPromotionServerController::_onInterstitialLoaded,
                    &CrossPromotionServerController::_onCrossPromoBannerLoaded})
      e->remove(this);
    sdk::clearAdsBaseUrlOverride();
    platform::log::setStderrEnabled(true);
  }

  // The first scene's SDK host and cross-promotion server, as the splash places them.
  platform::Ref<CrossPromotionServerController> startPass() {
    platform::Node::create("OrinSDK")->addComponent<OrinAllPluginsDonotDestroy>()->_domianNameURL =
        DomainName::TALVERA_DOT_COM;
    return platform::Node::create("CrossPromotionServer")->addComponent<CrossPromotionServerController>();
  }

  // Steps frames on the wall clock until `done` or `seconds` passed; `each` runs after every
  // frame with the seconds elapsed.
  bool stepUntil(const std::function<bool()>& done, double seconds,
                 const std::function<void(double)>& each = nullptr) {
    const auto start = Clock::now();
    while (!done()) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (elapsed > seconds) return false;
      engine_.step();
      if (each) each(elapsed);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  bool allThreeArrived() const { return !icons_.empty() && !interstitials_.empty() && !banners_.empty(); }

  HttpServer server_;
  bdtest::TempDir dir_{"busduty-xpromo-slow"};
  platform::StandardEngine engine_{{.dataDir = dir_.path(), .assetsDir = BUSDUTY_TEST_FIXTURES "/sdk/fixtures/ads_assets",
                            .headless = true}};
  platform::log::Capture log_;
  std::vector<AppDetails> icons_, interstitials_, banners_;
};

TEST_F(CrossPromoSlowServer, PassFinishesThroughSceneLoadsWhenEveryAnswerTakesOneSecond) {
  server_.setAnswerDelay(std::chrono::milliseconds(1000));
  auto controller = startPass();
  // The splash hands over at 2 s; the player moves on again at 4 s. The pass needs about 6 s.
  int loads = 0;
  const bool finished = stepUntil([&] { return allThreeArrived(); }, 20, [&](double elapsed) {
    if ((loads == 0 && elapsed > 2.0) || (loads == 1 && elapsed > 4.0)) {
      std::string error;
      ASSERT_TRUE(platform::SceneManager::loadSceneNow("Next", &error)) << error;
      ++loads;
    }
  });
  ASSERT_TRUE(finished) << "the pass did not finish; scene loads: " << loads;
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(packageNamesOf(icons_), kPromoted);
  EXPECT_EQ(packageNamesOf(interstitials_), kPromoted);
  EXPECT_EQ(packageNamesOf(banners_), kPromoted);
  EXPECT_NE(controller.get(), nullptr);
  EXPECT_FALSE(controller->passRunning());
  EXPECT_FALSE(log_.contains("Cross-promotion pass stopped"));

  // The first scene loaded again brings a second controller: it removes itself, no second pass.
  const size_t groupRequests = server_.requestCount("/CrossPromotion/GroupsController.php");
  platform::Ref<CrossPromotionServerController> second =
      platform::Node::create("CrossPromotionServer")->addComponent<CrossPromotionServerController>();
  engine_.stepFrames(2);
  EXPECT_EQ(second.get(), nullptr);
  EXPECT_NE(controller.get(), nullptr);
  EXPECT_EQ(server_.requestCount("/CrossPromotion/GroupsController.php"), groupRequests);
}

TEST_F(CrossPromoSlowServer, StoppedPassSaysSoOnce) {
  server_.setAnswerDelay(std::chrono::milliseconds(1000));
  struct Case {
    const char* name;
    std::function<void(platform::Node*)> stop;
  };
  const Case cases[] = {
      {"destroyed", [](platform::Node* n) { platform::destroy(n); }},
      {"deactivated", [](platform::Node* n) { n->setActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    auto controller = startPass();
    platform::Ref<platform::Node> node(controller->node());
    bool stopped = false;
    stepUntil([&] { return stopped; }, 5, [&](double elapsed) {
      if (elapsed > 1.5) {
        c.stop(node.get());
        stopped = true;
      }
    });
    engine_.stepFrames(3);
    EXPECT_EQ(log_.count("Cross-promotion pass stopped before it finished"), 1u);
    if (auto* n = node.get()) platform::destroy(n);
    engine_.stepFrames(2);
    EXPECT_EQ(log_.count("Cross-promotion pass stopped before it finished"), 1u) << "said once per pass";
  }
  EXPECT_TRUE(icons_.empty() && interstitials_.empty() && banners_.empty());
}

TEST_F(CrossPromoSlowServer, PicturesBeyondTheirWidgetOrTheBudgetAreRefusedBeforeDecoding) {
  // Nine 4096 x 4096 pictures, each decoding to 64 MiB, in place of the shipped ones.
  const std::string huge = png(4096, 4096, false);
  for (const auto& package : kPromoted) {
    server_.setRoute("/CrossPromotion/Icons/" + package + ".png", {200, huge, "image/png"});
    server_.setRoute("/CrossPromotion/Interstitials/" + package + ".jpg", {200, huge, "image/png"});
    server_.setRoute("/CrossPromotion/Banner/" + package + ".jpg", {200, huge, "image/png"});
  }
  auto controller = startPass();
  ASSERT_TRUE(stepUntil([&] { return !controller->passRunning(); }, 20));
  EXPECT_TRUE(icons_.empty() && interstitials_.empty() && banners_.empty());
  EXPECT_EQ(controller->decodedBytes(), 0u);
  EXPECT_EQ(log_.count("PNG of 4096 x 4096 pixels exceeds the limit of 512 x 512"), 3u);
  EXPECT_EQ(log_.count("PNG of 4096 x 4096 pixels exceeds the limit of 1920 x 1080"), 3u);
  EXPECT_EQ(log_.count("PNG of 4096 x 4096 pixels exceeds the limit of 1280 x 256"), 3u);

  // Within their size, pictures still count against the pass's budget: the shipped pictures
  // are 960 x 540 interstitials (2 MB decoded each), so a 5 MB budget takes two of them and the
  // banners and icons that fit beside them.
  for (const auto& package : kPromoted) {
    server_.removeRoute("/CrossPromotion/Icons/" + package + ".png");
    server_.removeRoute("/CrossPromotion/Interstitials/" + package + ".jpg");
    server_.removeRoute("/CrossPromotion/Banner/" + package + ".jpg");
  }
  log_.clear();
  platform::destroy(controller->node());
  engine_.step();
  controller = startPass();
  controller->maxDecodedBytes = 5.0e6;
  ASSERT_TRUE(stepUntil([&] { return !controller->passRunning(); }, 20));
  EXPECT_LE(controller->decodedBytes(), 5'000'000u);
  EXPECT_GE(log_.count("would take the pictures of this pass past 5000000 decoded bytes"), 1u);
  EXPECT_LT(icons_.size() + interstitials_.size() + banners_.size(), 9u);
}

TEST_F(CrossPromoSlowServer, FramesKeepRunningWhileAPictureDecodes) {
  // One picture of 4096 x 4096, allowed here, whose decoding takes several 60 Hz frames (the
  // headless clock keeps to real time while it runs). The other pictures are missing (404).
  server_.setRoute("/CrossPromotion/MoreApps.json", 200, R"({"Group1": ["com.orin.harbourcrane"]})");
  server_.setRoute("/CrossPromotion/Interstitials/com.orin.harbourcrane.jpg", {200, png(4096, 4096, false), "image/png"});
  server_.setRoute("/CrossPromotion/Icons/com.orin.harbourcrane.png", 404, "missing");
  server_.setRoute("/CrossPromotion/Banner/com.orin.harbourcrane.jpg", 404, "missing");
  auto controller = startPass();
  controller->interstitialMaxSize = {4096.0f, 4096.0f};
  controller->maxDecodedBytes = 128.0 * 1024 * 1024;
  // Once every request is answered, the picture is still decoding: frames go on meanwhile.
  int framesAfterLastAnswer = -1;
  ASSERT_TRUE(stepUntil([&] { return !interstitials_.empty(); }, 20, [&](double) {
    if (framesAfterLastAnswer >= 0) ++framesAfterLastAnswer;
    else if (server_.requestCount("/CrossPromotion/Interstitials/com.orin.harbourcrane.jpg") == 1 &&
             platform::WebRequest::outstandingCount() == 0)
      framesAfterLastAnswer = 0;
  }));
  EXPECT_GE(framesAfterLastAnswer, 2) << "the frame that received the picture decoded it";
  ASSERT_EQ(interstitials_.size(), 1u);
  EXPECT_EQ(interstitials_[0].icon->width, 4096);
  EXPECT_EQ(interstitials_[0].icon->height, 4096);
}

TEST_F(CrossPromoSlowServer, ServerTextInTheLogIsEscapedAndCapped) {
  server_.setRoute("/CrossPromotion/GroupsController.php", 200, "Group1\x1b[2K\nERROR: forged" + std::string(5000, 'g'));
  auto controller = startPass();
  ASSERT_TRUE(stepUntil([&] { return !controller->passRunning(); }, 20));
  EXPECT_TRUE(log_.contains("has no list for group \"Group1\\x1b[2K\\nERROR: forged"));
  EXPECT_TRUE(log_.contains("(5024 bytes)"));

  log_.clear();
  server_.setRoute("/CrossPromotion/GroupsController.php", 200, "Group1");
  server_.setRoute("/CrossPromotion/MoreApps.json", 200, R"({"Group1": ["com.orin.x\r\nERROR: forged"]})");
  platform::destroy(controller->node());
  engine_.step();
  controller = startPass();
  ASSERT_TRUE(stepUntil([&] { return !controller->passRunning(); }, 20));
  EXPECT_TRUE(log_.contains("left out entry \"com.orin.x\\r\\nERROR: forged\""));
  for (const auto& e : log_.entries()) EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
}

}  // namespace
