// The SDK's log gate: entries pass only while the ads manager's flag is on, in one format.
#include "tests/sdk/test_ads_fixture.h"

#include "platform/core/scene.h"

// Drives the log gate through a live ads manager and reads the result back from the fixture's
// capture. Two tests look at the written line: which flag and level combinations pass, and which
// class name stands in it. The other two look at order and lifetime: a message logged before the
// manager's create step, and the gate and host after a scene change. The assets folder named here
// holds the scene "Next" that the last test loads.
class LogGate : public AdsFixture {
 protected:
  // A fixture assets folder with a second scene to load.
  std::filesystem::path assetsDir() const override { return BUSDUTY_TEST_FIXTURES "/sdk/fixtures/ads_assets"; }
};

TEST_F(LogGate, FlagOffDropsBothLevelsAndFlagOnWritesTheFormat) {
  auto* m = makeSdk(DomainName::NONE);
  engine->step();
  const struct {
    bool flag;
    bool error;
    bool written;
  } cases[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    // Drops start-up lines and the previous case's line, so the exact counts below see this case
    // alone.
    logs.clear();
    m->_OrinLogs = c.flag;
    if (c.error) OrinLogsManager::DebugLogError(m, "text");
    else OrinLogsManager::DebugLog(m, "text");
    if (!c.written) {
      EXPECT_TRUE(logs.entries().empty()) << c.flag << c.error;
      continue;
    }
    // Stops the test when the count is wrong, because entries()[0] would be out of range on an
    // empty capture.
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0].text, "OrinLogsManager: OrinAdsManager: text");
    EXPECT_EQ(logs.entries()[0].level, c.error ? platform::log::Level::Error : platform::log::Level::Info);
  }
}

TEST_F(LogGate, ClassNameIsTheRuntimeClassOrThePlainClassName) {
  auto* m = makeSdk(DomainName::NONE);
  engine->step();
  OrinLogsManager::DebugLog(m->node(), "from the node");
  OrinLogsManager::DebugLogError(AdMediationServerController::kTypeName, "from the controller");
  // The cast gives the null pointer a type, which selects the overload for objects; the class part
  // then reads "null".
  OrinLogsManager::DebugLog(static_cast<const platform::Object*>(nullptr), "nobody");
  EXPECT_TRUE(logs.contains("OrinLogsManager: Node: from the node"));
  EXPECT_TRUE(logs.contains("OrinLogsManager: AdMediationServerController: from the controller"));
  EXPECT_TRUE(logs.contains("OrinLogsManager: null: nobody"));
}

namespace {
// Logs from its create step, which runs before the create step of a manager placed after it.
class EarlyLogger final : public platform::Behaviour {
  BD_TYPE(EarlyLogger)
 protected:
  void awake() override { OrinLogsManager::DebugLog(this, "early"); }
};
}  // namespace

TEST_F(LogGate, MessageBeforeTheManagerRunsLocatesItAndSwitchesLoggingOn) {
  auto* node = platform::Node::create("OrinSDK");
  // While the node is inactive no create step runs, so the flag can be switched off first and
  // activation starts both components.
  node->setActive(false);
  node->addComponent<EarlyLogger>();
  auto* m = node->addComponent<OrinAdsManager>();
  m->_OrinLogs = false;  // editor-set starting value
  ASSERT_FALSE(m->isFromAwake);
  node->setActive(true);
  EXPECT_TRUE(logs.contains("OrinLogsManager: EarlyLogger: early"));
  EXPECT_TRUE(m->_OrinLogs);
  EXPECT_EQ(OrinAdsManager::Instance(), m);
}

TEST_F(LogGate, HostSurvivesASceneLoadWithItsDomain) {
  makeSdk(DomainName::MOSSVALE_DOT_COM);
  engine->step();
  auto* host = OrinAllPluginsDonotDestroy::instance();
  ASSERT_NE(host, nullptr);
  std::string error;
  ASSERT_TRUE(platform::SceneManager::loadSceneNow("Next", &error)) << error;
  engine->step();
  // The same pointer as before the load means the host was kept, not built again with equal
  // settings.
  EXPECT_EQ(OrinAllPluginsDonotDestroy::instance(), host);
  EXPECT_EQ(OrinAllPluginsDonotDestroy::instance()->_domianNameURL, DomainName::MOSSVALE_DOT_COM);
  EXPECT_NE(OrinLogsManager::instance(), nullptr);
}
