// The catalogue controller against the real server scripts and pictures of ads-server/,
// served by `php -S` on loopback, with one fixture change per case.
#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/runtime/runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene_data.h"
#include "platform/net/web_request.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"
#include "sdk/register_types.h"
#include "tests/sdk/test_cross_promo_php.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the catalogue controller against a local PHP server that serves a temporary copy of the
// real scripts and pictures. Each row of the case table edits that copy, then names the app lists,
// log texts and request lines it expects. The controller asks for its group and its on/off switch,
// then the catalogue, then the pictures, and raises one event per kind of picture; the test
// collects those lists while it steps the engine. The edits, the listeners, the server address and
// the chosen domain must all be in place before the controller's prefab is instantiated. Two
// smaller tests check package identifiers and query encoding directly.
const fs::path kServerDir = fs::path(BUSDUTY_SOURCE_DIR) / "ads-server" / "CrossPromotion";
const fs::path kFixtures = fs::path(BUSDUTY_TEST_FIXTURES) / "sdk" / "fixtures" / "cross_promo";
const std::string kStore = "https://play.google.com/store/apps/details?id=";

using Packages = std::vector<std::string>;
// Lists are compared as vectors, so the order of the apps counts as well as their presence.
const Packages kAllThree = {"com.orin.harbourcrane", "com.orin.skylinetaxi", "com.orin.farmtractor"};

Packages packagesOf(const std::vector<AppDetails>& apps) {
  Packages out;
  for (const auto& a : apps) out.push_back(a.packageName);
  return out;
}

// An empty expected list means more than no apps: the event for that kind must not be raised at
// all. The last two fields have defaults, so a row can stop after neverRequested.
struct ServerCase {
  const char* name;
  std::function<void(const fs::path& crossPromotion)> prepare;  // edits the served copy
  Packages icons, interstitials, banners;                        // expected lists
  std::vector<std::string> logged;                               // log fragments expected
  std::vector<std::string> neverRequested;                       // request-line fragments
  DomainName domain = DomainName::TALVERA_DOT_COM;
  std::vector<std::string> requested = {};  // request-line fragments that must appear
};

// GoogleTest finds this by its name and parameter types and prints the case name for a parameter,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// The served copy usually has a file of that name already, so overwriting must be allowed; without
// it copy_file reports an error.
void useFixture(const fs::path& cp, const char* fixture, const char* servedAs) {
  fs::copy_file(kFixtures / fixture, cp / servedAs, fs::copy_options::overwrite_existing);
}

// The rows differ mainly in where the pass stops. A switch that is off, an unknown game or a
// failed group request ends it before the catalogue; an unusable catalogue or an unmatched group
// ends it before the pictures. A bad picture costs one app its place in that one kind, and the
// other two kinds keep it.
const ServerCase kCases[] = {
    {"FullPass", [](const fs::path&) {}, kAllThree, kAllThree, kAllThree,
     {"icon Loading start For Package .... com.orin.harbourcrane"},
     {"/com.orin.busduty."},
     DomainName::TALVERA_DOT_COM,
     {"GET /CrossPromotion/EnableController.php?unique_identifier=com.orin.busduty",
      "GET /CrossPromotion/MoreApps.json?random=", "GET /CrossPromotion/Icons/com.orin.harbourcrane.png?random=",
      "GET /CrossPromotion/Interstitials/com.orin.harbourcrane.jpg?random=",
      "GET /CrossPromotion/Banner/com.orin.harbourcrane.jpg?random="}},
    {"GroupAnswerWithLineBreakFindsNoKey",
     [](const fs::path& cp) { useFixture(cp, "group_with_line_break.php", "GroupsController.php"); },
     {}, {}, {},
     {"has no list for group \"Group1\\n\""},
     {"/Icons/", "/Interstitials/", "/Banner/"}},
    {"SwitchAnswerOneWithSpaceIsOff",
     [](const fs::path& cp) { useFixture(cp, "switch_with_space.php", "EnableController.php"); },
     {}, {}, {},
     {"Cross Promotion Is Disabled From Server Side"},
     {"MoreApps.json"}},
    {"SwitchedOffInServerData",
     [](const fs::path& cp) {
       // The game and its group stay known here, so the enabled flag alone turns the promotion
       // off.
       bdtest::writeFile(cp / "groups.json", R"({"com.orin.busduty": {"group": "Group1", "enabled": false}})");
     },
     {}, {}, {},
     {"Cross Promotion Is Disabled From Server Side"},
     {"MoreApps.json"}},
    {"GameUnknownToServer",
     [](const fs::path& cp) {
       // The file is valid but lists another game only, so the server has no entry for
       // com.orin.busduty.
       bdtest::writeFile(cp / "groups.json", R"({"com.orin.harbourcrane": {"group": "Group1", "enabled": true}})");
     },
     {}, {}, {},
     {"Package name missmatch"},
     {"MoreApps.json"}},
    {"MissingBannerPictureLeavesOnlyThatAppOutOfBanners",
     [](const fs::path& cp) { fs::remove(cp / "Banner" / "com.orin.skylinetaxi.jpg"); },
     kAllThree, kAllThree, {"com.orin.harbourcrane", "com.orin.farmtractor"},
     {"Load Cross Promo Banner Error: HTTP 404"},
     {}},
    {"CatalogueNotJson",
     [](const fs::path& cp) { useFixture(cp, "MoreApps_not_json.json", "MoreApps.json"); },
     {}, {}, {},
     {"Catalogue MoreApps.json is not a JSON object"},
     {"/Icons/", "/Interstitials/", "/Banner/"}},
    {"HostilePackageIdentifiersAreLeftOut",
     [](const fs::path& cp) { useFixture(cp, "MoreApps_hostile.json", "MoreApps.json"); },
     {"com.orin.harbourcrane", "com.orin.skylinetaxi"},
     {"com.orin.harbourcrane", "com.orin.skylinetaxi"},
     {"com.orin.harbourcrane", "com.orin.skylinetaxi"},
     {"left out entry \"../../x\" of group \"Group1\": not a package identifier",
      "left out entry \"com.orin.farm?x=1\"", "left out entry \"com.orin.farm tractor\"",
      "left out entry 4 of group \"Group1\": not a text"},
     {"/x.png", "/x.jpg", "com.orin.farm", "%20", "/com.orin.busduty."}},
    {"PictureThatIsNotAnImageCountsAsFailed",
     [](const fs::path& cp) {
       // The file exists under the right name, so the failure comes from decoding and not from a
       // missing picture. Interstitials and banners still expect all three apps.
       fs::copy_file(kFixtures / "not_an_image.png", cp / "Icons" / "com.orin.farmtractor.png",
                     fs::copy_options::overwrite_existing);
     },
     {"com.orin.harbourcrane", "com.orin.skylinetaxi"}, kAllThree, kAllThree,
     {"Load Cross Promo Icon Error: com.orin.farmtractor.png is not a usable picture"},
     {}},
    {"CatalogueWithOnlyThisGameRequestsNoPictures",
     [](const fs::path& cp) { useFixture(cp, "MoreApps_only_self.json", "MoreApps.json"); },
     {}, {}, {},
     {},
     {"/Icons/", "/Interstitials/", "/Banner/"}},
    {"GroupRequestFailingStopsThePassOnceBothQuestionsWereAsked",
     [](const fs::path& cp) {
       // The body is a usable group name sent with status 503, so the row passes only if the
       // controller goes by the status and ignores the body.
       bdtest::writeFile(cp / "GroupsController.php", "<?php http_response_code(503); echo 'Group1';");
     },
     {}, {}, {},
     {"OrinLogsManager: CrossPromotionServerController: HTTP 503"},
     {"MoreApps.json"},
     DomainName::TALVERA_DOT_COM,
     {"GET /CrossPromotion/EnableController.php?unique_identifier=com.orin.busduty"}},
    {"LongCatalogueIsCappedAndSaysSo",
     [](const fs::path& cp) {
       // The list gets 3 real and 19997 made-up names, 20000 in all; with a limit of 10, 19990 are
       // left out. The first ten are the real three plus game0 to game6, so game6 is requested and
       // game7 is not. The made-up apps have no pictures, so the expected lists hold just the real
       // three.
       std::string list = R"("com.orin.harbourcrane", "com.orin.skylinetaxi", "com.orin.farmtractor")";
       // The raw string opens the quotation mark of each name, and the escaped one at the end
       // closes it.
       for (int i = 0; i < 19997; ++i) list += R"(, "com.orin.game)" + std::to_string(i) + "\"";
       bdtest::writeFile(cp / "MoreApps.json", R"({"Group1": [)" + list + "]}");
     },
     kAllThree, kAllThree, kAllThree,
     {"left out 19990 entries of group \"Group1\" past the first 10 (maxPromotedGames)"},
     {"com.orin.game7.", "com.orin.game19996."},
     DomainName::TALVERA_DOT_COM,
     {"/Banner/com.orin.game6.jpg"}},
    {"NoDomainChosenRequestsNothing", [](const fs::path&) {}, {}, {}, {},
     {"Dear Developer Select Domain Name For Cross Promotion"},
     {"GroupsController.php"},
     DomainName::NONE},
};

class CrossPromoServerTest : public ::testing::TestWithParam<ServerCase> {
 protected:
  // Types are registered before the test instantiates the server prefab. The server files are
  // copied so that a row's edits never reach the source tree.
  void SetUp() override {
    sdk::registerTypes();
    platform::log::setStderrEnabled(false);
    fs::create_directories(dir_ / "root" / "CrossPromotion");
    fs::copy(kServerDir, dir_ / "root" / "CrossPromotion", fs::copy_options::recursive);
  }
  // The events are static and outlive the fixture, while the listeners capture this. Left
  // registered, they would be called on a destroyed object by a later test.
  void TearDown() override {
    for (auto* e : {&CrossPromotionServerController::_onCrossPromoIconLoaded,
                    &CrossPromotionServerController::_onInterstitialLoaded,
                    &CrossPromotionServerController::_onCrossPromoBannerLoaded})
      e->remove(this);
    platform::log::setStderrEnabled(true);
  }

  // Steps frames until every request of the pass is done and nothing new started for a while.
  // engine.step() does not wait for the network, so frames are paced on the wall clock.
  void runPass(platform::Engine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One request can lead to the next a frame later, so a single frame with nothing outstanding
    // does not prove the end. Thirty in a row are needed, about 60 ms at the 2 ms pace, and any
    // open request sets the count back to 0.
    int quiet = 0;
    while (quiet < 30 && std::chrono::steady_clock::now() < deadline) {
      engine.step();
      quiet = platform::WebRequest::outstandingCount() == 0 ? quiet + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A fatal failure leaves this helper only, so the calling test still goes on to its checks and
    // its log dump.
    ASSERT_EQ(platform::WebRequest::outstandingCount(), 0u) << "the pass did not finish";
  }

  bdtest::TempDir dir_{"busduty-xpromo"};
  std::vector<AppDetails> icons_, interstitials_, banners_;
  // Counts raises of all three events together, so a kind raised twice shows up even if its list
  // is right.
  int raises_ = 0;
};

TEST_P(CrossPromoServerTest, Pass) {
  const ServerCase& c = GetParam();
  // The copy is edited before the server starts, so no request can see the unedited files.
  c.prepare(dir_ / "root" / "CrossPromotion");
  // The served root is one level above CrossPromotion, which is why request lines begin with that
  // folder. Locals are destroyed in reverse order, so the engine goes before the server, and the
  // server before the fixture's directory.
  bdtest::PhpServer server(dir_ / "root", dir_ / "php.log");
  ASSERT_TRUE(server.running()) << "php -S did not start";

  CrossPromotionServerController::_onCrossPromoIconLoaded.add(this, [this](const auto& l) { icons_ = l, ++raises_; });
  CrossPromotionServerController::_onInterstitialLoaded.add(this, [this](const auto& l) { interstitials_ = l, ++raises_; });
  CrossPromotionServerController::_onCrossPromoBannerLoaded.add(this, [this](const auto& l) { banners_ = l, ++raises_; });

  platform::log::Capture log;
  platform::StandardEngine engine({.dataDir = dir_ / "data", .headless = true});
  // Must come before the prefab, or the first requests could go to another address than the
  // loopback server.
  ASSERT_TRUE(sdk::setAdsBaseUrlOverride(server.baseUrl()));
  // The controller's domain choice is read from this component, so its node is set up before the
  // prefab.
  auto* sdkNode = platform::Node::create("SDK");
  sdkNode->addComponent<OrinAllPluginsDonotDestroy>()->_domianNameURL = c.domain;
  ASSERT_NE(platform::scene_data::instantiatePrefab("cross_promo/server"), nullptr);
  runPass(engine);

  EXPECT_EQ(packagesOf(icons_), c.icons);
  EXPECT_EQ(packagesOf(interstitials_), c.interstitials);
  EXPECT_EQ(packagesOf(banners_), c.banners);
  // Each negation gives 0 or 1. A row with three filled lists expects 3 raises, and a row with
  // none expects 0.
  const int expectedRaises = !c.icons.empty() + !c.interstitials.empty() + !c.banners.empty();
  EXPECT_EQ(raises_, expectedRaises) << "each kind is raised once, and only with apps";

  // Every app carries its store link and a sprite of the whole decoded picture.
  struct Kind { const std::vector<AppDetails>* apps; int w, h; };
  // The sizes are those of the served pictures, at four bytes a pixel: a 128 by 128 icon must hold
  // 65536 bytes. An empty list passes through without a check.
  for (const Kind& k : {Kind{&icons_, 128, 128}, Kind{&interstitials_, 960, 540}, Kind{&banners_, 640, 100}})
    for (const AppDetails& a : *k.apps) {
      EXPECT_EQ(a.url, kStore + a.packageName);
      ASSERT_NE(a.icon, nullptr);
      EXPECT_EQ(a.icon->width, k.w);
      EXPECT_EQ(a.icon->height, k.h);
      EXPECT_EQ(a.icon->rgba.size(), static_cast<size_t>(k.w * k.h * 4));
    }

  for (const auto& fragment : c.logged) EXPECT_TRUE(log.contains(fragment)) << "missing log: " << fragment;
  // Logging to stderr is off during the test, so the captured entries are printed here if a check
  // up to this point has failed.
  if (HasFailure())
    for (const auto& entry : log.entries()) std::cerr << "  log: " << entry.text << "\n";

  // Taken from PHP's own log, cut so that each entry starts with "GET ". This shows what reached
  // the server, not what the controller reports.
  const auto requests = server.requests();
  for (const auto& request : requests)
    for (const auto& fragment : c.neverRequested)
      EXPECT_EQ(request.find(fragment), std::string::npos) << request;
  for (const auto& fragment : c.requested)
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [&](const std::string& r) { return r.find(fragment) != std::string::npos; }))
        << "not requested: " << fragment;

  // Catalogue and picture addresses each carry their own random suffix, and the group and
  // switch queries carry this game's identifier.
  std::set<std::string> suffixes;
  // The set drops duplicates, so its size equals this count only when no two suffixes are the
  // same.
  size_t suffixed = 0;
  for (const auto& request : requests) {
    const auto at = request.find("?random=");
    if (at == std::string::npos) continue;
    ++suffixed;
    suffixes.insert(request.substr(at));
  }
  EXPECT_EQ(suffixes.size(), suffixed);
  // With a domain chosen, the group question must be the first request. The fatal check guards
  // front(), which is undefined on an empty vector. With no domain, nothing may reach the server.
  if (c.domain != DomainName::NONE) {
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "GET /CrossPromotion/GroupsController.php?unique_identifier=com.orin.busduty");
  } else {
    EXPECT_TRUE(requests.empty());
  }
}

// Makes one test per row, named after it, so row names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(CrossPromo, CrossPromoServerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrossPromoPackageName, AcceptsOnlyTheAndroidForm) {
  struct Row { const char* text; bool ok; };
  // The accepted form has at least two parts joined by dots, each starting with an ASCII letter
  // and going on with letters, digits or underscores. The refused rows each break this: one part,
  // an empty part, a wrong first character, or a character such as a slash, space, percent sign or
  // line break.
  const Row rows[] = {
      {"com.orin.busduty", true}, {"a.b", true}, {"A1_.b_2", true}, {"Com.Orin_2.x9", true},
      {"com", false}, {"", false}, {".com.a", false}, {"com.a.", false}, {"com..a", false},
      {"com.1a", false}, {"com._a", false}, {"../../x", false}, {"com.a/b", false},
      {"com.a?x=1", false}, {"com.a b", false}, {"com.a%2e", false}, {"com.a\n", false},
      {"com.\xc3\xa9t\xc3\xa9", false},
  };
  for (const Row& r : rows) EXPECT_EQ(CrossPromotionServerController::IsValidPackageName(r.text), r.ok) << r.text;
  // These 302 characters follow the form, so length is the one reason to refuse them.
  EXPECT_FALSE(CrossPromotionServerController::IsValidPackageName("a." + std::string(300, 'b')));
}

TEST(CrossPromoPackageName, QueryValueIsPercentEncoded) {
  EXPECT_EQ(CrossPromotionServerController::UrlEncode("com.orin.busduty"), "com.orin.busduty");
  // A space becomes %20 and not a plus sign, and the percent sign is itself encoded, as %25. Dots
  // stay as they are, which is why the request lines above show the identifier unchanged.
  EXPECT_EQ(CrossPromotionServerController::UrlEncode("a b&c=d/e?#%"), "a%20b%26c%3Dd%2Fe%3F%23%25");
}

}  // namespace
