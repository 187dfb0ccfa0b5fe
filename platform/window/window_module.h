// The window's module: the window and its GL context, its events, and its kept size.
//
// `openWindow(options, &error)` opens the window at the size kept in the prefs store
// ("window.width", "window.height", "window.fullscreen"; 1280 x 720 windowed at first; a kept
// size below 320 x 240, above 16384 or broken falls back to that, and a window never opens
// larger than the display's usable area, window.h), or, offscreen, an offscreen context for a
// headless run's screenshot. Null with one line in *error when neither can be had. The window
// is shared: the renderer made on its context keeps it too, so the context outlives every GL
// object made on it, whichever module goes first.
//
// `addWindowModule(engine, window)` adds, for a visible window, the input devices module (it
// feeds them) and then the window module. The window module comes after the render module in
// the frame (frame_order.h). The developer tools (platform/devtools/devtools_gui.h, F1) are the
// window's overlay: drawn over every picture the renderer draws, screenshots too. In its render call,
// after the picture is drawn, the module swaps the buffers and reads the window's events, so
// that they land between frames:
//   - device events (mouse motion, game controllers) go to the input devices module
//     (platform/input/sdl_devices.h), after the developer tools' GUI has had its pick;
//   - keys go to the input module under input.h's names; a lost focus lets go of what is held;
//   - mouse presses, releases and held moves go to the UI module as pointer events (screen
//     pixels, y up), and where the pointer is and which button it went down on are shown to
//     the UI module (UiModule::showPointer), which the renderer draws held;
//   - a close request is Application::quit.
// The UI module's screen follows the framebuffer's size (set at attach and whenever it changes).
// A lost display (window.h) is one error line and Application::quit: the run ends in order
// (quit hooks, prefs saved, the window's size kept) and `displayLost()` says why, for the exit
// status. Nothing more reaches the display after it.
// Offscreen the module reads no events and swaps nothing: the render module draws only when
// asked for a screenshot.
//
// The window's size and fullscreen state go to the prefs store when the run ends (detach), not
// on every step of a drag; an offscreen context keeps nothing.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/window/window.h"

namespace platform {

class Button;
class InputDevicesModule;
class InputModule;
class DevToolsGui;
class UiModule;

struct WindowOptions {
  bool offscreen = false;
};

std::shared_ptr<Window> openWindow(const WindowOptions& options, std::string* error);
void addWindowModule(Engine& engine, std::shared_ptr<Window> window);

class WindowModule final : public Module, private WindowEvents {
 public:
  explicit WindowModule(std::shared_ptr<Window> window);
  ~WindowModule() override;
  const char* name() const override { return "window"; }
  void attach(Engine& engine) override;
  void render(double alpha) override;
  void detach(Engine& engine) override;

  Window& window() { return *window_; }
  bool displayLost() const { return window_->displayLost(); }

 private:
  void drawDevTools();
  void feedScreenSize();
  void keepWindowSize();
  void showPointer();
  // WindowEvents
  bool event(const SDL_Event& e) override;
  void key(std::string_view name, bool down) override;
  void mouseButton(int button, bool down, glm::vec2 windowPoint) override;
  void mouseMove(glm::vec2 windowPoint) override;
  void resized(glm::ivec2 size) override;
  void closeRequested() override;
  void focusLost() override;
  glm::vec2 toScreen(glm::vec2 windowPoint) const;

  std::shared_ptr<Window> window_;
  UiModule* ui_ = nullptr;                   // the engine's, attached before this module
  InputDevicesModule* devices_ = nullptr;    // the same; absent offscreen
  InputModule* input_ = nullptr;             // the engine's
  std::unique_ptr<DevToolsGui> devTools_;  // F1; absent offscreen
  Ref<Button> pressed_;
  glm::vec2 pointer_{-1, -1};  // screen pixels, y up
  bool pointerHeld_ = false;
  bool lossTold_ = false;
  uint64_t drawnAtFrame_ = 0;  // the step of the last window draw
};

}  // namespace platform
