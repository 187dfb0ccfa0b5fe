// Pedestrians in a headless run of the real binary: the game's assets with a street block of
// pedestrians (tests/game/fixtures/people/street_block.json) added to the Gameplay scene. The
// objective's OK is pressed at 0.5 s; the dumps 10 s and 20 s later are compared: most
// pedestrians have walked on along their sidewalks, none has left the mesh or fallen below the
// ground, and the watcher that saw nobody stands where it stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "binary_run.h"
#include "people_fixture.h"

namespace {

struct Pedestrian {
  glm::vec3 position{0};
  bool onMesh = false;
  int kind = -1;        // PlayerType, -1 without the behaviour
  std::string state;  // the animator's: a watcher that saw someone plays its reaction
};

std::map<std::string, Pedestrian> pedestrians(const nlohmann::json& dump) {
  std::map<std::string, Pedestrian> out;
  for (const auto& n : dump["nodes"]) {
    if (n.value("tag", "") != "EnvCharacters") continue;
    Pedestrian p;
    const auto& pos = n["position"];
    p.position = {pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()};
    const auto& c = n["components"];
    if (c.contains("NavMeshAgent")) p.onMesh = c["NavMeshAgent"].value("isOnNavMesh", false);
    if (c.contains("EnvironmentCharactersBehaviourScript")) {
      const auto& b = c["EnvironmentCharactersBehaviourScript"];
      p.kind = b["currentType"].get<int>();
    }
    if (c.contains("Animator")) p.state = c["Animator"].value("state", "");
    out[n["path"].get<std::string>()] = p;
  }
  return out;
}

// The game's assets with the street block added to the Gameplay scene, for BUSDUTY_ASSETS_DIR.
struct StreetAssets {
  bdtest::TempDir dir{"busduty-street"};
  StreetAssets() {
    peopletest::copyTree(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets", dir.path());
    const auto scene = dir.path() / "scenes" / "Gameplay.scene.json";
    std::filesystem::remove(dir.path() / "scenes" / "Gameplay.navmesh");
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(std::ifstream(scene));
    data["nodes"].push_back(nlohmann::ordered_json::parse(
        std::ifstream(std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "game" / "fixtures" / "people" / "street_block.json")));
    std::ofstream(scene) << data.dump(1);
  }
};

// The sidewalks of the block, in world space: x 270..330, z 304..307 and 293..296.
bool onASidewalk(const glm::vec3& p) {
  const bool alongTheStreet = p.x > 270 && p.x < 330;
  return alongTheStreet && ((p.z > 304 && p.z < 307) || (p.z > 293 && p.z < 296));
}

TEST(PedestrianRun, PedestriansWalkTheirSidewalksBetweenTheDumpsAtTenAndTwentySeconds) {
  StreetAssets assets;
  ::setenv("BUSDUTY_ASSETS_DIR", assets.dir.path().c_str(), 1);
  const std::string ok = "0.5 click text=OK\n";
  gametest::BinaryRun early({"--level", "4", "--seconds", "10.5"}, ok);
  gametest::BinaryRun late({"--level", "4", "--seconds", "20.5"}, ok);
  ::unsetenv("BUSDUTY_ASSETS_DIR");
  ASSERT_EQ(early.result.exitCode, 0) << early.result.output;
  ASSERT_EQ(late.result.exitCode, 0) << late.result.output;
  EXPECT_EQ(early.dump["nav"]["error"], nullptr) << early.dump["nav"].dump();

  const auto before = pedestrians(early.dump), after = pedestrians(late.dump);
  ASSERT_EQ(before.size(), 8u);
  ASSERT_EQ(after.size(), before.size());
  int moved = 0, blindWatchers = 0;
  for (const auto& [path, b] : before) {
    SCOPED_TRACE(path);
    const Pedestrian& a = after.at(path);
    for (const Pedestrian* p : {&b, &a}) {
      EXPECT_TRUE(p->onMesh);
      EXPECT_TRUE(onASidewalk(p->position)) << p->position.x << ", " << p->position.z;
      EXPECT_GT(p->position.y, -0.2f) << "below the ground";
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
  EXPECT_EQ(after.at("/Street/People/Gus").state, "lookingdown") << "the watcher facing the lane saw the walkers";
  EXPECT_EQ(after.at("/Street/People/Fay").state, "talking") << "stopped at the kiosk";
}

}  // namespace
