// What each camera view of a vehicle shows, worked out headless from the triangles the renderer
// would draw of the vehicle (back faces culled, as it draws them): every vehicle prefab, bare
// and as the Gameplay scene fits it out (guide arrow, driver, seats). A view's lens stands in the
// open, not inside a part of the vehicle; the vehicle shows but leaves most of the picture to
// the world; the road 25 to 40 m ahead is on screen and nothing of the vehicle (the arrow
// included, whichever way it points) hides it. A wall behind the bus pulls the chase view in
// front of it. On foot the camera looks past the character's shoulder, not through its middle.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game_fixture.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/model.h"
#include "platform/render/render_data.h"
#include "platform/vehicle/vehicle.h"

namespace {

using platform::Node;

struct Triangle {
  glm::vec3 a, b, c;
};

void addMesh(const glm::mat4& m, const std::vector<glm::vec3>& points, const std::vector<uint32_t>& indices,
             std::vector<Triangle>& out) {
  auto at = [&](uint32_t i) { return glm::vec3(m * glm::vec4(points[i], 1.0f)); };
  for (size_t i = 0; i + 2 < indices.size(); i += 3) out.push_back({at(indices[i]), at(indices[i + 1]), at(indices[i + 2])});
}

// Every triangle the renderer draws of `n` and its active subtree, in world space.
void drawnTriangles(const Node& n, std::vector<Triangle>& out) {
  if (!n.activeSelf()) return;
  if (const auto* r = n.getComponent<platform::MeshRenderer>()) {
    std::vector<glm::vec3> points;
    if (auto kind = platform::render::primitiveNamed(r->mesh)) {
      const auto mesh = platform::render::primitiveMesh(*kind);
      for (const auto& v : mesh.vertices) points.push_back(v.position);
      addMesh(n.localToWorld(), points, mesh.indices, out);
    } else if (auto model = platform::Engine::currentModule<platform::MaterialsModule>()->model(r->mesh)) {
      std::vector<glm::mat4> globals(model->nodes.size());
      platform::render::poseModel(*model, 0, globals);
      for (const auto& part : model->parts) {
        points.clear();
        for (const auto& v : part.vertices) points.push_back(v.position);
        addMesh(n.localToWorld() * (part.node >= 0 ? globals[part.node] : glm::mat4(1.0f)), points, part.indices, out);
      }
    }
  }
  for (const auto& c : n.children()) drawnTriangles(*c, out);
}

struct Hit {
  float distance;
  bool facing;  // the lens sees the triangle's front (it is drawn)
};

// The nearest triangle along the ray, drawn or culled.
std::optional<Hit> firstHit(const std::vector<Triangle>& tris, const glm::vec3& from, const glm::vec3& dir, float upTo) {
  std::optional<Hit> best;
  for (const auto& t : tris) {
    const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a, p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) continue;
    const glm::vec3 s = from - t.a;
    const float u = glm::dot(s, p) / det;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    const float d = glm::dot(e2, q) / det;
    if (u < 0 || v < 0 || u + v > 1 || d <= 1e-4f || d >= upTo) continue;
    if (!best || d < best->distance) best = Hit{d, glm::dot(glm::cross(e1, e2), dir) < 0};
  }
  return best;
}

// Whether a drawn triangle of the vehicle lies on the ray between the near plane and `upTo`.
bool blocked(const std::vector<Triangle>& tris, const glm::vec3& from, const glm::vec3& dir, float nearPlane,
             float upTo) {
  for (const auto& t : tris) {
    auto hit = firstHit({t}, from, dir, upTo);
    if (hit && hit->facing && hit->distance > nearPlane) return true;
  }
  return false;
}

constexpr float kAspect = 16.0f / 9.0f;

struct View {
  std::string name;
  glm::vec3 lens;
  glm::mat4 viewProjection;
  glm::mat4 toWorld;  // the camera node's rotation, to turn screen directions into the world
  float nearPlane;
};

View viewOf(const platform::render::Camera& camera) {
  const auto v = platform::render::viewOf(camera, kAspect);
  return {camera.node()->path(), camera.node()->position(), v.projection * v.view,
          glm::inverse(v.projection * v.view), camera.nearClipPlane};
}

// The direction through screen point (x, y), each -1..1.
glm::vec3 through(const View& view, float x, float y) {
  const glm::vec4 far = view.toWorld * glm::vec4(x, y, 1, 1);
  return glm::normalize(glm::vec3(far) / far.w - view.lens);
}

// Checks one view of `vehicle`, given its drawn triangles.
void checkView(const View& view, const Node& vehicle, const std::vector<Triangle>& tris) {
  SCOPED_TRACE(view.name);
  // The lens is not inside a part: from inside a closed part every way out meets a back face.
  int inside = 0;
  for (const glm::vec3 d : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0),
                            glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
    auto hit = firstHit(tris, view.lens, d, 1e4f);
    inside += hit && !hit->facing ? 1 : 0;
  }
  EXPECT_LT(inside, 6) << "the lens is inside a part of the vehicle";

  // The picture: a 9 x 9 grid of rays over the screen.
  int hits = 0, rays = 0;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j, ++rays)
      hits += blocked(tris, view.lens, through(view, -0.9f + 0.225f * i, -0.9f + 0.225f * j), view.nearPlane, 60) ? 1 : 0;
  EXPECT_GT(hits, 0) << "the vehicle itself (its dashboard, frame or body) is in view";
  EXPECT_LE(hits, rays / 2) << "the vehicle covers " << hits << " of " << rays << " rays: the world is hidden";

  // The road ahead, on the lane and a little to each side.
  const auto* controller = vehicle.getComponent<platform::VehicleController>();
  float wheelBottom = 0;
  for (const auto& w : controller->wheels) wheelBottom = std::min(wheelBottom, w.position.y - controller->wheelRadius);
  for (float ahead : {25.0f, 30.0f, 40.0f})
    for (float side : {-2.0f, 0.0f, 2.0f}) {
      const glm::vec3 road(vehicle.localToWorld() * glm::vec4(side, wheelBottom, ahead, 1));
      const glm::vec4 clip = view.viewProjection * glm::vec4(road, 1);
      ASSERT_GT(clip.w, 0) << "the road " << ahead << " m ahead is behind the camera";
      EXPECT_LT(std::abs(clip.x / clip.w), 0.9f) << ahead << " m ahead, " << side << " m aside: off screen";
      EXPECT_LT(std::abs(clip.y / clip.w), 0.9f) << ahead << " m ahead, " << side << " m aside: off screen";
      const glm::vec3 d = road - view.lens;
      EXPECT_FALSE(blocked(tris, view.lens, glm::normalize(d), view.nearPlane, glm::length(d)))
          << "the road " << ahead << " m ahead, " << side << " m aside, is hidden by the vehicle";
    }
}

void checkVehicle(Node& vehicle) {
  SCOPED_TRACE(vehicle.path());
  auto* controller = vehicle.getComponent<platform::VehicleController>();
  ASSERT_NE(controller, nullptr);
  ASSERT_GE(controller->cameras.size(), 2u) << "a chase view and a cabin view";
  std::vector<Triangle> tris;
  drawnTriangles(vehicle, tris);
  ASSERT_FALSE(tris.empty());
  for (const auto& mount : controller->cameras) {
    ASSERT_NE(mount.get(), nullptr);
    const auto* camera = mount->getComponent<platform::render::Camera>();
    ASSERT_NE(camera, nullptr) << mount->path();
    checkView(viewOf(*camera), vehicle, tris);
  }
}

class VehicleViewTest : public gametest::EngineTest {};

TEST_F(VehicleViewTest, EveryPrefabsViewsShowTheRoadAheadFromOutsideItsParts) {
  const auto folder = platform::Application::assetsDir() / "prefabs" / "vehicles";
  int prefabs = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    const std::string prefab = "vehicles/" + name.substr(0, name.find(".prefab.json"));
    SCOPED_TRACE(prefab);
    Node* vehicle = platform::scene_data::instantiatePrefab(prefab);
    ASSERT_NE(vehicle, nullptr);
    vehicle->setPosition({0, 1.5f, 0});
    vehicle->setEulerAngles({0, 30, 0});
    checkVehicle(*vehicle);
    ++prefabs;
  }
  EXPECT_GE(prefabs, 2);
}

TEST_F(VehicleViewTest, TheGameplayVehiclesViewsAreNotHiddenByTheirArrowOrPassengers) {
  loadScene("Gameplay");
  for (const char* path : {"/Vehicles/Bus", "/Vehicles/Bus2", "/Vehicles/Car"}) {
    Node* vehicle = platform::SceneManager::findNode(path);
    ASSERT_NE(vehicle, nullptr) << path;
    vehicle->setActive(true);
    // At the wheel: the driver, every seat and the guide arrow show; the arrow points ahead or
    // off to either side.
    for (const char* part : {"Arrow", "Driver", "Seats/S0", "Seats/S1", "Seats/S2", "Passengers"})
      if (Node* n = vehicle->find(part)) n->setActive(true);
    for (float turn : {0.0f, 50.0f, -50.0f}) {
      SCOPED_TRACE("arrow turned " + std::to_string(turn));
      vehicle->find("Arrow")->setLocalEulerAngles({0, turn, 0});
      checkVehicle(*vehicle);
    }
  }
}

// A wall 6 m behind the bus: the chase view stands in front of it, and goes back out once the
// wall is gone.
TEST_F(VehicleViewTest, AWallBehindTheBusPullsTheChaseViewInFrontOfIt) {
  loadScene("Gameplay");
  Node* bus = platform::SceneManager::findNode("/Vehicles/Bus");
  ASSERT_NE(bus, nullptr);
  bus->setActive(true);
  bus->setPosition({0, 301.75f, 0});  // high above the city, on a floor of its own
  bus->getComponent<platform::Rigidbody>()->isKinematic = true;
  Node* mount = bus->find("Cameras/Follow");
  const glm::vec3 home = mount->localPosition();
  mount->setActive(true);
  Node* wall = Node::create("Wall");
  wall->setPosition({0, 305, -12});
  wall->addComponent<platform::BoxCollider>()->size = {30, 10, 1};
  engine->step();
  EXPECT_GT(mount->position().z, -11.5f) << "in front of the wall's face at z = -11.5";
  EXPECT_LT(mount->position().z, -9.0f) << "pulled in no further than it needs";
  platform::destroy(wall);
  engine->step();
  engine->step();
  EXPECT_NEAR(glm::length(mount->localPosition() - home), 0.0f, 1e-4f);
}

class OnFootViewTest : public gametest::GameplayTest {};

TEST_F(OnFootViewTest, TheCharacterStandsOffTheScreensCentreLine) {
  openLevel(0);
  startPlay();
  engine->stepSeconds(1);
  Node* rig = platform::SceneManager::findNode("/TPCamera");
  ASSERT_NE(rig, nullptr);
  const auto* camera = rig->getComponentInChildren<platform::render::Camera>();
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(camera->isActiveAndEnabled());
  const View view = viewOf(*camera);
  const Node* character = platform::SceneManager::findNode("/Characters/Driver");
  for (float up : {0.5f, 1.0f, 1.6f}) {  // legs, chest, head
    const glm::vec4 clip = view.viewProjection * glm::vec4(character->position() + glm::vec3(0, up, 0), 1);
    ASSERT_GT(clip.w, 0);
    const float x = clip.x / clip.w;
    EXPECT_GT(std::abs(x), 0.15f) << up << " m up: the character covers the centre";
    EXPECT_LT(std::abs(x), 0.8f) << up << " m up: the character leaves the picture";
  }
}

}  // namespace
