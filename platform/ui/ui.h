// UI components as render-independent data. The window's renderer draws them; headless runs
// and tests read and click them.
//
// - RectTransform: anchors (0..1 of the parent rectangle), anchored position and size in
//   reference pixels (a 1920 x 1080 canvas), pivot.
// - Text: a label. Image: a sprite with a tint; `overrideSprite` wins over `sprite` when set.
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

class RectTransform final : public Component {
  BD_TYPE(RectTransform)
 public:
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
  const std::string* shownText() const override { return &text; }
  void fields(FieldVisitor& v) override {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("alignment", alignment);
  }
};

class Image final : public Behaviour {
  BD_TYPE(Image)
 public:
  Sprite sprite;
  Sprite overrideSprite;
  Color color{1, 1, 1, 1};
  const Sprite& shownSprite() const { return overrideSprite ? overrideSprite : sprite; }
  void fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("overrideSprite", overrideSprite);
    v("color", color);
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

  // Returns false (and does nothing) when the button is not interactable or not active.
  bool click();
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // Checks the bound calls against the registry; returns an error text, empty when fine.
  std::string checkBindings() const;

  void fields(FieldVisitor& v) override {
    v("interactable", interactable);
    v("onClick", onClick);
  }

 private:
  std::vector<std::function<void()>> listeners_;
};

// The first label a button shows: its own Text or the first in its children.
Text* buttonLabel(const Node& buttonNode);

// The UI module: registers the UI components and checks every button's bound calls when a
// scene loads, so a scene whose button names a missing operation fails to load.
class UiModule : public Module {
 public:
  const char* name() const override { return "ui"; }
  void attach(Engine& engine) override;
};

}  // namespace platform
