// Every level of the Gameplay scene as the real binary runs it: the level loads without a data
// error, its vehicles rest on the road (none fell through or tipped over), the first checkpoint
// at the start pose was passed so the arrow already points along the route, and every trigger
// volume of the level carries the tag the game tests for.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "binary_run.h"

namespace {

using nlohmann::json;

const json& findNode(const json& dump, const std::string& path) {
  static const json none;
  for (const auto& n : dump["nodes"])
    if (n["path"] == path) return n;
  return none;
}

// `j[key]`, or null when `j` is no object or lacks the key (a const json's [] must not miss).
const json& at(const json& j, const char* key) {
  static const json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

// Euler angles in the dump are 0..360; a resting vehicle is within a few degrees of level.
double tilt(double degrees) { return std::abs(std::remainder(degrees, 360.0)); }

class CityLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(CityLevelTest, LoadsWithVehiclesOnTheRoadAndTaggedTriggers) {
  const int level = GetParam();
  const std::string script = level == 0 ? "0.5 click text=NEXT\n1 click text=OK\n" : "0.5 click text=OK\n";
  gametest::BinaryRun run({"--level", std::to_string(level), "--seconds", "2.5"}, script);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  ASSERT_EQ(run.dump["scene"], "Gameplay") << run.result.output;

  // No data error: the only errors a run against a closed ads server logs are its connections.
  std::istringstream lines(run.result.output);
  for (std::string line; std::getline(lines, line);)
    if (line.find("ERROR") != std::string::npos && line.find("connect to server") == std::string::npos &&
        line.find("never arrived") == std::string::npos)
      ADD_FAILURE() << "level index " << level << ": " << line;

  const std::string root = "/Levels/Level" + std::to_string(level + 1);
  const json& params = at(at(findNode(run.dump, root), "components"), "VELevelParameters");
  ASSERT_TRUE(params.is_object()) << root;
  EXPECT_EQ(at(findNode(run.dump, root), "active"), true);

  // The vehicles the level placed stand on their wheels on the road, whose top is at y = 0.
  int placed = 0;
  for (const auto& record : params["_vehicles"]) {
    const json& v = findNode(run.dump, record["vehical"].get<std::string>());
    ASSERT_TRUE(v.is_object()) << record.dump();
    if (at(v, "active") != true) continue;
    ++placed;
    const double y = v["position"][1].get<double>();
    EXPECT_GT(y, 0.5) << v["path"] << " sank into the road";
    EXPECT_LT(y, 2.2) << v["path"] << " is not down on its wheels";
    EXPECT_LT(tilt(v["rotation"][0].get<double>()), 5) << v["path"];
    EXPECT_LT(tilt(v["rotation"][2].get<double>()), 5) << v["path"];
  }
  EXPECT_GE(placed, 1) << root << ": no vehicle was placed";

  // The start pose's checkpoint is behind the vehicle and the arrow points at the next one.
  const auto& first = params["_vehicles"][0]["vehical"];
  EXPECT_EQ(at(findNode(run.dump, root + "/CP1"), "active"), false) << root;
  EXPECT_EQ(at(at(at(findNode(run.dump, first.get<std::string>() + "/Arrow"), "components"), "ArrowPointing"), "target"),
            root + "/CP2");

  // Every trigger of the level is either a checkpoint or carries one of the game's tags.
  const std::set<std::string> tags = {"Destination", "CarPoint",  "PassengersPoint", "PlayerPoint",
                                      "PlayIntermediateCutScene", "PlayAnimation", "Parking", "ChangeCar"};
  int triggers = 0;
  for (const auto& n : run.dump["nodes"]) {
    const std::string path = n["path"];
    if (path.rfind(root + "/", 0) != 0) continue;
    const json& box = at(at(n, "components"), "BoxCollider");
    if (at(box, "isTrigger") != true) continue;
    ++triggers;
    if (at(n, "components").contains("CheckPointsScript")) continue;
    EXPECT_TRUE(tags.count(n["tag"].get<std::string>())) << path << " is tagged " << n["tag"];
  }
  EXPECT_GE(triggers, 3) << root;
  const std::string destination = params["_destination"];
  const json& endTag = at(findNode(run.dump, destination), "tag");
  EXPECT_TRUE(endTag == "Destination" || endTag == "Parking") << destination << " is tagged " << endTag;
  if (params["_carPoint"].is_string()) {
    EXPECT_EQ(at(findNode(run.dump, params["_carPoint"].get<std::string>()), "tag"), "CarPoint");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, CityLevelTest, ::testing::Range(0, 15),
                         [](const auto& info) { return "Index" + std::to_string(info.param); });

}  // namespace
