// Render-independent data: shared materials by name and renderers' own copies, sprite tints,
// what scene data, copies and the dump carry, and the load errors of a bad material.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/world_dump.h"
#include "platform/render/render_data.h"
#include "tests/platform/core_fixtures.h"

namespace {

using platform::Color;
using platform::MeshRenderer;
using platform::SceneManager;
using platform::SpriteRenderer;

// The result is null when no node has this path, so tests that keep the pointer assert it before
// the first use.
template <class T>
T* on(const char* path) {
  platform::Node* n = SceneManager::findNode(path);
  return n ? n->getComponent<T>() : nullptr;
}

// Dumps the whole world anew at each call and returns the component's object by value. The result
// is a snapshot: a renderer changed afterwards needs another call to show in it.
nlohmann::ordered_json dumped(const std::string& path, const char* type) {
  const auto dump = platform::dumpWorld();
  for (const auto& n : dump["nodes"])
    if (n["path"] == path) return n["components"][type];
  return nullptr;
}

// 1, 0.5 and 0 are exact in binary, so colours that were loaded, copied or dumped can be compared
// with == and need no tolerance.
const Color kOrange{1, 0.5f, 0, 1};
const Color kBlue{0, 0, 1, 1};

TEST(RenderData, ASharedMaterialRepaintsEveryRendererNamingItAndAnOwnCopyOnlyItsRenderer) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Animated"));
  auto* bus = on<MeshRenderer>("/Bus");
  auto* roof = on<MeshRenderer>("/Bus/Roof");
  auto* wheel = on<MeshRenderer>("/Bus/Wheel");
  ASSERT_TRUE(bus && roof && wheel);
  EXPECT_EQ(bus->drawnMaterial().color, kOrange) << "read from materials/bus_body.material.json";
  ASSERT_TRUE(bus->drawnMaterial().mainTexture);
  EXPECT_EQ(bus->drawnMaterial().mainTexture->name, "vehicles/bus_plain");

  // sharedMaterial() hands out a reference to the material itself, so writing through the bus's
  // renderer reaches the roof without touching the roof.
  bus->sharedMaterial().mainTexture = platform::assets::sprite("vehicles/bus_red");
  EXPECT_EQ(roof->drawnMaterial().mainTexture->name, "vehicles/bus_red") << "one material, shared by name";

  // The first call of material() makes the roof's own copy. It has to come after the texture
  // change above, or the copy could not show that it starts from the current shared state.
  roof->material().color = kBlue;
  EXPECT_EQ(roof->drawnMaterial().color, kBlue);
  EXPECT_EQ(roof->drawnMaterial().mainTexture->name, "vehicles/bus_red") << "the copy starts from the shared one";
  EXPECT_EQ(bus->drawnMaterial().color, kOrange) << "an own copy leaves the others alone";
  EXPECT_EQ(platform::findMaterial("bus_body")->color, kOrange);

  EXPECT_EQ(wheel->drawnMaterial().color, Color{}) << "no material named: white";
  EXPECT_FALSE(wheel->drawnMaterial().mainTexture);
  // A renderer that names no material can still get an own one; the last check finds this texture
  // in the dump.
  wheel->material().mainTexture = platform::assets::sprite("vehicles/tyre");

  const auto busDump = dumped("/Bus", "MeshRenderer");
  EXPECT_EQ(busDump["material"], "bus_body");
  EXPECT_EQ(busDump["color"], nlohmann::ordered_json::array({1.0, 0.5, 0.0, 1.0}));
  EXPECT_EQ(busDump["mainTexture"], "vehicles/bus_red");
  EXPECT_EQ(busDump["ownMaterial"], false);
  const auto roofDump = dumped("/Bus/Roof", "MeshRenderer");
  EXPECT_EQ(roofDump["color"], nlohmann::ordered_json::array({0.0, 0.0, 1.0, 1.0}));
  EXPECT_EQ(roofDump["ownMaterial"], true);
  EXPECT_EQ(dumped("/Bus/Wheel", "MeshRenderer")["mainTexture"], "vehicles/tyre");
}

// The inner block ends the first engine's life before the second one starts, so the last check
// sees a new run and not a second load within the same one.
TEST(RenderData, SpriteTintAndMaterialNamesCarryThroughCopiesAndEndWithTheRun) {
  {
    coretest::CoreEngine e;
    ASSERT_TRUE(SceneManager::loadSceneNow("Animated"));
    auto* bay = on<SpriteRenderer>("/Bus/Bay");
    ASSERT_TRUE(bay && bay->sprite);
    EXPECT_EQ(bay->sprite->name, "world/parking_bay");
    EXPECT_EQ(bay->color, Color{});
    bay->color = {0, 1, 2 / 255.0f, 1};  // the parked tint
    // Repainted before the copy is made: a copy that went back to the colour in the material's
    // file would come out orange.
    on<MeshRenderer>("/Bus")->sharedMaterial().color = kBlue;

    platform::Node* copy = platform::scene_data::instantiate(*SceneManager::findNode("/Bus"));
    ASSERT_TRUE(copy);
    auto* copiedBay = copy->find("Bay")->getComponent<SpriteRenderer>();
    EXPECT_EQ(copiedBay->color, bay->color);
    EXPECT_EQ(copiedBay->sprite, bay->sprite);
    auto* copiedBody = copy->getComponent<MeshRenderer>();
    EXPECT_EQ(copiedBody->materialName, "bus_body");
    EXPECT_EQ(copiedBody->drawnMaterial().color, kBlue) << "the copy draws the same shared material";
    const auto tint = dumped("/Bus/Bay", "SpriteRenderer")["color"];
    // 2/255 has no exact binary form and passes through a float on its way to the dump, hence the
    // tolerance here.
    EXPECT_NEAR(tint[2].get<double>(), 2 / 255.0, 1e-6);
  }
  coretest::CoreEngine next;
  ASSERT_TRUE(SceneManager::loadSceneNow("Animated"));
  EXPECT_EQ(on<MeshRenderer>("/Bus")->drawnMaterial().color, kOrange) << "a repaint lasts one run only";
}

TEST(RenderData, AMissingOrMalformedMaterialFailsTheSceneLoad) {
  coretest::CoreEngine e;
  // The error column holds only the end of the message; the scene file, node and field in front
  // are the same for each case.
  const struct {
    const char* material;
    const char* error;
  } cases[] = {
      {"nope", "materials/nope.material.json: not found in the assets folder"},
      {"broken", "materials/broken.material.json: unknown key \"colour\""},
      {"../scenes/Sample", "material name \"../scenes/Sample\" must be a relative name below assets/materials"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"nodes": [{"name": "Car", "components": [{"type": "MeshRenderer", "material": ")") +
                             c.material + "\"}]}]}";
    std::string error;
    // Parsing succeeds even for a bad material name, as the text is well-formed. Names are
    // resolved in build(), which is where the load has to fail.
    auto parsed = platform::scene_data::parse(text, "Bad.scene.json", &error);
    ASSERT_TRUE(parsed) << error;
    platform::Scene scene("Bad");
    EXPECT_FALSE(platform::scene_data::build(*parsed, scene, &error));
    EXPECT_EQ(error, std::string("Bad.scene.json: node \"/Car\": MeshRenderer.material: ") + c.error);
  }
}

}  // namespace
