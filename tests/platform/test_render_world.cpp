// The 3D pass through a real (offscreen) OpenGL context: which camera draws, what is culled,
// and the sky behind it. Skips where Mesa gives no offscreen context.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/assets.h"
#include "platform/render/image.h"
#include "platform/render/camera.h"
#include "platform/render/render_data.h"
#include "platform/render/render_module.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::render::MeshDraw;
using platform::render::Primitive;

class RenderWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<platform::StandardEngine>(platform::EngineConfig{.dataDir = dir_.path(), .headless = true},
                                                         platform::RuntimeOptions{.persistentPrefs = false});
    std::string error;
    if (!platform::render::addRenderModule(*engine_, {.offscreen = true}, &error)) GTEST_SKIP() << error;
    render_ = engine_->module<platform::render::RenderModule>();
    render_->quality = {};  // the plain frame: cheaper, and the colours below are exact
  }
  // The colour at the centre of the frame, as drawn now.
  glm::ivec3 centre() {
    const auto file = dir_ / "frame.png";
    std::string error;
    EXPECT_TRUE(render_->screenshot(file.string(), &error)) << error;
    const auto bytes = platform::assets::readFile(file.string());
    auto image = platform::decodeImage({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    const size_t at = (static_cast<size_t>(image->height / 2) * image->width + image->width / 2) * 4;
    return {image->rgba[at], image->rgba[at + 1], image->rgba[at + 2]};
  }
  platform::render::Camera* camera(const char* name, float yawDegrees) {
    auto* node = platform::Node::create(name);
    node->setEulerAngles({0, yawDegrees, 0});
    return node->addComponent<platform::render::Camera>();
  }
  // A renderer of `mesh` at `at` drawing its own material of `colour`.
  platform::MeshRenderer* renderer(const char* mesh, glm::vec3 at, platform::Color colour) {
    auto* node = platform::Node::create(mesh);
    node->setPosition(at);
    auto* r = node->addComponent<platform::MeshRenderer>();
    r->mesh = mesh;
    r->material().color = colour;
    return r;
  }
  // The same full light from every side (the sky's and the ground's ambient alike), no sun.
  void flatLight() {
    render_->environment.ambient = {1, 1, 1};
    render_->environment.groundAmbient = {1, 1, 1};
    render_->environment.sunColor = {0, 0, 0};
  }
  static MeshDraw box(glm::vec3 at, glm::vec4 colour, float size = 2) {
    return {Primitive::Box, glm::scale(glm::translate(glm::mat4(1), at), glm::vec3(size)), colour};
  }

  bdtest::TempDir dir_;
  std::unique_ptr<platform::StandardEngine> engine_;
  platform::render::RenderModule* render_ = nullptr;
};

TEST_F(RenderWorld, TheMainCameraDrawsWhatItSeesAndCullsTheRest) {
  // No camera: the sky alone.
  render_->environment.sky = {0.2f, 0.4f, 0.8f};
  flatLight();  // so the colours are the boxes' own
  render_->meshes = {box({0, 0, 6}, {1, 0, 0, 1}), box({0, 0, -6}, {0, 1, 0, 1}), box({0, 0, 5000}, {0, 0, 1, 1})};
  EXPECT_EQ(centre(), glm::ivec3(51, 102, 204));
  EXPECT_EQ(render_->meshesDrawn(), 0);

  // The first camera looks back (-z); the one tagged MainCamera looks ahead (+z) and wins.
  auto* back = camera("Back", 180);
  auto* ahead = camera("Ahead", 0);
  ahead->node()->setTag("MainCamera");
  EXPECT_EQ(centre(), glm::ivec3(255, 0, 0));
  // Ahead sees the red box; the far blue one is past the far plane, the green one behind it.
  EXPECT_EQ(render_->meshesDrawn(), 1);

  // With the main camera off, the first active one draws.
  ahead->setEnabled(false);
  EXPECT_EQ(centre(), glm::ivec3(0, 255, 0));
  // And with none active, the sky again.
  back->node()->setActive(false);
  EXPECT_EQ(centre(), glm::ivec3(51, 102, 204));
}

TEST_F(RenderWorld, FogFadesDistantMeshesToTheSky) {
  render_->environment.sky = {1, 1, 1};
  render_->environment.ambient = {1, 1, 1};
  render_->environment.sunColor = {0, 0, 0};
  render_->environment.fogStart = 10;
  render_->environment.fogEnd = 100;
  camera("Eye", 0)->node()->setTag("MainCamera");
  render_->meshes = {box({0, 0, 6}, {0, 0, 0, 1})};
  EXPECT_EQ(centre(), glm::ivec3(0, 0, 0));  // nearer than the fog's start
  render_->meshes = {box({0, 0, 400}, {0, 0, 0, 1}, 60)};
  EXPECT_EQ(centre(), glm::ivec3(255, 255, 255));  // past its end: all sky
}

TEST_F(RenderWorld, MeshRenderersDrawTheirMaterialWhereTheirNodeIs) {
  flatLight();
  camera("Eye", 0)->node()->setTag("MainCamera");
  auto* capsule = renderer("capsule", {0, 0, 5}, {0, 1, 0, 1});
  EXPECT_EQ(centre(), glm::ivec3(0, 255, 0));
  // Still for a few frames: merged into the static scenery, drawn the same.
  for (int i = 0; i < 4; ++i) centre();
  EXPECT_EQ(render_->world().staticCount(), 1);
  EXPECT_EQ(centre(), glm::ivec3(0, 255, 0));
  capsule->material().color = {1, 1, 0, 1};  // its own material, repainted
  EXPECT_EQ(centre(), glm::ivec3(255, 255, 0));
  // Moved aside, it leaves the middle to the sky.
  capsule->node()->setPosition({5, 0, 5});
  EXPECT_EQ(centre(), glm::ivec3(143, 189, 230));
  capsule->node()->setPosition({0, 0, 5});
  capsule->setEnabled(false);
  EXPECT_EQ(centre(), glm::ivec3(143, 189, 230));
}

TEST_F(RenderWorld, ASkinnedModelDrawsItsPartsColours) {
  flatLight();
  camera("Eye", 0)->node()->setTag("MainCamera");
  auto* node = renderer("models/person", {0, -1.2f, 3}, {1, 1, 1, 1})->node();
  // Seen from behind at chest height: the shirt (0.2, 0.45, 0.8).
  EXPECT_EQ(centre(), glm::ivec3(51, 115, 204));
  node->setPosition({0, -1.7f, 3});  // lower: the back of the head, its hair (0.2, 0.13, 0.08)
  EXPECT_EQ(centre(), glm::ivec3(51, 33, 20));
}

TEST_F(RenderWorld, TheSunCastsShadowsOntoTheGround) {
  render_->environment.ambient = {0.2f, 0.2f, 0.2f};
  render_->environment.sunColor = {0.8f, 0.8f, 0.8f};
  render_->environment.sunDirection = {0, -1, 0};
  // Looking down at the ground's origin; a box floats above it, out of the line of sight.
  auto* eye = camera("Eye", 0)->node();
  eye->setTag("MainCamera");
  eye->setPosition({0, 10, -10});
  eye->lookAt({0, 0, 0});
  auto* ground = renderer("plane", {0, 0, 0}, {1, 1, 1, 1});
  ground->node()->setLocalScale({4, 1, 4});
  renderer("box", {0, 3, 0}, {1, 0, 0, 1});
  // Light adds up in linear terms: white under an ambient of 0.2 shows as sqrt(0.2) of white.
  EXPECT_EQ(centre(), glm::ivec3(114, 114, 114)) << "in the box's shadow: ambient only";
  render_->environment.shadows = false;
  EXPECT_EQ(centre(), glm::ivec3(255, 255, 255)) << "without the shadow map: sun and ambient";
}

// The map keeps the static scenery's depth between frames and redraws movers where they fall:
// a shadow follows what casts it, leaves nothing behind, and a changed merge is drawn anew.
TEST_F(RenderWorld, ShadowsFollowMoversAndTheMergeWithoutTraces) {
  render_->environment.ambient = render_->environment.groundAmbient = {0.2f, 0.2f, 0.2f};
  render_->environment.sunColor = {0.8f, 0.8f, 0.8f};
  render_->environment.sunDirection = {0, -1, 0};
  auto* eye = camera("Eye", 0)->node();
  eye->setTag("MainCamera");
  eye->setPosition({0, 10, -10});
  eye->lookAt({0, 0, 0});
  renderer("plane", {0, 0, 0}, {1, 1, 1, 1})->node()->setLocalScale({4, 1, 4});
  constexpr glm::ivec3 kShade(114, 114, 114), kLit(255, 255, 255);
  for (int i = 0; i < 4; ++i) centre();  // the ground merges
  ASSERT_EQ(render_->world().staticCount(), 1);
  EXPECT_EQ(centre(), kLit);
  // A mover over the middle, then beside it, then back.
  render_->meshes = {box({0, 3, 0}, {1, 0, 0, 1})};
  EXPECT_EQ(centre(), kShade);
  render_->meshes = {box({6, 3, 0}, {1, 0, 0, 1})};
  EXPECT_EQ(centre(), kLit) << "no shadow left where the mover was";
  render_->meshes.clear();
  EXPECT_EQ(centre(), kLit);
  // A still box joins the merge: its shadow comes from the static layer, and when it goes the
  // layer is drawn again without it.
  auto* still = renderer("box", {0, 3, 0}, {1, 0, 0, 1});
  still->node()->setLocalScale({2, 2, 2});
  for (int i = 0; i < 4; ++i) centre();
  EXPECT_EQ(render_->world().staticCount(), 2);
  EXPECT_EQ(centre(), kShade);
  platform::destroy(still->node());
  engine_->step();
  EXPECT_EQ(centre(), kLit);
}

// The presets' own frames (anti-aliased, or scaled down and up again) keep a flat area's colour.
TEST_F(RenderWorld, EveryPresetDrawsTheSameScene) {
  flatLight();
  camera("Eye", 0)->node()->setTag("MainCamera");
  render_->meshes = {box({0, 0, 6}, {0.8f, 0.2f, 0.4f, 1})};
  for (const auto preset : {platform::render::GraphicsPreset::Low, platform::render::GraphicsPreset::Medium,
                            platform::render::GraphicsPreset::High}) {
    render_->applyPreset(preset);
    flatLight();
    const glm::ivec3 c = centre();
    EXPECT_LE(glm::length(glm::vec3(c - glm::ivec3(204, 51, 102))), 2.0f) << platform::render::presetName(preset);
  }
  render_->quality.resolutionScale = 0.5f;  // drawn at half size and scaled up
  EXPECT_LE(glm::length(glm::vec3(centre() - glm::ivec3(204, 51, 102))), 2.0f) << "scaled";
}

}  // namespace

// The module learns of renderers and cameras through the engine's hooks: ones made before it
// was attached are drawn as well as ones made after.
TEST(RenderOrder, ARendererAndCameraMadeBeforeTheModuleAttachedAreDrawn) {
  bdtest::TempDir dir;
  {
    // Under GCC 12's LeakSanitizer, a process whose first GL driver load comes after nodes were
    // made ends with the leak tracer crashing on the driver's thread-local storage (the test
    // itself passes). Loading the driver once beforehand, as the other render tests' order
    // does, keeps the run checkable; the engine under test below is still a fresh one.
    platform::StandardEngine first(platform::EngineConfig{.dataDir = dir.path(), .headless = true},
                                   platform::RuntimeOptions{.persistentPrefs = false});
    std::string error;
    if (!platform::render::addRenderModule(first, {.offscreen = true}, &error)) GTEST_SKIP() << error;
  }
  platform::StandardEngine engine(platform::EngineConfig{.dataDir = dir.path(), .headless = true},
                                  platform::RuntimeOptions{.persistentPrefs = false});
  auto* eye = platform::Node::create("Eye");
  eye->addComponent<platform::render::Camera>();
  auto* box = platform::Node::create("cube");
  box->setPosition({0, 0, 6});
  box->addComponent<platform::MeshRenderer>()->mesh = "box";
  std::string error;
  if (!platform::render::addRenderModule(engine, {.offscreen = true}, &error)) GTEST_SKIP() << error;
  auto* render = engine.module<platform::render::RenderModule>();
  EXPECT_TRUE(render->screenshot((dir.path() / "frame.png").string(), &error)) << error;
  EXPECT_EQ(render->meshesDrawn(), 1);
  EXPECT_EQ(render->world().tracked(), 1u);
}
