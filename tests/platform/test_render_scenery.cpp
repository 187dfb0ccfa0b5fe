// The 3D pass's CPU side, without a display: the primitive meshes, the static merge and how
// renderers move in and out of it, the physics interpolation of drawn bodies, glTF models
// (textured, skinned, animated), the load errors of a bad mesh name, where the sun's shadow map
// lies and what is drawn into it, and the graphics presets' first-run pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/render/graphics_preset.h"
#include "platform/render/mesh.h"
#include "platform/render/model.h"
#include "platform/render/render_data.h"
#include "platform/render/shadow_fit.h"
#include "platform/render/static_batch.h"
#include "platform/render/world_list.h"
#include "tests/platform/core_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::render;
namespace fs = std::filesystem;

// Built from the source folder set at compile time, so the tests find the models whatever the
// working directory is.
fs::path sourceModel(const char* name) { return fs::path(BUSDUTY_SOURCE_DIR) / "assets/models" / name; }

// ---- primitives -----------------------------------------------------------------------------

TEST(RenderPrimitives, EveryPrimitiveIsClosedOutwardFacingAndWithinItsBounds) {
  const struct {
    const char* name;
    // Half the size, measured from the origin: the plane is 10 x 10 and flat, the capsule 2 high
    // and 1 wide.
    glm::vec3 half;  // the extent along each axis
  } cases[] = {{"box", {0.5f, 0.5f, 0.5f}},      {"plane", {5, 0, 5}},          {"cylinder", {0.5f, 1, 0.5f}},
               {"sphere", {0.5f, 0.5f, 0.5f}}, {"capsule", {0.5f, 1.0f, 0.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kind = primitiveNamed(c.name);
    ASSERT_TRUE(kind);
    const MeshData m = primitiveMesh(*kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // Start inside out, so that the first vertex replaces both bounds.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      EXPECT_LE(glm::length(v.position), m.radius + 1e-4f) << "inside the bounding sphere";
      EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1);
    }
    // Checking both ends shows that the mesh is centred on the origin as well as of the right
    // size.
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(hi[axis], c.half[axis], 1e-4f);
      EXPECT_NEAR(lo[axis], -c.half[axis], 1e-4f);
    }
    // Counter-clockwise seen from outside: each triangle's face normal agrees with its vertices'.
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      // An assert, because the next line indexes the vertices with these values.
      ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
      const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &d = m.vertices[m.indices[i + 2]];
      // The cross product points towards the side from which a, b, d run counter-clockwise, and
      // its length is twice the triangle's area.
      const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      // With next to no area the cross product has no usable direction, and the strict comparison
      // below would fail on it.
      if (glm::length(face) < 1e-7f) continue;  // the poles' slivers
      EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
    }
  }
  EXPECT_FALSE(primitiveNamed("cube"));
  EXPECT_FALSE(primitiveNamed("Box")) << "names are matched exactly, as scene data writes them";
}

// Half the segment, 0.5, plus the cap's radius, 0.5, gives the bounding radius of 1. A cap vertex
// at y = 0.9 is measured from the segment's end at 0.5, a side vertex from the axis at its own
// height.
TEST(RenderPrimitives, TheCapsuleIsACylinderBetweenTwoHalfSpheres) {
  const MeshData m = primitiveMesh(Primitive::Capsule);
  EXPECT_FLOAT_EQ(m.radius, 1.0f);
  for (const MeshVertex& v : m.vertices) {
    // Every point lies 0.5 from the axis segment y = -0.5 .. 0.5, and its normal points away.
    const glm::vec3 axis(0, std::clamp(v.position.y, -0.5f, 0.5f), 0);
    EXPECT_NEAR(glm::length(v.position - axis), 0.5f, 1e-4f);
    EXPECT_NEAR(glm::dot(v.normal, glm::normalize(v.position - axis)), 1.0f, 1e-3f);
  }
}

// ---- the static merge --------------------------------------------------------------------

glm::mat4 at(glm::vec3 p, glm::vec3 scale = glm::vec3(1)) { return glm::scale(glm::translate(glm::mat4(1), p), scale); }

// Four items give three chunks: items 0 and 3 share a key and a 64-unit cell, item 1 has the same
// key but lies at x = 200 in another cell, and item 2 has its own key.
TEST(StaticBatches, MergePerMaterialAndCellInWorldSpace) {
  const uint64_t a = 9, b = 4;  // the first key seen comes first, whatever its value
  const BatchItem items[] = {{Primitive::Box, at({1, 0, 1}, {2, 4, 2}), a},
                             {Primitive::Box, at({200, 0, 5}), a},
                             {Primitive::Sphere, at({3, 1, 3}), b},
                             {Primitive::Box, at({10, 2, 10}), a}};
  const auto chunks = buildStaticBatches(items, 64);
  ASSERT_EQ(chunks.size(), 3u);
  // The first key's cells in order, then the second key.
  EXPECT_EQ(chunks[0].key, a);
  // Members are indices into the items passed in, kept in their input order, so a caller can trace
  // a chunk back to what it was made from.
  EXPECT_EQ(chunks[0].members, (std::vector<int>{0, 3}));
  EXPECT_EQ(chunks[1].members, (std::vector<int>{1}));
  EXPECT_EQ(chunks[2].key, b);
  EXPECT_EQ(chunks[2].members, (std::vector<int>{2}));

  // The unmerged box is the reference: item 0 is the chunk's first member, so its vertices open
  // the chunk in the same order as here.
  const MeshData box = primitiveMesh(Primitive::Box);
  ASSERT_EQ(chunks[0].vertices.size(), 2 * box.vertices.size());
  EXPECT_EQ(chunks[0].indices.size(), 2 * box.indices.size());
  // Each member's indices count from its own first vertex in the chunk. Without the shift, the
  // second box would draw the first one's triangles again.
  EXPECT_EQ(chunks[0].indices[box.indices.size()], box.indices[0] + box.vertices.size()) << "the second member's indices follow";
  for (size_t i = 0; i < box.vertices.size(); ++i) {
    const glm::vec3 want = glm::vec3(items[0].model * glm::vec4(box.vertices[i].position, 1));
    EXPECT_LT(glm::length(chunks[0].vertices[i].position - want), 1e-5f);
    // Item 0 is scaled by 2, 4, 2, which would leave its normals 2 or 4 long if they were not
    // normalised. The box's normals lie along the axes, so their direction stays the same.
    EXPECT_LT(glm::length(chunks[0].vertices[i].normal - box.vertices[i].normal), 1e-5f) << "unit normals after scaling";
  }
  // Each chunk's sphere holds its vertices and is not much larger than they are.
  for (const BatchChunk& c : chunks) {
    float far = 0;
    for (const MeshVertex& v : c.vertices) far = std::max(far, glm::length(v.position - c.center));
    // Equality, not just an upper bound: the farthest vertex lies on the sphere, so culling by it
    // wastes as little as this centre allows.
    EXPECT_FLOAT_EQ(c.radius, far);
  }
  EXPECT_NEAR(chunks[1].center.x, 200, 1e-4f);
  // This chunk holds one unit box, whose corner is sqrt(3 * 0.5 * 0.5), about 0.87, from its
  // centre.
  EXPECT_NEAR(chunks[1].radius, std::sqrt(0.75f), 1e-4f);
}

TEST(StaticBatches, MirroredItemsStillWindCounterClockwiseFromOutside) {
  // A scale whose factors multiply to a negative number mirrors the mesh and turns its winding
  // round: -1 for the second, 2 * -3 * 1 = -6 for the third. The merge has to undo that, as its
  // vertices are already in world space.
  for (const glm::vec3 scale : {glm::vec3(1, 1, 1), glm::vec3(-1, 1, 1), glm::vec3(2, -3, 1)}) {
    SCOPED_TRACE(scale.y);
    const BatchItem items[] = {{Primitive::Box, at({5, 0, 5}, scale), 1}};
    const BatchChunk c = buildStaticBatches(items)[0];
    for (size_t i = 0; i < c.indices.size(); i += 3) {
      const MeshVertex &a = c.vertices[c.indices[i]], &b = c.vertices[c.indices[i + 1]], &d = c.vertices[c.indices[i + 2]];
      const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      // One vertex's normal is enough here, as a box's faces are flat.
      EXPECT_GT(glm::dot(face, a.normal), 0.0f) << "triangle " << i / 3;
      // The check above only compares winding with normals, and would pass if both pointed
      // inwards. Measuring from the box's centre at (5, 0, 5) rules that out.
      EXPECT_GT(glm::dot(a.normal, a.position - glm::vec3(5, 0, 5)), 0.0f) << "normals still point out";
    }
  }
}

TEST(StaticBatches, AFullChunkSplitsAndKeepsEveryMember) {
  std::vector<BatchItem> items;
  // A grid of 50 by 60 boxes, which lies well inside one 1000-unit cell. Key and cell are the same
  // for all, so only the vertex limit can split them.
  for (int i = 0; i < 3000; ++i) items.push_back({Primitive::Box, at({float(i % 50), 0, float(i / 50)}), 1});
  const auto chunks = buildStaticBatches(items, 1000);
  ASSERT_EQ(chunks.size(), 2u);
  size_t members = 0;
  for (const BatchChunk& c : chunks) {
    EXPECT_LE(c.vertices.size(), kMaxChunkVertices);
    members += c.members.size();
  }
  EXPECT_EQ(members, items.size());
}

// ---- what the world list draws ------------------------------------------------------------

struct Scenery : ::testing::Test {
  // Declared before the list, so the engine outlives it: members are destroyed in reverse order.
  coretest::CoreEngine e;
  WorldList list;
  int texturesAsked = 0;

  // Makes a node with one renderer and hands it to the list. The position is in world space even
  // below a parent: the body at (0, 10, 3) under a bus at (0, 10, 0) is 3 ahead of it. An empty
  // material name leaves the renderer without a shared material.
  platform::MeshRenderer* renderer(const char* name, const char* mesh, glm::vec3 p, const char* material = "bus_body",
                                   platform::Node* parent = nullptr) {
    auto* node = platform::Node::create(name, parent);
    node->setPosition(p);
    auto* r = node->addComponent<platform::MeshRenderer>();
    r->mesh = mesh;
    r->materialName = material;
    list.track(r);
    return r;
  }
  // Each round is one gather, and the list counts gathers to tell what has settled. The callback
  // stands for the texture upload: any textured material gets 7, an untextured one 0, so a draw
  // shows which kind it came from.
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      list.gather({}, 0, [this](const platform::Material& m) -> uint32_t {
        ++texturesAsked;
        return m.mainTexture ? 7 : 0;
      });
  }
};

TEST_F(Scenery, StillPrimitivesMergeAndWhatMovesOrGoesLeavesTheMerge) {
  auto* a = renderer("A", "box", {0, 0, 0});
  auto* b = renderer("B", "box", {2, 0, 0});
  // C and D have their own materials, alike: they share a chunk; E's looks different.
  renderer("C", "capsule", {4, 0, 0}, "")->material().color = {0, 1, 0, 1};
  auto* d = renderer("D", "box", {6, 0, 0}, "");
  d->material().color = {0, 1, 0, 1};
  renderer("E", "box", {8, 0, 0}, "")->material().color = {1, 1, 0, 1};
  std::vector<BatchChunk> chunks;

  frames(1);
  EXPECT_EQ(list.draws().meshes.size(), 5u) << "drawn one by one while they settle";
  EXPECT_FALSE(list.takeChunks(chunks));
  frames(kSettleFrames);
  EXPECT_EQ(list.staticCount(), 5);
  ASSERT_TRUE(list.takeChunks(chunks));
  // The plain colours share one chunk, each vertex naming its palette entry: C and D's look is
  // one entry, E's another.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].members.size(), 2u) << "A and B share bus_body (textured: a chunk of its own)";
  EXPECT_EQ(chunks[1].members.size(), 3u);
  EXPECT_EQ(chunks[0].vertices.front().material, -1.0f);
  EXPECT_EQ(chunks[1].vertices.front().material, 0.0f) << "C";
  EXPECT_EQ(chunks[1].vertices.back().material, 1.0f) << "E";
  ASSERT_EQ(list.draws().palette.size(), 2u);
  EXPECT_EQ(list.draws().palette[1], glm::vec4(1, 1, 0, 1));

  // D's own material repainted: D leaves, as its palette entry keeps C's look.
  d->material().color = {0, 0, 1, 1};
  frames(1);
  ASSERT_TRUE(list.takeChunks(chunks));
  EXPECT_EQ(list.staticCount(), 4);
  ASSERT_EQ(list.draws().meshes.size(), 1u);
  EXPECT_EQ(list.draws().meshes[0].color, glm::vec4(0, 0, 1, 1));
  platform::destroy(d->node());
  e.engine.step();
  frames(1);
  EXPECT_TRUE(list.draws().meshes.empty()) << "merged: drawn in their chunks only";
  ASSERT_EQ(list.draws().chunks.size(), 2u);
  EXPECT_EQ(list.draws().chunks[0].color, glm::vec4(1, 0.5f, 0, 1));
  EXPECT_EQ(list.draws().chunks[0].texture, 7u);

  // A repainted shared material shows in its chunk at once, without a new merge.
  a->sharedMaterial().color = {0, 0, 1, 1};
  frames(1);
  EXPECT_EQ(list.draws().chunks[0].color, glm::vec4(0, 0, 1, 1));
  EXPECT_FALSE(list.takeChunks(chunks));

  // A moves: it leaves the merge for good and is drawn on its own where it is now.
  a->node()->setPosition({0, 5, 0});
  frames(1);
  ASSERT_EQ(list.draws().meshes.size(), 1u);
  EXPECT_EQ(glm::vec3(list.draws().meshes[0].model[3]), glm::vec3(0, 5, 0));
  ASSERT_TRUE(list.takeChunks(chunks));
  EXPECT_EQ(list.staticCount(), 3);
  EXPECT_EQ(chunks[0].members.size(), 1u);

  // B is disabled, then destroyed: each time the merge is made again without it.
  b->setEnabled(false);
  frames(1);
  ASSERT_TRUE(list.takeChunks(chunks));
  EXPECT_EQ(list.staticCount(), 2);
  platform::destroy(b->node());
  e.engine.step();
  frames(1);
  EXPECT_EQ(list.tracked(), 3u);
  EXPECT_EQ(list.draws().meshes.size(), 1u) << "only A, on its own";
}

// What the renderer holds, slot by slot, after each merge is handed over as the render module
// hands it; each slot's chunk is stamped with the merge that made it.
struct HeldChunks {
  std::vector<BatchChunk> slots;
  std::vector<int> madeAt;
  int merges = 0;
  bool take(WorldList& list) {
    std::vector<BatchChunk> chunks;
    std::vector<uint32_t> emptied;
    if (!list.takeChunks(chunks, &emptied)) return false;
    ++merges;
    for (uint32_t slot : emptied) put(slot, {});
    for (BatchChunk& c : chunks) put(c.slot, std::move(c));
    return true;
  }
  void put(uint32_t slot, BatchChunk c) {
    if (slot >= slots.size()) slots.resize(slot + 1), madeAt.resize(slot + 1);
    slots[slot] = std::move(c);
    madeAt[slot] = merges;
  }
  // The merged vertices' positions, in a stable order.
  std::vector<std::tuple<float, float, float>> positions() const {
    std::vector<std::tuple<float, float, float>> out;
    for (const BatchChunk& c : slots)
      for (const platform::render::MeshVertex& v : c.vertices) out.emplace_back(v.position.x, v.position.y, v.position.z);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Scenery, OnlyTheCellsWhereARendererLeftOrJoinedAreMergedAgain) {
  // Three 32 m cells along x, two boxes in each.
  std::vector<platform::MeshRenderer*> boxes;
  for (float x : {1.0f, 5.0f, 33.0f, 37.0f, 65.0f, 69.0f}) boxes.push_back(renderer("Box", "box", {x, 0, 0}, ""));
  HeldChunks held;
  frames(kSettleFrames + 1);
  ASSERT_TRUE(held.take(list));
  EXPECT_EQ(list.cellsMerged(), 3);
  ASSERT_EQ(held.slots.size(), 3u);
  struct Case {
    const char* what;
    std::function<void()> change;
    int cellsMerged;  // by the change, once it has settled
    std::vector<int> keptSlots;  // slots whose chunks were not made again
  };
  const std::vector<Case> cases = {
      {"a box moves within the middle cell", [&] { boxes[2]->node()->setPosition({34, 0, 0}); }, 1, {0, 2}},
      {"a box appears in the last cell", [&] { boxes.push_back(renderer("New", "box", {70, 0, 4}, "")); }, 1, {0, 1}},
      {"the first cell's boxes go: its slot is emptied",
       [&] {
         platform::destroy(boxes[0]->node());
         boxes[1]->setEnabled(false);
         e.engine.step();
       },
       1, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = list.cellsMerged();
    const int merge = held.merges + 1;  // the merge this change makes
    c.change();
    frames(kSettleFrames + 1);
    ASSERT_TRUE(held.take(list));
    EXPECT_FALSE(held.take(list)) << "nothing more once settled";
    EXPECT_EQ(list.cellsMerged() - before, c.cellsMerged);
    for (int slot : c.keptSlots) EXPECT_LT(held.madeAt[static_cast<size_t>(slot)], merge) << "slot " << slot;
  }
  // Left: the middle cell's unmoved box, the last cell's three; the moved box is drawn on its own.
  EXPECT_TRUE(held.slots[0].vertices.empty());
  EXPECT_EQ(list.chunkCount(), 2u);
  // What the renderer holds is what one merge of the still boxes makes from scratch.
  std::vector<BatchItem> items;
  for (auto* r : {boxes[3], boxes[4], boxes[5], boxes[6]}) items.push_back({Primitive::Box, r->node()->localToWorld(), 0, 0});
  HeldChunks fresh;
  for (BatchChunk& c : buildStaticBatches(items, kCellSize)) fresh.slots.push_back(std::move(c));
  EXPECT_EQ(held.positions(), fresh.positions());
  EXPECT_EQ(list.staticCount(), 4);
  ASSERT_EQ(list.draws().meshes.size(), 1u);
  EXPECT_EQ(glm::vec3(list.draws().meshes[0].model[3]), glm::vec3(34, 0, 0));
}

// The renderer sits on a child without a body of its own, so this also covers poses handed down
// from the body's node.
TEST_F(Scenery, BodiesAndTheirChildrenAreNeverMergedAndDrawAtTheInterpolatedPose) {
  auto* bus = platform::Node::create("Bus");
  bus->setPosition({0, 10, 0});
  bus->addComponent<platform::Rigidbody>();
  renderer("Body", "box", {0, 10, 3}, "bus_body", bus);  // 3 m ahead of the body's origin
  auto* physics = e.engine.module<platform::PhysicsModule>();
  ASSERT_TRUE(physics);
  e.engine.stepFrames(10);  // falling
  // One step by hand, so the two poses drawn between are known.
  const glm::vec3 before = bus->position();
  // Steps physics directly and not through the engine, so that exactly one step lies between the
  // two positions read around it.
  physics->fixedStep(0.02);
  const glm::vec3 after = bus->position();
  // The body must have moved for the test to mean anything. With a drop of at least 1e-3, a
  // quarter of it is 2.5e-4, still above the 1e-4 tolerance below.
  ASSERT_LT(after.y, before.y - 1e-3f);
  for (const double alpha : {0.0, 0.25, 1.0}) {
    SCOPED_TRACE(alpha);
    // Has to come before the gather, which reads the pose set here: alpha 0 gives the position
    // before the step, 1 the one after it, 0.25 a quarter of the way.
    physics->render(alpha);
    frames(1);
    ASSERT_EQ(list.draws().meshes.size(), 1u);
    const glm::vec3 drawn(list.draws().meshes[0].model[3]);
    // The offset can simply be added because the bus falls without turning.
    const glm::vec3 want = glm::mix(before, after, float(alpha)) + glm::vec3(0, 0, 3);
    EXPECT_LT(glm::length(drawn - want), 1e-4f) << drawn.y << " vs " << want.y;
  }
  // As many gathers as merged the still primitives in the test above, and with no physics step
  // among them the body stands still too. It stays out because it is a body, not because it moves.
  frames(kSettleFrames + 1);
  EXPECT_EQ(list.staticCount(), 0);
}

// ---- the shadow map's place and casters -------------------------------------------------

// A camera at `eye` looking along `forward`, 60 degrees high, 16:9.
CameraView cameraAt(glm::vec3 eye, glm::vec3 forward) {
  return {glm::lookAt(eye, eye + forward, glm::vec3(0, 1, 0)), glm::perspective(glm::radians(60.0f), 16.0f / 9, 0.3f, 1000.0f),
          eye};
}

TEST(ShadowFit, TheMapIsKeptWhileTheViewStaysInsideAndRefitsOnTheTexelGrid) {
  const glm::vec3 sun(-0.35f, -0.85f, -0.4f);
  const Sphere view = viewSphere(cameraAt({0, 2, 0}, {0, 0, 1}), 50);
  EXPECT_GT(view.center.z, 10.0f) << "the view's sphere lies ahead of the eye";
  EXPECT_EQ(view.radius, std::ceil(view.radius));
  const ShadowFit first = fitShadow({}, view, sun, 1024);
  ASSERT_TRUE(first.valid);
  EXPECT_GE(first.covered.radius, view.radius * kShadowMargin - 1);

  // Small moves keep the very same map: nothing swims.
  for (float dz : {0.3f, 2.0f, 5.0f}) {
    const ShadowFit kept = fitShadow(first, viewSphere(cameraAt({0, 2, dz}, {0, 0, 1}), 50), sun, 1024);
    EXPECT_EQ(kept.light, first.light) << dz;
  }
  // Far enough, or turned round, or another sun or size: fitted again.
  const ShadowFit moved = fitShadow(first, viewSphere(cameraAt({0, 2, 40}, {0, 0, 1}), 50), sun, 1024);
  EXPECT_NE(moved.light, first.light);
  EXPECT_NE(fitShadow(first, viewSphere(cameraAt({0, 2, 0}, {0, 0, -1}), 50), sun, 1024).light, first.light);
  EXPECT_NE(fitShadow(first, view, {0, -1, 0}, 1024).light, first.light);
  EXPECT_EQ(fitShadow(first, view, sun, 2048).size, 2048);
  // The new map's texels lie on the old one's grid: a point keeps its place within its texel.
  const glm::vec3 p(3.3f, 0, 21.7f);
  const auto texel = [](const ShadowFit& f, glm::vec3 at) { return glm::vec2(f.light * glm::vec4(at, 1)) * 0.5f * float(f.size); };
  const glm::vec2 shift = texel(moved, p) - texel(first, p);
  EXPECT_NEAR(shift.x, std::round(shift.x), 1e-2f);
  EXPECT_NEAR(shift.y, std::round(shift.y), 1e-2f);
  // Casters: the map's box reaches towards the sun, so a tall building's top is inside it.
  const glm::vec4 top = first.light * glm::vec4(view.center - glm::normalize(sun) * 100.0f, 1);
  EXPECT_GT(top.z, -1.0f);
}

TEST(ShadowFit, AMoverCastsWhenItsShadowCanFallIntoTheView) {
  const CameraView eye = cameraAt({0, 2, 0}, {0, 0, 1});
  Frustum view = Frustum::fromViewProjection(eye.projection * eye.view);
  view.planes[5].w = std::min(view.planes[5].w, 50 - glm::dot(glm::vec3(view.planes[5]), eye.eye));
  struct Case {
    const char* what;
    glm::vec3 sun, at;
    bool casts;
  };
  const Case cases[] = {
      {"in view", {0, -1, 0}, {0, 1, 10}, true},
      {"behind the eye, sun from behind: its shadow falls ahead", {0, -0.5f, 1}, {0, 3, -8}, true},
      {"behind the eye, sun from ahead", {0, -0.5f, -1}, {0, 3, -8}, false},
      {"far to the side, sun overhead", {0, -1, 0}, {200, 1, 10}, false},
      {"past the shadow distance", {0, -1, 0}, {0, 1, 80}, false},
      {"above the view, sun overhead: its shadow drops in", {0, -1, 0}, {0, 60, 20}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(castsIntoView(view, glm::normalize(c.sun), c.at, 1.0f), c.casts) << c.what;
}

TEST(ShadowFit, AFootprintIsTheTexelsACasterCanWrite) {
  const ShadowFit fit = fitShadow({}, {{0, 0, 0}, 50}, {0, -1, 0}, 1000);
  const float texelsPerMetre = 1000 / (2 * fit.covered.radius);
  const glm::ivec4 r = footprint(fit, fit.covered.center, 2.0f);
  EXPECT_NEAR(r.z - r.x, 4 * texelsPerMetre + 3, 2);
  EXPECT_NEAR((r.x + r.z) / 2, 500, 2);
  EXPECT_EQ(footprint(fit, fit.covered.center + glm::vec3(500, 0, 0), 2.0f), glm::ivec4(0)) << "beside the map";
  const glm::ivec4 edge = footprint(fit, fit.covered.center + glm::vec3(fit.covered.radius, 0, 0), 2.0f);
  EXPECT_TRUE(edge.x >= 0 && edge.z <= 1000 && edge.y >= 0 && edge.w <= 1000 && edge.x < edge.z) << "clamped to the map";
}

// ---- graphics presets ---------------------------------------------------------------------

TEST(GraphicsPresets, TheFirstRunPicksFromItsMeasuredFramesAndMenusRestartTheCount) {
  EXPECT_EQ(pickPreset(12), GraphicsPreset::High);
  EXPECT_EQ(pickPreset(20), GraphicsPreset::Medium);
  EXPECT_EQ(pickPreset(40), GraphicsPreset::Low);

  PresetPicker picker;
  double t = 0;
  // Menu frames (no 3D world) are not measured, however fast.
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(picker.frame(t += 0.001, false));
  // World frames 20 ms apart, with one long stall: the median ignores it; picked once.
  std::optional<GraphicsPreset> picked;
  for (int i = 0; i <= kPickFrames && !picked; ++i) picked = picker.frame(t += (i == 10 ? 0.5 : 0.020), true);
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, GraphicsPreset::Medium);
  EXPECT_NEAR(picker.medianMs(), 20, 0.5);
  EXPECT_FALSE(picker.frame(t += 0.02, true)) << "only once";
  // Each preset costs less than the one above it.
  const GraphicsSettings low = settingsOf(GraphicsPreset::Low), medium = settingsOf(GraphicsPreset::Medium),
                         high = settingsOf(GraphicsPreset::High);
  EXPECT_TRUE(high.shadows && high.frame.softShadows && high.frame.antiAlias);
  EXPECT_FALSE(low.shadows);
  EXPECT_LE(low.fogEnd, medium.fogEnd);
  EXPECT_LE(medium.fogEnd, high.fogEnd);
}

// ---- models ---------------------------------------------------------------------------------

TEST(RenderModels, TheBusHasItsPaintedBodyAndAnUnpaintedModelWithTheSign) {
  std::string error;
  auto bus = loadModel(sourceModel("bus.glb"), &error);
  ASSERT_TRUE(bus) << error;
  ASSERT_EQ(bus->parts.size(), 2u);
  EXPECT_EQ(bus->parts[0].color, glm::vec4(1, 1, 1, 1)) << "white, so the renderer's material gives the livery";
  EXPECT_LT(bus->parts[1].color.r, 0.8f) << "grey: the livery's darker band";
  EXPECT_EQ(bus->parts[0].skin, -1);
  EXPECT_FALSE(bus->animated());
  // Its sphere holds the 2.5 x 2.6 x 12 m body.
  EXPECT_GT(bus->radius, 6.0f);
  EXPECT_LT(bus->radius, 6.5f);
  // The rest keeps its own colours; the destination sign is the one picture, 64 x 8.
  auto rest = loadModel(sourceModel("bus_interior.glb"), &error);
  ASSERT_TRUE(rest) << error;
  int pictures = 0;
  for (const ModelPart& p : rest->parts)
    if (p.image >= 0) {
      ++pictures;
      EXPECT_EQ(rest->images[static_cast<size_t>(p.image)].width, 64);
      EXPECT_EQ(rest->images[static_cast<size_t>(p.image)].rgba.size(), 64u * 8 * 4);
    }
  EXPECT_EQ(pictures, 1);
}

TEST(RenderModels, ThePersonWalksOnItsSkeleton) {
  std::string error;
  auto person = loadModel(sourceModel("person.glb"), &error);
  ASSERT_TRUE(person) << error;
  ASSERT_EQ(person->skins.size(), 1u);
  ASSERT_EQ(person->skins[0].joints.size(), 11u) << "hips, spine, head, legs, arms, knees, elbows";
  for (const ModelPart& p : person->parts) EXPECT_EQ(p.skin, 0);
  ASSERT_TRUE(person->animated());
  EXPECT_FLOAT_EQ(person->animations[0].length, 1.0f);

  std::vector<glm::mat4> globals(person->nodes.size());
  std::array<glm::mat4, kMaxJoints> joints;
  // The feet follow the knees (joints 7 and 8), the hands the elbows (9 and 10).
  const auto at = [&](double t, int joint, glm::vec3 p) {
    poseModel(*person, t, globals);
    jointMatrices(*person, 0, globals, joints);
    return glm::vec3(joints[static_cast<size_t>(joint)] * glm::vec4(p, 1));
  };
  const glm::vec3 leftFoot(-0.1f, 0.02f, 0), rightFoot(0.1f, 0.02f, 0), leftHand(-0.25f, 0.86f, 0);
  // At the start the left leg is forward and the right back, the left arm back: a stride.
  EXPECT_GT(at(0, 7, leftFoot).z, 0.2f);
  EXPECT_LT(at(0, 8, rightFoot).z, -0.2f);
  EXPECT_LT(at(0, 9, leftHand).z, -0.1f);
  // Half a step on they have changed over; the feet stay near the ground throughout.
  EXPECT_LT(at(0.5, 7, leftFoot).z, -0.2f);
  EXPECT_GT(at(0.5, 8, rightFoot).z, 0.2f);
  for (double t = 0; t < 1; t += 0.125) EXPECT_LT(at(t, 7, leftFoot).y, 0.3f) << t;
  // The swinging leg bends at the knee: its foot lifts higher than a straight leg's would.
  EXPECT_GT(at(0.75, 7, leftFoot).y, at(0.25, 7, leftFoot).y + 0.05f);
  // The walk loops.
  EXPECT_LT(glm::length(at(1.25, 7, leftFoot) - at(0.25, 7, leftFoot)), 1e-4f);
}

TEST(RenderModels, TheCommittedModelsWindCounterClockwiseFromOutside) {
  // Back faces are culled, so a triangle wound the wrong way would be a hole.
  for (const char* name : {"bus.glb", "bus_interior.glb", "bus_door.glb", "bus_wheel.glb", "person.glb",
                           "person_red_sit.glb", "car.glb", "car_trim.glb"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto model = loadModel(sourceModel(name), &error);
    ASSERT_TRUE(model) << error;
    for (const ModelPart& part : model->parts)
      for (size_t i = 0; i < part.indices.size(); i += 3) {
        const ModelVertex &a = part.vertices[part.indices[i]], &b = part.vertices[part.indices[i + 1]],
                          &d = part.vertices[part.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
        ASSERT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
      }
  }
}

TEST(RenderModels, BadFilesAreOneErrorEach) {
  bdtest::TempDir dir;
  // A triangle of three vertices in a 36-byte buffer; each case breaks one thing.
  const std::string buffer = "data:application/octet-stream;base64,"
                             "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
  // Builds the smallest model with one mesh, where a case can change the buffer's address, the
  // accessor's vertex count, and what follows the attributes. That last text goes inside the
  // primitive's object, so it has to begin with a comma.
  const auto gltf = [&](const std::string& uri, int count, const std::string& extra) {
    return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": ")" + uri +
           R"(", "byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
           std::to_string(count) + R"(, "type": "VEC3"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0})" + extra + R"(}]}], "nodes": [{"mesh": 0}]})";
  };
  // Three vertices of 12 bytes fill the 36-byte buffer exactly; a count of 4 would need 48. The
  // "index" case uses the positions' accessor for indices, which cannot hold three-part vectors.
  const struct {
    const char* name;
    std::string text;
    const char* error;  // found in the message; empty: loads
  } cases[] = {
      {"good", gltf(buffer, 3, ""), ""},
      {"text", "hello", "not a glTF 2.0 model"},
      {"long", gltf(buffer, 4, ""), "accessor 0 runs past its buffer"},
      {"outside", gltf("../secret.bin", 3, ""), "outside the model's folder"},
      {"index", gltf(buffer, 3, R"(, "indices": 0)"), "accessor 0 has an unexpected type"},
  };
  // The file exists and has the right length, so the "outside" case can only fail because of where
  // it lies. The models go one folder deeper, which makes "../secret.bin" point at it.
  bdtest::writeFile(dir / "secret.bin", std::string(36, '\0'));
  fs::create_directories(dir / "models");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "models" / (std::string(c.name) + ".gltf");
    bdtest::writeFile(file, c.text);
    std::string error;
    auto model = loadModel(file, &error);
    if (!*c.error) {
      ASSERT_TRUE(model) << error;
      EXPECT_EQ(model->parts[0].vertices.size(), 3u);
      // Without an index accessor the loader numbers the vertices in order, so callers can rely on
      // indices being there.
      EXPECT_EQ(model->parts[0].indices, (std::vector<uint32_t>{0, 1, 2}));
      continue;
    }
    EXPECT_FALSE(model);
    // rfind() from position 0 tests for a prefix: the message must start with the file's name. The
    // reason only has to occur somewhere after it.
    EXPECT_EQ(error.rfind(std::string(c.name) + ".gltf: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(RenderModels, ABadMeshNameFailsTheSceneLoadNamingTheNode) {
  coretest::CoreEngine e;
  // A name is tried as a primitive or, after "models/", as a model. What follows the prefix is
  // checked as a name first, and only a well-formed one is looked for on disk, which is why
  // "nothing" gets a different error from "../scenes/x".
  const struct {
    const char* mesh;
    const char* error;  // empty: the scene loads
  } cases[] = {
      {"capsule", ""},
      {"cube", "\"cube\" is neither a primitive (box, plane, cylinder, sphere, capsule) nor a model \"models/<name>\""},
      {"models/../scenes/x", "model name \"../scenes/x\" must be a relative name below assets/models"},
      {"models/", "model name \"\" must be a relative name below assets/models"},
      {"models/nothing", "models/nothing.glb (or .gltf): not found in the assets folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    const std::string text =
        std::string(R"({"nodes": [{"name": "Stop", "components": [{"type": "MeshRenderer", "mesh": ")") + c.mesh + "\"}]}]}";
    std::string error;
    // Each case's text parses, whatever its mesh name; the name is resolved in build(), which can
    // then put the node's path in the message.
    auto parsed = platform::scene_data::parse(text, "Bad.scene.json", &error);
    ASSERT_TRUE(parsed) << error;
    // A new scene for each case, so nothing left by a failed build reaches the next one.
    platform::Scene scene("Bad");
    const bool built = platform::scene_data::build(*parsed, scene, &error);
    if (!*c.error) {
      EXPECT_TRUE(built) << error;
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_EQ(error, std::string("Bad.scene.json: node \"/Stop\": MeshRenderer.mesh: ") + c.error);
  }
}

}  // namespace
