// UI components as render-independent data. The window's renderer draws them; headless runs
// and tests read and click them. Where they land on screen, the draw order and what a pointer
// press reaches are the canvas's business: see canvas.h (the UiModule).
//
// - RectTransform: anchors (0..1 of the parent rectangle), anchored position and size in
//   reference pixels (a 1920 x 1080 canvas), pivot; `rect()` is where the last layout put it.
// - Text: a label. Image: a sprite with a tint; `overrideSprite` wins over `sprite` when set.
//   Both catch pointer presses unless `raycastTarget` is cleared.
// - Button: `click()` runs the calls bound in scene data (`onClick`, by operation name through
//   the registry) and then the listeners added in code, when the button is interactable and
//   active. Listeners hold Refs, never raw pointers, to what they touch later.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

class UiModule;

// A screen rectangle in pixels, origin bottom-left, y up (canvas.h).
struct Rect {
  glm::vec2 min{0, 0}, max{0, 0};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  // Half-open, so two rectangles that touch never both hold a point.
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform final : public Component {
  BD_TYPE(RectTransform)
 public:
  RectTransform();  // reports itself to the current engine's UiModule, which lays it out
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};
  glm::vec2 pivot{0.5f, 0.5f};
  void fields(FieldVisitor& v) override {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
    v("pivot", pivot);
  }
  // Where the last layout put it; meaningful only while it is laid out (UiModule::rectOf).
  const Rect& rect() const { return rect_; }

 private:
  friend class UiModule;
  struct Values {
    glm::vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    friend bool operator==(const Values&, const Values&) = default;
  };
  Values values() const { return {anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot}; }
  Rect rect_;
  Values placedWith_{};       // the values the last layout placed it by
  uint32_t laidOutPass_ = 0;  // the layout pass that last placed it; 0: never
};

class Text final : public Behaviour {
  BD_TYPE(Text)
 public:
  enum Alignment : int32_t { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                             LowerLeft, LowerCenter, LowerRight };
  std::string text;
  int32_t fontSize = 32;
  Color color{1, 1, 1, 1};
  int32_t alignment = MiddleCenter;
  bool raycastTarget = true;
  const std::string* shownText() const override { return &text; }
  void fields(FieldVisitor& v) override {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("alignment", alignment);
    v("raycastTarget", raycastTarget);
  }
};

class Image final : public Behaviour {
  BD_TYPE(Image)
 public:
  Sprite sprite;
  Sprite overrideSprite;
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  const Sprite& shownSprite() const { return overrideSprite ? overrideSprite : sprite; }
  void fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("overrideSprite", overrideSprite);
    v("color", color);
    v("raycastTarget", raycastTarget);
  }
};

// One call bound in scene data: `method` of the `component` on the `target` node, with at most
// one argument.
struct PersistentCall {
  Ref<Node> target;
  std::string component;
  std::string method;
  std::optional<int32_t> intArgument;
  std::optional<bool> boolArgument;
  std::optional<std::string> stringArgument;
  Ref<Node> nodeArgument;
  void fields(FieldVisitor& v) {
    v("target", target);
    v("component", component);
    v("method", method);
    v("int", intArgument);
    v("bool", boolArgument);
    v("string", stringArgument);
    v("node", nodeArgument);
  }
};

class Button final : public Behaviour {
  BD_TYPE(Button)
 public:
  bool interactable = true;
  std::vector<PersistentCall> onClick;
  // Keyboard and gamepad focus (focus.h): `focusable` false leaves the button to the pointer
  // (HUD buttons that show while driving); `focusFirst` takes the focus when its screen shows;
  // `back` is what Esc and the pad's B press while it can be reached (BACK, CLOSE, an ad's Close).
  bool focusable = true;
  bool focusFirst = false;
  bool back = false;

  // Runs the click now, whatever covers the button (tests, code). A person's press and the
  // input script's click come through the pointer phase instead (canvas.h). Returns false
  // (and does nothing) when the button is not interactable or not active.
  bool click();
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // Checks the bound calls against the registry; returns an error text, empty when fine.
  std::string checkBindings() const;

  void fields(FieldVisitor& v) override {
    v("interactable", interactable);
    v("onClick", onClick);
    v("focusable", focusable);
    v("focusFirst", focusFirst);
    v("back", back);
  }
  // The dump and the developer tools also say whether it has the keyboard and gamepad focus.
  void inspect(FieldVisitor& v) override;

 private:
  std::vector<std::function<void()>> listeners_;
};

// The first label a button shows: its own Text or the first in its children.
Text* buttonLabel(const Node& buttonNode);
// The button a press reaches on `node`: its own, or the nearest one above it; null when none.
Button* buttonAbove(Node* node);

// The UI module (registration, load checks, layout, pointer phase) is in canvas.h.

}  // namespace platform
