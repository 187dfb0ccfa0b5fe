// The developer tools' data: panels by title (a second one of a title replaces the first), and the
// snapshot's frame time, scene tree and panels as the window's developer tools read them.
#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/devtools/devtools.h"
#include "platform/ui/ui.h"
#include "tests/platform/core_fixtures.h"

namespace {

// Each test builds its own CoreEngine before it touches the developer tools, then reads them back
// as ordered JSON. The first registers callbacks under a title and compares what they hand to the
// visitor with the expected object. The second builds a two-node tree, runs frames and walks the
// snapshot from scene to node to component fields.
TEST(DevTools, PanelsAreKeptByTitleAndReadAsTheirFields) {
  coretest::CoreEngine core;
  int32_t shown = 1;
  platform::devtools::addPanel("Weather", [&shown](platform::FieldVisitor& v) { v("rain", shown); });
  platform::devtools::addPanel("Weather", [](platform::FieldVisitor& v) {
    std::string sky = "clear";
    v("sky", sky);
  });
  EXPECT_EQ(platform::devtools::panel("Weather"), (nlohmann::ordered_json{{"sky", "clear"}}))
      << "a second panel of a title replaces the first";
  EXPECT_EQ(platform::devtools::panels().size(), 1u);
  platform::devtools::removePanel("Weather");
  // Reading a title that has no panel gives JSON null.
  EXPECT_TRUE(platform::devtools::panel("Weather").is_null());
}

TEST(DevTools, TheSnapshotShowsTheFrameSplitAndTheTreeWithInspectedFields) {
  coretest::CoreEngine core;
  platform::Node* root = platform::Node::create("Root");
  platform::Node* child = platform::Node::create("Label", root);
  child->addComponent<platform::Text>()->text = "hello";
  // An inactive node must still be listed, and its component keeps its own enabled flag, which
  // stays true below.
  child->setActive(false);
  core.engine.stepFrames(3);
  const auto s = platform::devtools::snapshot();
  for (const char* key : {"fps", "frameMs", "updateMs", "physicsMs", "renderMs"})
    EXPECT_TRUE(s["frame"].contains(key)) << key;
  EXPECT_GT(s["frame"]["fps"].get<double>(), 0.0);
  const auto& scenes = s["scenes"];
  // Points into `s`, which outlives it; null after the search means no scene has a top-level node
  // named Root.
  const nlohmann::ordered_json* found = nullptr;
  for (const auto& scene : scenes)
    for (const auto& n : scene["nodes"])
      if (n["name"] == "Root") found = &n;
  ASSERT_NE(found, nullptr) << s.dump(2);
  const auto& label = (*found)["children"][0];
  EXPECT_EQ(label["path"], "/Root/Label");
  EXPECT_EQ(label["active"], false);
  EXPECT_EQ(label["components"]["Text"]["text"], "hello");
  EXPECT_EQ(label["components"]["Text"]["enabled"], true);
}

}  // namespace
