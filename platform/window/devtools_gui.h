// The developer inspector drawn in the window with Dear ImGui, over the game's picture.
//
// F1 opens and closes it (the key reaches it through the input module, so an input script's
// "key f1 press" opens it too). While open it shows the inspector's data
// (platform/devtools/devtools.h): the frame time and its split into update, physics and
// render, and every panel the layers above published (the SDK's ads, analytics and
// cross-promotion panels), both refreshed four times a second; and the live scene tree, each
// node with its components' inspected fields, written only for the components it has open. While it is
// open, the mouse and keyboard events ImGui wants (over its window, typing in it) do not reach
// the game. Closed, it costs nothing: no ImGui frame is built and no snapshot is taken.
//
// Made by the window's module for a visible window only (`create` gives null offscreen or when
// ImGui's OpenGL backend cannot start, with one info line). Owns the ImGui context; destroyed
// before the window's GL context. Main thread only.
#pragma once

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

union SDL_Event;

namespace platform {

class Window;

class InspectorGui {
 public:
  static std::unique_ptr<InspectorGui> create(Window& window);
  ~InspectorGui();
  InspectorGui(const InspectorGui&) = delete;
  InspectorGui& operator=(const InspectorGui&) = delete;

  bool open() const { return open_; }
  void toggle();
  // While open: hands the event to ImGui; true when ImGui takes it from the game.
  bool event(const SDL_Event& e);
  // While open: builds and draws this frame's inspector over what is drawn.
  void draw();

 private:
  InspectorGui() = default;
  bool open_ = false;
  nlohmann::ordered_json data_;
  std::chrono::steady_clock::time_point refreshed_{};
};

}  // namespace platform
