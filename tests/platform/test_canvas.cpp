// The canvas: rectangles laid out from anchors for the screen size, the draw order, and the
// pointer phase that gives a press to the topmost button under it, and to nothing below.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "tests/platform/core_fixtures.h"

namespace {

using platform::Button;
using platform::Image;
using platform::Node;
using platform::Rect;
using platform::Text;
using platform::UiModule;

// One node's RectTransform values, defaulting to a 100 x 100 box centred on its parent. Rows use
// designated initialisers, so they name just what differs and must keep the order in which the
// fields are declared here.
struct Placement {
  glm::vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, position{0, 0}, size{100, 100}, pivot{0.5f, 0.5f};
  bool hasRect = true;
};

class CanvasTest : public ::testing::Test {
 public:
  UiModule& ui() { return *core_.engine.module<UiModule>(); }
  // A canvas root as the scenes write it: 1920 x 1080, centred.
  Node* makeCanvas(const char* name = "Canvas") {
    Node* canvas = Node::create(name);
    platform::addRectTransform(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    return canvas;
  }
  static Node* add(Node* parent, const char* name, const Placement& s) {
    Node* n = Node::create(name, parent);
    if (s.hasRect) platform::addRectTransform(n, s.anchorMin, s.anchorMax, s.position, s.size, s.pivot);
    return n;
  }
  // A button with an image and a stretched label; its clicks are counted by name in clicks_.
  Node* addButton(Node* parent, const char* name, glm::vec2 position, glm::vec2 size) {
    Node* b = add(parent, name, {.position = position, .size = size});
    b->addComponent<Image>();
    // The name is copied because the listener runs after this function has returned. A button
    // clicked twice is listed twice, so comparing the vector checks both the count and the order
    // of clicks.
    b->addComponent<Button>()->addListener([this, n = std::string(name)] { clicks_.push_back(n); });
    // Anchors from 0 to 1 with a size of zero make the label cover the button exactly. It lies
    // above the button's image, so a press in the middle hits the label, and the button gets the
    // click through its child.
    Node* label = add(b, "Label", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    label->addComponent<Text>()->text = name;
    return b;
  }
  // Down and up both come before the step, so a whole click has to work when it is given within a
  // single frame. Read clicks_ after this returns.
  void press(glm::vec2 p) {
    ui().pointerDown(p);
    ui().pointerUp(p);
    core_.engine.step();
  }
  static std::string paths(const std::vector<platform::DrawItem>& list) {
    std::string out;
    for (const auto& item : list) out += (out.empty() ? "" : " ") + item.node->path();
    return out;
  }

  coretest::CoreEngine core_;
  std::vector<std::string> clicks_;
};

TEST_F(CanvasTest, RectanglesFollowAnchorsPivotNestingAndTheScreenSize) {
  struct Case {
    const char* name;
    glm::vec2 screen;
    float match;
    std::vector<Placement> chain;  // below the canvas, outermost first; the last is measured
    Rect expected;
  };
  // At 1920 x 1080 the pivot lands at (960, 540 - 260) = (960, 280), so the box runs from 960 -
  // 180 = 780 to 1140, and from 280 - 55 = 225 to 335. y grows upwards from the bottom edge.
  const Placement centred{.position = {0, -260}, .size = {360, 110}};
  const Placement panel{.position = {100, 0}, .size = {800, 400}};
  // Along a stretched axis the size is added to the span between the anchors: 1920 - 100 = 1820,
  // centred, gives 50..1870. A pivot of (1, 1) makes position place the top-right corner: 1920 -
  // 40 = 1880, less 96 is 1784. At 1440 x 1080, match 0 scales by 1440 / 1920 = 0.75, so a width
  // of 360 becomes 270 around x = 720, which is 585..855; match 1 scales by 1080 / 1080 = 1.
  const std::vector<Case> cases = {
      {"pointed anchors at the centre", {1920, 1080}, 0.5f, {centred}, {{780, 225}, {1140, 335}}},
      {"stretched over the parent", {1920, 1080}, 0.5f, {{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}},
       {{0, 0}, {1920, 1080}}},
      {"stretched with a negative size is an inset", {1920, 1080}, 0.5f,
       {{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-100, -50}}}, {{50, 25}, {1870, 1055}}},
      {"pointed at the top-left corner", {1920, 1080}, 0.5f,
       {{.anchorMin = {0, 1}, .anchorMax = {0, 1}, .position = {120, -80}, .size = {200, 100}}},
       {{20, 950}, {220, 1050}}},
      {"pivot in the corner it hangs from", {1920, 1080}, 0.5f,
       {{.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-40, -40}, .size = {96, 96}, .pivot = {1, 1}}},
       {{1784, 944}, {1880, 1040}}},
      {"nested: a bottom strip of a panel", {1920, 1080}, 0.5f,
       {panel, {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .size = {0, 50}, .pivot = {0.5f, 0}}},
       {{660, 340}, {1460, 390}}},
      {"no RectTransform: the parent's rectangle", {1920, 1080}, 0.5f, {panel, {.hasRect = false}},
       {{660, 340}, {1460, 740}}},
      {"half the reference size scales by one half", {960, 540}, 0.5f, {centred}, {{390, 112.5f}, {570, 167.5f}}},
      {"4:3 matching the height keeps reference pixels", {1440, 1080}, 1.0f, {centred}, {{540, 225}, {900, 335}}},
      {"4:3 matching the width scales by 0.75", {1440, 1080}, 0.0f, {centred},
       {{585, 303.75f}, {855, 386.25f}}},
      {"the canvas covers any screen, whatever its own values", {1280, 720}, 0.5f,
       {{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}}, {{0, 0}, {1280, 720}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* canvas = makeCanvas();
    Node* n = canvas;
    for (const Placement& s : c.chain) n = add(n, "n", s);
    // Set for each case, since one module serves the whole loop and would keep the values of the
    // case before. The step after it runs the layout that rectOf reads.
    ui().setScreen(c.screen, c.match);
    core_.engine.step();
    Rect r;
    ASSERT_TRUE(ui().rectOf(*n, r));
    EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3);
    EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3);
    EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3);
    EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3);
    platform::destroy(canvas);
    core_.engine.step();
  }
}

TEST_F(CanvasTest, APressReachesOnlyTheTopmostButtonUnderIt) {
  struct Case {
    const char* name;
    // Runs after A is made and before the first step, so what it adds to the canvas is drawn after
    // A unless it changes the order. The fixture is passed in because these lambdas capture
    // nothing.
    std::function<void(CanvasTest&, Node* canvas, Node* a)> arrange;  // A is a button at the centre
    std::vector<std::string> clicked;
  };
  const std::vector<Case> cases = {
      {"alone: its label's hit goes to it", [](CanvasTest&, Node*, Node*) {}, {"A"}},
      {"a sibling drawn later wins", [](CanvasTest& t, Node* canvas, Node*) { t.addButton(canvas, "B", {0, 0}, {100, 100}); },
       {"B"}},
      {"a sibling drawn earlier is below", [](CanvasTest& t, Node* canvas, Node* a) {
         t.addButton(canvas, "B", {0, 0}, {100, 100});
         // B was added after A and would win. Leaving the canvas and coming back puts A behind B
         // in the list of children, so the order of siblings counts, not the order in which they
         // were made.
         a->setParent(nullptr);
         a->setParent(canvas);  // A last again
       }, {"A"}},
      {"a non-interactable button on top still blocks", [](CanvasTest& t, Node* canvas, Node*) {
         // This stops B's click but not its hit: the press ends at B instead of falling through to
         // A. The inactive node in the next case is not hit at all.
         t.addButton(canvas, "B", {0, 0}, {100, 100})->getComponent<Button>()->interactable = false;
       }, {}},
      {"an inactive node on top does not block", [](CanvasTest& t, Node* canvas, Node*) {
         t.addButton(canvas, "B", {0, 0}, {100, 100})->setActive(false);
       }, {"A"}},
      {"a full-screen dimmer on top blocks", [](CanvasTest&, Node* canvas, Node*) {
         add(canvas, "Dimmer", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->addComponent<Image>();
       }, {}},
      {"a cover that does not catch the pointer lets it through", [](CanvasTest&, Node* canvas, Node*) {
         Node* cover = add(canvas, "Glass", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
         cover->addComponent<Image>()->raycastTarget = false;
       }, {"A"}},
      {"a button beside the point is not hit", [](CanvasTest& t, Node* canvas, Node*) {
         t.addButton(canvas, "B", {300, 0}, {100, 100});
       }, {"A"}},
      {"a canvas made later draws above", [](CanvasTest& t, Node*, Node*) {
         Node* later = t.makeCanvas("Later");
         add(later, "Dimmer", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->addComponent<Image>();
       }, {}},
      {"a lower sorting order draws below, though made later", [](CanvasTest& t, Node*, Node*) {
         Node* below = t.makeCanvas("Below");
         // A canvas root without a Canvas component sorts above -1, so this one goes below A's
         // canvas in spite of being made after it.
         below->addComponent<platform::Canvas>()->sortingOrder = -1;
         add(below, "Dimmer", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->addComponent<Image>();
       }, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks_.clear();
    Node* canvas = makeCanvas();
    Node* a = addButton(canvas, "A", {0, 0}, {200, 100});
    c.arrange(*this, canvas, a);
    core_.engine.step();
    press({960, 540});
    EXPECT_EQ(clicks_, c.clicked);
    // Some cases add canvases of their own, so each root is destroyed, not just the first canvas.
    // The loop walks the scene's own list, so it needs destroy to leave that list alone until the
    // step below.
    for (const auto& root : platform::SceneManager::activeScene()->roots()) platform::destroy(root.get());
    core_.engine.step();
  }
}

// A spans x 560..760 and B spans 1160..1360. The first gesture goes down on A and up on B, the
// second does both on B. A single B in the result means the first gesture clicked neither button
// and left nothing behind that spoils the second.
TEST_F(CanvasTest, AReleaseOverAnotherButtonClicksNothing) {
  Node* canvas = makeCanvas();
  addButton(canvas, "A", {-300, 0}, {200, 100});
  addButton(canvas, "B", {300, 0}, {200, 100});
  core_.engine.step();
  ui().pointerDown({660, 540});
  ui().pointerUp({1260, 540});
  ui().pointerDown({1260, 540});
  ui().pointerUp({1260, 540});
  core_.engine.step();
  EXPECT_EQ(clicks_, (std::vector<std::string>{"B"}));
}

TEST_F(CanvasTest, DrawOrderIsDepthFirstScenesInOrderAndTheOverlayLast) {
  Node* keep = makeCanvas("Kept");
  keep->addComponent<Image>();
  platform::dontDestroyOnLoad(keep);
  Node* canvas = makeCanvas();
  Node* panel = add(canvas, "Panel", {});
  panel->addComponent<Image>();
  add(panel, "Inner", {})->addComponent<Text>();
  // The component is off while its node stays active, and that alone keeps it out of the list. The
  // Canvas root has no entry either, since nothing drawable is attached to it.
  add(panel, "Hidden", {})->addComponent<Image>()->setEnabled(false);
  add(canvas, "Next", {})->addComponent<Image>();
  add(canvas, "Off", {})->setActive(false);
  // The overlay lives in the persistent scene, as Kept does after dontDestroyOnLoad, yet Kept is
  // drawn first and the overlay last. Its place therefore does not follow from the order of the
  // scenes.
  add(ui().overlay(), "Alert", {})->addComponent<Image>();
  Node* overlayFirst = ui().overlay();
  ASSERT_EQ(overlayFirst->scene(), platform::SceneManager::persistentScene()) << "kept across scene loads";
  core_.engine.step();
  EXPECT_EQ(paths(ui().drawList()), "/Kept /Canvas/Panel /Canvas/Panel/Inner /Canvas/Next /Overlay/Alert");
  EXPECT_EQ(ui().overlay(), overlayFirst) << "one overlay canvas";
}

// A frame lays out again only after something a layout reads changed; each kind of change is
// seen, and what it changed is in the rectangles and the draw list right after the next frame.
TEST_F(CanvasTest, AFrameLaysOutOnlyAfterAChange) {
  Node* canvas = makeCanvas();
  Node* a = add(canvas, "A", {.position = {-200, 0}});
  Image* image = a->addComponent<Image>();
  Node* b = add(canvas, "B", {.position = {200, 0}});
  b->addComponent<Image>();
  Node* other = makeCanvas("Other");
  other->addComponent<Image>();
  Node* hidden = add(canvas, "Hidden", {});
  hidden->setActive(false);
  core_.engine.step();
  const uint64_t first = ui().layoutsRun();
  core_.engine.stepFrames(3);
  EXPECT_EQ(ui().layoutsRun(), first) << "nothing changed: no layout";
  hidden->getComponent<platform::RectTransform>()->anchoredPosition = {5, 5};
  core_.engine.step();
  EXPECT_EQ(ui().layoutsRun(), first) << "a node left out of the layout changed";

  Rect r;
  // The rows run in order on one tree, and each starts from what the rows before it left. That is
  // why the last list has no /Canvas/A, which moved under Other, and no /Canvas/B, which was
  // deactivated, and why /Canvas/New comes after Other: sorting order 5 has lifted its canvas.
  const struct {
    const char* change;
    std::function<void()> make;
    std::function<bool()> seen;  // true once the layout shows it
  } cases[] = {
      {"a RectTransform's position",
       [&] { a->getComponent<platform::RectTransform>()->anchoredPosition = {-300, 0}; },
       [&] { return ui().rectOf(*a, r) && r.center().x == 960 - 300; }},
      {"an Image disabled", [&] { image->setEnabled(false); },
       [&] { return paths(ui().drawList()) == "/Canvas/B /Other"; }},
      {"an Image enabled", [&] { image->setEnabled(true); },
       [&] { return paths(ui().drawList()) == "/Canvas/A /Canvas/B /Other"; }},
      {"raycastTarget cleared", [&] { image->raycastTarget = false; },
       [&] { return !ui().drawList().front().catchesPointer; }},
      {"a node deactivated", [&] { b->setActive(false); },
       [&] { return paths(ui().drawList()) == "/Canvas/A /Other"; }},
      {"a node moved under another", [&] { a->setParent(other, false); },
       [&] { return paths(ui().drawList()) == "/Other /Other/A"; }},
      {"a Canvas added", [&] { canvas->addComponent<platform::Canvas>(); },
       [&] { return true; }},
      {"the sorting order written", [&] { canvas->getComponent<platform::Canvas>()->sortingOrder = 5; },
       [&] { return true; }},
      {"the screen size", [&] { ui().setScreen({960, 540}); },
       [&] { return ui().rectOf(*other, r) && r.max == glm::vec2(960, 540); }},
      {"a node made", [&] { add(canvas, "New", {})->addComponent<Image>(); },
       [&] { return paths(ui().drawList()) == "/Other /Other/A /Canvas/New"; }},
  };
  uint64_t runs = ui().layoutsRun();
  for (const auto& c : cases) {
    c.make();
    core_.engine.step();
    EXPECT_EQ(ui().layoutsRun(), runs + 1) << c.change;
    EXPECT_TRUE(c.seen()) << c.change << ": " << paths(ui().drawList());
    runs = ui().layoutsRun();
    // A second frame without a change catches a change mark that the layout failed to clear.
    core_.engine.step();
    EXPECT_EQ(ui().layoutsRun(), runs) << c.change << ": laid out again with nothing new";
  }
}

TEST_F(CanvasTest, ATapSaysWhatItReached) {
  using R = platform::TapOutcome::Result;
  Node* canvas = makeCanvas();
  Node* a = addButton(canvas, "A", {0, 0}, {200, 100});
  Node* bare = add(canvas, "Bare", {.position = {400, 0}});
  // There is no graphic on this button or below it, so it has a rectangle but nothing in it to
  // hit: the outcome is NothingThere with an empty top path.
  bare->addComponent<Button>();
  Node* loose = Node::create("Loose");  // a root without a RectTransform: no canvas
  loose->addComponent<Button>();
  Node* doomed = addButton(canvas, "Doomed", {-400, 0}, {100, 100});
  core_.engine.step();
  // tap returns an id, and the outcome is decided in a later step. That gap is what lets Doomed be
  // destroyed after its tap was requested and before it lands.
  const uint64_t clicked = ui().tap(a);
  const uint64_t nothing = ui().tap(bare);
  const uint64_t notOnCanvas = ui().tap(loose);
  const uint64_t gone = ui().tap(doomed);
  platform::destroy(doomed);
  core_.engine.step();
  // Added after the step that lands the first four taps, because it covers the whole canvas and
  // would turn the first tap on A into Covered as well.
  add(canvas, "Dimmer", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->addComponent<Image>();
  const uint64_t covered = ui().tap(a);
  core_.engine.step();
  struct Case {
    const char* name;
    uint64_t id;
    R result;
    std::string top;
  };
  for (const Case& c : std::vector<Case>{{"clicked", clicked, R::Clicked, "/Canvas/A/Label"},
                                         {"nothing catches the pointer", nothing, R::NothingThere, ""},
                                         {"not on a canvas", notOnCanvas, R::NotOnCanvas, ""},
                                         {"destroyed before it landed", gone, R::Gone, ""},
                                         {"covered", covered, R::Covered, "/Canvas/Dimmer"}}) {
    SCOPED_TRACE(c.name);
    platform::TapOutcome o;
    ASSERT_TRUE(ui().takeTapOutcome(c.id, o));
    EXPECT_EQ(o.result, c.result) << o.describe();
    EXPECT_EQ(o.topPath, c.top);
    EXPECT_FALSE(ui().takeTapOutcome(c.id, o)) << "an outcome is taken once";
  }
  // A was tapped twice but clicked once: neither the covered tap nor the one on the destroyed
  // button may reach a listener.
  EXPECT_EQ(clicks_, (std::vector<std::string>{"A"}));
}

}  // namespace
