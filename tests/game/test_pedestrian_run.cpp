// Pedestrians in headless runs of the real binary, on a copy of the game's assets: the city's
// own level 1 (index 1, at the wheel in the depot) with the pedestrians of its districts, and a
// level with a small street block of pedestrians (tests/game/fixtures/people/street_block.json)
// added to the Gameplay scene. The objective's OK is pressed at 0.5 s; the dumps 10 s and 20 s
// later are compared: most pedestrians have walked on along their routes, none has left the
// mesh or fallen below the ground, and watchers that saw nobody stand where they stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "binary_run.h"
#include "people_fixture.h"

namespace {

struct Pedestrian {
  glm::vec3 position{0};
  bool onMesh = false;
  int kind = -1;        // PlayerType, -1 without the behaviour
  std::vector<glm::vec3> route;  // its waypoints, for the walking kinds
  std::string state;  // the animator's: a watcher that saw someone plays its reaction
};

glm::vec3 vec3(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// The positions of the children of child `charNo` of the node at `pointz`, from the dump's
// depth-first node list.
std::vector<glm::vec3> routeOf(const nlohmann::json& dump, const std::string& pointz, int charNo) {
  std::vector<std::string> groups;
  std::map<std::string, std::vector<glm::vec3>> points;
  for (const auto& n : dump["nodes"]) {
    const std::string path = n["path"];
    const auto slash = path.rfind('/');
    const std::string parent = path.substr(0, slash);
    if (parent == pointz) groups.push_back(path);
    points[parent].push_back(vec3(n["position"]));
  }
  if (charNo < 0 || static_cast<size_t>(charNo) >= groups.size()) return {};
  return points[groups[static_cast<size_t>(charNo)]];
}

// Metres from `p` to the loop through `route` (flat distance).
float offRoute(const glm::vec3& p, const std::vector<glm::vec3>& route) {
  float best = 1e9f;
  const glm::vec2 q(p.x, p.z);
  for (size_t i = 0; i < route.size(); ++i) {
    const glm::vec2 a(route[i].x, route[i].z), b(route[(i + 1) % route.size()].x, route[(i + 1) % route.size()].z);
    const glm::vec2 ab = b - a;
    const float t = glm::dot(ab, ab) > 0 ? glm::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
    best = std::min(best, glm::distance(q, a + t * ab));
  }
  return best;
}

std::map<std::string, Pedestrian> pedestrians(const nlohmann::json& dump) {
  std::map<std::string, Pedestrian> out;
  for (const auto& n : dump["nodes"]) {
    if (n.value("tag", "") != "EnvCharacters") continue;
    Pedestrian p;
    p.position = vec3(n["position"]);
    const auto& c = n["components"];
    if (c.contains("NavMeshAgent")) p.onMesh = c["NavMeshAgent"].value("isOnNavMesh", false);
    if (c.contains("EnvironmentCharactersBehaviourScript")) {
      const auto& b = c["EnvironmentCharactersBehaviourScript"];
      p.kind = b["currentType"].get<int>();
      if (p.kind != 1) p.route = routeOf(dump, b["pointz"].get<std::string>(), b["charNo"].get<int>());
    }
    if (c.contains("Animator")) p.state = c["Animator"].value("state", "");
    out[n["path"].get<std::string>()] = p;
  }
  return out;
}

// A copy of the game's assets for BUSDUTY_ASSETS_DIR (so a run never writes beside the real
// scene), with `extra` (a fixture file of nodes) added to the Gameplay scene when given.
struct AssetsCopy {
  bdtest::TempDir dir{"busduty-street"};
  explicit AssetsCopy(const std::string& extra) {
    peopletest::copyTree(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets", dir.path());
    if (extra.empty()) return;
    const auto scene = dir.path() / "scenes" / "Gameplay.scene.json";
    std::filesystem::remove(dir.path() / "scenes" / "Gameplay.navmesh");
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(std::ifstream(scene));
    data["nodes"].push_back(nlohmann::ordered_json::parse(
        std::ifstream(std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "game" / "fixtures" / "people" / extra)));
    std::ofstream(scene) << data.dump(1);
  }
};

struct RunCase {
  const char* name;
  const char* extra;       // fixture nodes added to the scene, or ""
  const char* level;
  size_t pedestrians;      // how many the scene holds (the city's own, and the fixture's)
  const char* seeing;      // a watcher that faces a lane
  const char* stopper;     // a stopper that reaches its area within 20 s
};

class PedestrianRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PedestrianRun, PedestriansWalkTheirRoutesBetweenTheDumpsAtTenAndTwentySeconds) {
  const RunCase& c = GetParam();
  AssetsCopy assets(c.extra);
  ::setenv("BUSDUTY_ASSETS_DIR", assets.dir.path().c_str(), 1);
  const std::string ok = "0.5 click text=OK\n";
  gametest::BinaryRun early({"--level", c.level, "--seconds", "10.5"}, ok);
  gametest::BinaryRun late({"--level", c.level, "--seconds", "20.5"}, ok);
  ::unsetenv("BUSDUTY_ASSETS_DIR");
  ASSERT_EQ(early.result.exitCode, 0) << early.result.output;
  ASSERT_EQ(late.result.exitCode, 0) << late.result.output;
  EXPECT_EQ(early.dump["nav"]["error"], nullptr) << early.dump["nav"].dump();

  const auto before = pedestrians(early.dump), after = pedestrians(late.dump);
  ASSERT_EQ(before.size(), c.pedestrians);
  ASSERT_EQ(after.size(), before.size());
  int moved = 0, blindWatchers = 0;
  for (const auto& [path, b] : before) {
    SCOPED_TRACE(path);
    const Pedestrian& a = after.at(path);
    for (const Pedestrian* p : {&b, &a}) {
      EXPECT_TRUE(p->onMesh);
      EXPECT_GT(p->position.y, -0.2f) << "below the ground";
      if (p->kind != 1) {
        ASSERT_GE(p->route.size(), 2u);
        // Its lane runs down the middle of a 3 m sidewalk; walkers step aside for each other.
        EXPECT_LT(offRoute(p->position, p->route), 1.5f) << "off its sidewalk at " << p->position.x << ", " << p->position.z;
      }
    }
    const float walked = glm::distance(a.position, b.position);
    if (walked > 2.0f) ++moved;
    if (b.kind == 1 && a.state == "idle") {
      ++blindWatchers;
      EXPECT_LT(walked, 0.01f) << "a watcher that saw nobody moved";
    }
  }
  EXPECT_GT(moved * 2, static_cast<int>(before.size())) << moved << " of " << before.size() << " moved";
  EXPECT_GE(blindWatchers, 1);
  EXPECT_EQ(after.at(c.seeing).state, "lookingdown") << "the watcher facing a lane saw the walkers";
  EXPECT_EQ(after.at(c.stopper).state, "talking") << "stopped in its area";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PedestrianRun,
    ::testing::Values(RunCase{"StreetBlock", "street_block.json", "4", 36, "/Street/People/Gus", "/Street/People/Fay"},
                      RunCase{"CityLevel1", "", "1", 28, "/World/Pedestrians/Airport/Watcher0",
                              "/World/Pedestrians/Downtown/Stopper4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The footstep trail of an on-foot leg, laid by the level's own data: level index 12 starts on
// foot 28 m from the bus; 20 s after the objective's OK its trail runs from the player's start
// to within 1.5 m of the boarding point, and no other level's trail was laid.
TEST(FootstepTrailRun, AnOnFootLevelLaysItsTrailFromThePlayerToTheBus) {
  AssetsCopy assets("");
  ::setenv("BUSDUTY_ASSETS_DIR", assets.dir.path().c_str(), 1);
  gametest::BinaryRun run({"--level", "12", "--seconds", "20.5"}, "0.5 click text=OK\n");
  ::unsetenv("BUSDUTY_ASSETS_DIR");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  const std::string root = "/World/Footsteps/Level13";
  glm::vec3 start{0}, end{0};
  std::vector<glm::vec3> foots;
  int othersShown = 0;
  for (const auto& n : run.dump["nodes"]) {
    const std::string path = n["path"];
    if (path == root + "/Start") start = vec3(n["position"]);
    if (path == root + "/End") end = vec3(n["position"]);
    if (path.rfind("/World/Footsteps/", 0) != 0 || path.find("/Pool/") == std::string::npos || !n["active"]) continue;
    if (path.rfind(root + "/Pool/", 0) == 0)
      foots.push_back(vec3(n["position"]));
    else
      ++othersShown;
  }
  EXPECT_EQ(othersShown, 0);
  ASSERT_GT(foots.size(), 20u);
  EXPECT_LT(glm::distance(foots.front(), start), 1.5f);
  EXPECT_GE(glm::distance(foots.back(), end), 1.5f);
  EXPECT_LT(glm::distance(foots.back(), end), 2.5f);
  for (const auto& f : foots) EXPECT_LT(offRoute(f, {start, end}), 0.5f) << f.x << ", " << f.z;
}

}  // namespace
