// Keyboard and gamepad focus: moves by position on a grid of buttons, a panel that takes the
// focus and gives it back, press and back through the keys of the controls table (consumed for
// the frame), and no focus while only pointer-only (HUD) buttons show. The ad's Close button is
// in test_ads_sandbox.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "tests/platform/core_fixtures.h"

namespace {

using platform::Button;
using platform::Node;

// Base of the focus tests. gtest builds a fresh fixture for each test, so the engine, the canvas
// and the click list start empty. A test lays out buttons, runs a step so that the focus takes
// them in, then reads focused() and clicks_.
class FocusTest : public ::testing::Test {
 public:
  platform::UiModule& ui() { return *core_.engine.module<platform::UiModule>(); }
  platform::InputModule& input() { return *core_.engine.module<platform::InputModule>(); }
  platform::FocusNavigator& focus() { return ui().focus(); }

  // Made on the first call and shared afterwards. Its children are anchored to its middle, so a
  // button's position is an offset from the centre of a 1920 x 1080 area.
  Node* canvas() {
    if (!canvas_) {
      canvas_ = Node::create("Canvas");
      platform::addRectTransform(canvas_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    }
    return canvas_;
  }
  // A button as the scenes make them (an Image, a label); its clicks are counted by name.
  Button* button(Node* parent, const std::string& name, glm::vec2 position, glm::vec2 size = {200, 100}) {
    Node* n = Node::create(name, parent);
    platform::addRectTransform(n, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    n->addComponent<platform::Image>();
    auto* b = n->addComponent<Button>();
    // The name is captured by value because the listener runs long after the caller's string may
    // be gone.
    b->addListener([this, name] { clicks_.push_back(name); });
    Node* label = Node::create("Label", n);
    // Anchors from 0 to 1 with no extra size stretch the label over the whole button.
    platform::addRectTransform(label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label->addComponent<platform::Text>()->text = name;
    return b;
  }
  // A 3 x 3 grid "r0c0" .. "r2c2", row 0 on top, 300 apart.
  void grid(Node* parent) {
    // Y grows upwards: r0c0 lands at (-300, 300) and r2c1 at (0, -300). The buttons are made row
    // by row, which is also the draw order that Tab follows.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        button(parent, "r" + std::to_string(r) + "c" + std::to_string(c), {-300.0f + 300.0f * c, 300.0f - 300.0f * r});
  }
  std::string focused() {
    const Button* b = focus().focused();
    return b ? b->node()->name() : "(none)";
  }
  // A key pressed between frames, then the frame that sees it; released after.
  void tap(const char* key) {
    // The release comes after the step and no further step follows, so a test can still ask
    // keyDown() about this frame's press once tap() returns. It also makes a second tap of the
    // same key a new press.
    input().setKey(key, true);
    core_.engine.step();
    input().setKey(key, false);
  }
  void step() { core_.engine.step(); }

  coretest::CoreEngine core_;
  Node* canvas_ = nullptr;
  std::vector<std::string> clicks_;
};

// One walk over the grid: the start button, the keys tapped in order and the button that must end
// up focused. The name becomes part of the test's name, so it has to be unique and alphanumeric.
struct MoveCase {
  const char* name;
  const char* from;
  std::vector<const char*> keys;
  const char* expected;
};

class FocusMoves : public FocusTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FocusMoves, GoToTheNearestButtonInTheDirection) {
  grid(canvas());
  step();
  // The lookup result is dereferenced at once, so `from` must name a button of the grid.
  ASSERT_TRUE(focus().focus(platform::SceneManager::findNode(std::string("/Canvas/") + GetParam().from)->getComponent<Button>()));
  for (const char* key : GetParam().keys) tap(key);
  EXPECT_EQ(focused(), GetParam().expected);
}

// AroundTheGrid goes r0c0, r0c2, r2c2, r2c0 and ends on r1c0. The Tab case steps from r2c1 to
// r2c2, the last drawn, and then wraps to r0c0.
INSTANTIATE_TEST_SUITE_P(
    Grid, FocusMoves,
    ::testing::Values(MoveCase{"RightStaysInTheRow", "r1c0", {"right"}, "r1c1"},
                      MoveCase{"DownStaysInTheColumn", "r0c2", {"down", "down"}, "r2c2"},
                      MoveCase{"UpAndLeft", "r2c2", {"up", "left"}, "r1c1"},
                      MoveCase{"NothingAheadStays", "r0c0", {"up", "left"}, "r0c0"},
                      MoveCase{"AroundTheGrid", "r0c0", {"right", "right", "down", "down", "left", "left", "up"}, "r1c0"},
                      MoveCase{"TabIsDrawOrderAndWraps", "r2c1", {"tab", "tab"}, "r0c0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusTest, TheStickAndTheDpadMoveThroughTheSteeringAxesAndRepeatWhileHeld) {
  grid(canvas());
  step();
  ASSERT_EQ(focused(), "r0c0") << "with no button marked focusFirst the first in draw order";
  using S = platform::InputModule::Source;
  input().setDeviceAxis(S::Gamepad, "Horizontal", 0.3f);
  step();
  EXPECT_EQ(focused(), "r0c0") << "a stick short of half-way does not move";
  input().setDeviceAxis(S::Gamepad, "Horizontal", 0.9f);
  step();
  EXPECT_EQ(focused(), "r0c1");
  step();
  EXPECT_EQ(focused(), "r0c1") << "held, it waits before repeating";
  core_.engine.stepSeconds(0.45);
  EXPECT_EQ(focused(), "r0c2");
  // The horizontal axis is centred first so that only the downward push is left; -1 on the
  // vertical axis means one row down.
  input().setDeviceAxis(S::Gamepad, "Horizontal", 0);
  input().setDeviceAxis(S::Gamepad, "Vertical", -1);
  step();
  EXPECT_EQ(focused(), "r1c2");
}

TEST_F(FocusTest, APanelTakesTheFocusAndClosingItGivesItBack) {
  grid(canvas());
  step();
  // Not the default r0c0, so the last check can tell a restored focus from a fresh pick.
  focus().focus(platform::SceneManager::findNode("/Canvas/r1c1")->getComponent<Button>());
  // A dialog over the grid: a full-screen dimmer stops presses to what is below.
  Node* panel = Node::create("Panel", canvas());
  platform::addRectTransform(panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel->addComponent<platform::Image>();
  button(panel, "Yes", {-150, 0});
  Button* no = button(panel, "No", {150, 0});
  // "No" is made second, so it gets the focus through this flag and not through draw order.
  no->focusFirst = true;
  no->back = true;
  step();
  EXPECT_EQ(focused(), "No");
  EXPECT_EQ(focus().candidates().size(), 2u) << "the grid under the dimmer can't be reached";
  tap("left");
  EXPECT_EQ(focused(), "Yes");
  tap("up");
  EXPECT_EQ(focused(), "Yes") << "nothing of the panel is above; the covered grid is not there";

  // The focus is on "Yes" here, yet Esc clicks "No": it presses the back button, not the focused
  // one. The listener only records the click, so the test hides the panel itself.
  tap("escape");
  EXPECT_EQ(clicks_, std::vector<std::string>{"No"});
  panel->setActive(false);
  step();
  EXPECT_EQ(focused(), "r1c1") << "the button that had the focus before the panel gets it back";
}

TEST_F(FocusTest, ReturnSpaceAndEscPressTheButtonsAndAreConsumed) {
  Button* ok = button(canvas(), "OK", {0, 0});
  Button* close = button(canvas(), "Close", {0, -300});
  close->back = true;
  step();
  ASSERT_EQ(focus().focused(), ok);
  struct Case {
    const char* key;
    const char* clicked;
  };
  // Return and Space press the focused button, while Esc reaches "Close" without the focus having
  // been moved there.
  for (const Case& c : {Case{"return", "OK"}, Case{"space", "OK"}, Case{"escape", "Close"}}) {
    clicks_.clear();
    tap(c.key);
    EXPECT_EQ(clicks_, std::vector<std::string>{c.clicked}) << c.key;
    EXPECT_FALSE(input().keyDown(c.key)) << c.key << ": a press the focus used is not seen again in the frame";
  }
  close->back = false;
  clicks_.clear();
  tap("escape");
  EXPECT_TRUE(clicks_.empty());
  EXPECT_TRUE(input().keyDown("escape")) << "with no back button Esc is left to the game";
}

TEST_F(FocusTest, OnlyPointerButtonsShowingMeansNoFocusAndTheKeysDrive) {
  // Three buttons the focus must pass over, each for its own reason: not focusable, on an inactive
  // node, and not interactable.
  Button* pause = button(canvas(), "Pause", {-800, 450});
  pause->focusable = false;
  Button* hidden = button(canvas(), "Hidden", {0, 0});
  hidden->node()->setActive(false);
  Button* greyed = button(canvas(), "Greyed", {0, -200});
  greyed->interactable = false;
  step();
  EXPECT_FALSE(focus().engaged());
  EXPECT_EQ(focus().focused(), nullptr);
  tap("space");
  EXPECT_TRUE(clicks_.empty());
  EXPECT_TRUE(input().keyDown("space")) << "Space stays the hand brake";

  // Showing and hiding a button takes effect on the focus at the next step, with no other call
  // needed.
  hidden->node()->setActive(true);
  step();
  EXPECT_EQ(focused(), "Hidden");
  hidden->node()->setActive(false);
  step();
  EXPECT_FALSE(focus().engaged());
}

TEST_F(FocusTest, APointerClickFocusesTheButtonItClicked) {
  grid(canvas());
  step();
  platform::Rect r;
  ASSERT_TRUE(ui().rectOf(*platform::SceneManager::findNode("/Canvas/r2c1"), r));
  ui().pointerDown(r.center());
  ui().pointerUp(r.center());
  step();
  step();
  EXPECT_EQ(focused(), "r2c1");
  // Exactly one entry: taking the focus after the click doesn't press the button a second time.
  EXPECT_EQ(clicks_, std::vector<std::string>{"r2c1"});
}

}  // namespace
