// The canvas: where UI rectangles are on screen, in what order they are drawn, and what a
// pointer press reaches. All of it belongs to the engine's UiModule; main thread only.
//
// SCREEN
//   Rectangles are in screen pixels, origin at the bottom-left corner, y up (a window turns its
//   top-left mouse coordinates into these: y = height - mouseY). The screen size is a setting
//   of the module (setScreen; default 1920 x 1080, the reference canvas), which the window
//   feeds when it opens or resizes.
//
// SCALE WITH SCREEN SIZE
//   Scene data is written for a 1920 x 1080 reference canvas. One reference pixel is `scale()`
//   screen pixels: scale = (w / 1920)^(1 - match) * (h / 1080)^match, match = 0.5 by default.
//   That is the geometric blend of matching the width (match = 0) and matching the height
//   (match = 1): at the reference aspect every choice gives w / 1920; on a narrower or wider
//   screen 0.5 shares the difference between the two axes.
//
// LAYOUT (each frame, at the start of UiModule::frame)
//   A canvas is a root node with a RectTransform. It covers the whole screen: its own
//   RectTransform is driven by the canvas, as a screen-space canvas drives its rectangle, so
//   the values stored on it (scenes write 1920 x 1080, centred) are not used. Below it, a node
//   with a RectTransform is placed inside its parent's rectangle P:
//     anchor box  A = [P.min + anchorMin * P.size, P.min + anchorMax * P.size]
//     size          = A.size + sizeDelta * scale
//     pivot point   = A.min + pivot * A.size + anchoredPosition * scale
//     rectangle     = from (pivot point - pivot * size) to that + size
//   A node without a RectTransform takes its parent's rectangle. Inactive nodes (and their
//   subtrees) are not laid out, drawn or hit. A RectTransform outside any canvas (under a root
//   without one) is not laid out. The module tracks RectTransforms as they are made, so a frame
//   with no UI costs nothing and a warm frame allocates nothing.
//
// DRAW ORDER
//   Canvases by their Canvas.sortingOrder (absent: 0), then scene order (the DontDestroyOnLoad
//   scene first: its nodes came from earlier loads; then the loaded scene), then root order;
//   inside a canvas depth first in hierarchy order, a parent before its children. The overlay
//   canvas comes last, above everything. `drawList()` is that order: every active node with an
//   enabled Image or Text, with its rectangle; the renderer draws it in the order listed (last
//   on top), reading the Image and Text through their Refs as they are at render time. The
//   rectangles are those of the frame's start.
//
// WHEN IT LAYS OUT
//   `frame()` lays the canvases out again only when something a layout reads changed since the
//   last one: a RectTransform, Image, Text or Canvas joined or left the live tree or was
//   enabled or disabled (the live-tree hooks), a node was made, moved or taken out
//   (Engine::hierarchyVersion), nodes changed scene, the screen size changed, or a public
//   field a layout reads was written (a RectTransform's values, `raycastTarget`, a Canvas's
//   `sortingOrder`: compared with what the last layout used, as fields are not told). A
//   frame where none did reads the last layout as it is: its rectangles, draw list and
//   `rectOf` stay valid. `layout()` lays out at once whatever changed.
//
// POINTER PHASE (in UiModule::frame, right after the layout)
//   Pointer events fed between frames (pointerDown / pointerUp, screen pixels) land here, in
//   the order fed. A press hit-tests the draw list from the top (last drawn first) against the
//   items that catch the pointer: an enabled Image or Text whose `raycastTarget` is set (the
//   default; clear it on decoration that must let presses through). The first one whose
//   rectangle holds the point is the hit; the pointer goes to the nearest Button on it or its
//   ancestors. Nothing below the hit is reached: a dimmer, an ad or a label drawn over a button
//   blocks it, and a non-interactable button on top swallows the press. A release over the same
//   button, still interactable, clicks it (Button::click). A PointerReceiver (on-screen stick or
//   pedal) nearer the hit than any button grabs the pointer instead: it gets the press, every
//   move while held (pointerMove) and the release.
//
// OVERLAY CANVAS
//   `overlay()` is one canvas the engine owns for what covers every scene: the sandbox's
//   full-screen ad ("/Overlay/Ad") and native alerts ("/Overlay/NativeAlert"). It is a
//   DontDestroyOnLoad root made on first use, drawn after every scene, listed in the dump like
//   any node, and goes away with the engine.
//
// IMMEDIATE-MODE LABELS
//   `guiLabel` draws a line of text for this frame only, as a behaviour's onGUI() does each pass
//   (the frame-rate overlay). Its rectangle is in screen pixels (y up, as above) and its font
//   size in screen pixels, unscaled. The list is emptied at the start of the next frame, drawn
//   after the overlay canvas, catches no pointer and is not in the draw list. The entries are
//   reused, so a warm frame allocates nothing.
//
// SCRIPTED TAPS
//   `tap(node)` queues a press and release at the centre of the node's rectangle as laid out in
//   the frame the tap lands in (the input script's `click`). Its outcome says whether the
//   node's button was clicked and, when not, what was on top at that point.
//
// FOCUS (after the pointer phase)
//   Keyboard and gamepad reach the buttons through `focus()`, the FocusNavigator of focus.h:
//   the focused button, spatial moves, press and back. In the dump the focused button's Button
//   says "focused": true.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/ui/focus.h"
#include "platform/ui/ui.h"

namespace platform {

class PointerReceiver;
class InputModule;

// A canvas's place among canvases: higher draws later (on top). Optional, on a root node.
class Canvas final : public Component {
  BD_TYPE(Canvas)
 public:
  int32_t sortingOrder = 0;
  void fields(FieldVisitor& v) override { v("sortingOrder", sortingOrder); }
};

// Adds a RectTransform with these values to `node` (nodes made in code: overlays, alerts).
RectTransform* addRectTransform(Node* node, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 position,
                                glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f});

struct DrawItem {
  Ref<Node> node;
  Rect rect;
  Ref<Image> image;  // unset when the node draws no image
  Ref<Text> text;    // unset when the node draws no text
  bool catchesPointer = false;
};

struct TapOutcome {
  enum class Result { Clicked, Covered, NothingThere, NotInteractable, NotOnCanvas, Gone } result;
  glm::vec2 point{0, 0};  // where the tap pressed (screen pixels)
  std::string topPath;    // the topmost node under the point that catches the pointer; empty if none
  // One sentence for a log or an error line: "clicked", "covered by /Overlay/Ad" ...
  std::string describe() const;
};

class UiModule : public Module {
 public:
  UiModule();
  ~UiModule() override;
  const char* name() const override { return "ui"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void detach(Engine& engine) override;
  // What a layout reads joined, left, was enabled or disabled, or changed scene.
  void componentAdded(Component& component) override { noteChange(component); }
  void componentRemoved(Component& component) override { noteChange(component); }
  void componentEnabledChanged(Component& component) override { noteChange(component); }
  void scenesChanged() override { stale_ = true; }

  // ---- Screen ----
  void setScreen(glm::vec2 pixels, float match = 0.5f);
  glm::vec2 screen() const { return screen_; }
  float scale() const { return scale_; }

  // ---- Layout and drawing ----
  // Lays every canvas out now and rebuilds the draw list (frame() does it when something
  // changed, above). `layoutsRun` counts the layouts so far.
  void layout();
  uint64_t layoutsRun() const { return layoutsRun_; }
  const std::vector<DrawItem>& drawList() const { return draw_; }
  // The node's rectangle from the last layout; false when the node was not laid out (inactive,
  // outside a canvas, or made since).
  bool rectOf(const Node& node, Rect& out) const;
  // The topmost item under `point` that catches the pointer; null when none.
  const DrawItem* hit(glm::vec2 point) const;
  // The button a press at `point` reaches (active and enabled; maybe not interactable); null
  // when none. `top`, when given, is the hit item.
  Button* buttonAt(glm::vec2 point, const DrawItem** top = nullptr) const;

  // Keyboard and gamepad focus (focus.h).
  FocusNavigator& focus() { return focus_; }
  const FocusNavigator& focus() const { return focus_; }

  // The overlay canvas, made on first use (needs a current engine).
  Node* overlay();

  // ---- Immediate-mode labels ----
  struct GuiLabel {
    Rect rect;
    std::string text;
    int32_t fontSize = 0;
    Color color{1, 1, 1, 1};
    int32_t alignment = Text::UpperLeft;
  };
  void guiLabel(const Rect& rect, std::string_view text, int32_t fontSize, Color color, int32_t alignment);
  // This frame's labels, in the order drawn.
  std::span<const GuiLabel> guiLabels() const { return {gui_.data(), guiUsed_}; }

  // ---- Pointer ----
  // A recording input module (input.h) is told of each, in reference-canvas coordinates
  // (`toCanvas`): the same press replays on a screen of another size.
  void pointerDown(glm::vec2 point);
  void pointerUp(glm::vec2 point);
  // The pointer moved while held: it reaches the PointerReceiver the press grabbed, if any
  // (on_screen_controls.h). Moves in a row between frames count as the last one.
  void pointerMove(glm::vec2 point);
  // Screen pixels to the 1920 x 1080 reference canvas (each axis in proportion) and back.
  glm::vec2 toCanvas(glm::vec2 screenPoint) const;
  glm::vec2 fromCanvas(glm::vec2 canvasPoint) const;
  // What a window shows of its pointer, set as its events come: where it is (screen pixels)
  // and the button it went down on while it is held, which the renderer draws held. A
  // scripted press (tap, an input script's pointer) shows nothing.
  void showPointer(glm::vec2 point, Button* held) {
    shownPointer_ = point;
    held_ = held;
  }
  glm::vec2 shownPointer() const { return shownPointer_; }
  Button* heldButton() const { return held_.get(); }
  // Queues a press and release at the centre of `node`'s rectangle; returns the tap's id.
  uint64_t tap(const Ref<Node>& node);
  // The outcome of tap `id` once it has landed; false while it has not.
  bool takeTapOutcome(uint64_t id, TapOutcome& out);

  // internal: RectTransforms report themselves as they are made.
  void track(RectTransform* rect) {
    tracked_.emplace_back(rect);
    stale_ = true;
  }

 private:
  struct Event {
    enum Kind { Down, Up, Move, Tap } kind;
    glm::vec2 point;
    Ref<Node> target;  // Tap
    uint64_t id;       // Tap
  };
  void layoutNode(Node& node, const Rect& parent, bool canvasRoot);
  void noteChange(const Component& component);
  bool layoutChanged() const;
  void runPointerPhase();
  void press(glm::vec2 point);
  bool release(glm::vec2 point);  // true when it clicked
  void runTap(const Event& e);
  void notePointer(std::string_view phase, glm::vec2 point) const;

  glm::vec2 screen_{1920, 1080};
  float scale_ = 1;
  uint32_t pass_ = 0;
  uint64_t layoutsRun_ = 0;
  bool stale_ = true;              // a layout is due whatever the fields say
  uint64_t laidOutHierarchy_ = 0;  // Engine::hierarchyVersion at the last layout
  std::vector<Ref<RectTransform>> tracked_;
  struct CanvasRoot {
    int32_t order;    // Canvas.sortingOrder
    int32_t scene;    // 0: DontDestroyOnLoad, 1: the loaded scene
    size_t sibling;   // among the scene's roots
    Node* node;       // valid while the hierarchy version is the layout's
  };
  std::vector<CanvasRoot> canvases_;  // rebuilt each layout, reused
  std::vector<DrawItem> draw_;
  Ref<Node> overlay_;
  std::vector<GuiLabel> gui_;  // the first guiUsed_ are this frame's
  size_t guiUsed_ = 0;
  std::vector<Event> events_, landing_;
  Ref<Button> pressed_;
  Ref<PointerReceiver> grabbed_;  // the control a held pointer drives
  glm::vec2 shownPointer_{-1, -1};
  Ref<Button> held_;
  uint64_t nextTap_ = 1;
  std::vector<std::pair<uint64_t, TapOutcome>> outcomes_;
  FocusNavigator focus_;
  InputModule* input_ = nullptr;
};

}  // namespace platform
