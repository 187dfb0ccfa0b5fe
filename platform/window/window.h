// The game's window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy), or,
// for a headless run that wants a picture, an offscreen context of the same kind.
//
// `Window::open` gives null and one line in *error when no window can be made: no display
// (the message names DISPLAY and the --headless hint), or no OpenGL 3.3 core context. Only one
// window exists at a time; it owns SDL (initialised and shut down with it).
//
// Events: `poll(handler)` drains SDL's queue and reports keys by the lower-case names input.h
// uses ("escape", "space", "left", "a"), mouse buttons and motion in window pixels (origin
// top-left, as SDL gives them), size changes, focus loss and the close request. F11 and Alt+Enter toggle
// fullscreen here and are not reported as keys. Every event is first offered whole to
// `event(e)` (input devices, the developer tools' GUI); an event it takes (returns true) goes no further.
//
// Size: a window opens at most as large as the display's usable area, whatever size was asked
// for (a kept 8000 x 8000 opens at the screen's size).
//
// Losing the display (the X server ends or the connection breaks) does not end the process, as
// Xlib's default handler would: `displayLost()` turns true, `poll` and `swap` do nothing from then
// on, and the window module asks the run to quit in order (window_module.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

struct SDL_Window;
union SDL_Event;

namespace platform {

struct WindowConfig {
  glm::ivec2 size{1280, 720};
  bool fullscreen = false;
  bool offscreen = false;  // no visible window: SDL's offscreen (EGL) video driver
  std::string title = "Bus Duty";
};

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual bool event(const SDL_Event&) { return false; }
  virtual void key(std::string_view name, bool down) = 0;
  virtual void mouseButton(int button, bool down, glm::vec2 windowPoint) = 0;  // 1 left, 2 middle, 3 right
  virtual void mouseMove(glm::vec2 windowPoint) = 0;
  virtual void resized(glm::ivec2 size) = 0;
  virtual void closeRequested() = 0;
  virtual void focusLost() {}
};

class Window {
 public:
  static std::unique_ptr<Window> open(const WindowConfig& config, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The size in window coordinates (what the prefs store keeps) and in framebuffer pixels.
  glm::ivec2 size() const;
  glm::ivec2 drawableSize() const;
  bool fullscreen() const { return fullscreen_; }
  void setFullscreen(bool on);
  bool offscreen() const { return offscreen_; }
  // SDL's window and GL context (SDL_GLContext), for the GUI backend.
  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

  void poll(WindowEvents& handler);
  void swap();
  // What is drawn over every picture (the developer tools): whoever draws a picture into the window
  // (a frame, a screenshot) calls `drawOverlay` last. Empty by default.
  void setOverlay(std::function<void()> draw) { overlay_ = std::move(draw); }
  void drawOverlay() {
    if (overlay_) overlay_();
  }
  bool displayLost() const { return displayLost_; }
  void markDisplayLost();  // from Xlib's I/O error exit handler, on the main thread

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool fullscreen_ = false;
  bool offscreen_ = false;
  bool displayLost_ = false;
  std::function<void()> overlay_;
};

// "Left Shift" -> "left shift": SDL's key name in the lower case input.h uses.
std::string keyName(std::string_view sdlName);

}  // namespace platform
