#include "platform/window/window_module.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/sdl_devices.h"
#include "platform/prefs/prefs_module.h"
#include "platform/ui/canvas.h"
#include "platform/devtools/devtools_gui.h"

namespace platform {

namespace {
constexpr const char* kWidthKey = "window.width";
constexpr const char* kHeightKey = "window.height";
constexpr const char* kFullscreenKey = "window.fullscreen";
}  // namespace

std::shared_ptr<Window> openWindow(const WindowOptions& options, std::string* error) {
  WindowConfig config;
  config.offscreen = options.offscreen;
  if (!options.offscreen) {
    // A kept size below a usable minimum (or a broken value) falls back to the default.
    const int w = PlayerPrefs::GetInt(kWidthKey, 1280), h = PlayerPrefs::GetInt(kHeightKey, 720);
    if (w >= 320 && h >= 240 && w <= 16384 && h <= 16384) config.size = {w, h};
    config.fullscreen = PlayerPrefs::GetInt(kFullscreenKey, 0) != 0;
  }
  return Window::open(config, error);
}

void addWindowModule(Engine& engine, std::shared_ptr<Window> window) {
  if (!window->offscreen()) engine.addModule<InputDevicesModule>();  // before the window: it feeds them
  engine.addModule<WindowModule>(std::move(window));
}

WindowModule::WindowModule(std::shared_ptr<Window> window) : window_(std::move(window)) {}

// The developer tools' GL objects go while the context that holds them is still there; the window may
// outlive the module (the renderer holds it too), so it keeps no call into it.
WindowModule::~WindowModule() {
  window_->setOverlay(nullptr);
  devTools_.reset();
}

void WindowModule::attach(Engine& engine) {
  ui_ = engine.module<UiModule>();
  devices_ = engine.module<InputDevicesModule>();
  input_ = engine.module<InputModule>();
  devTools_ = DevToolsGui::create(window_->sdlWindow(), window_->glContext());
  if (devTools_) window_->setOverlay([this] { drawDevTools(); });
  feedScreenSize();
}

// Over every picture the renderer draws, the last thing before the swap (or the screenshot).
void WindowModule::drawDevTools() {
  // Several steps may have run since the last draw: F1 pressed in any of them counts.
  if (input_ && input_->pressedSince("f1", drawnAtFrame_)) devTools_->toggle();
  drawnAtFrame_ = Time::frameCount();
  devTools_->draw();
}

void WindowModule::feedScreenSize() {
  if (!ui_) return;
  const glm::vec2 fb(window_->drawableSize());
  if (fb.x > 0 && fb.y > 0 && fb != ui_->screen()) ui_->setScreen(fb);
}

void WindowModule::render(double) {
  if (window_->offscreen() || lossTold_) return;
  // The loss may have been noted while the renderer drew, before this call: told here either way.
  if (!window_->displayLost()) {
    window_->swap();
    window_->poll(*this);
    feedScreenSize();
  }
  if (window_->displayLost()) {
    lossTold_ = true;
    log::error("window: the connection to the display was lost; ending the run");
    Application::quit();
  }
}

void WindowModule::detach(Engine&) {
  if (!window_->offscreen()) keepWindowSize();
}

void WindowModule::keepWindowSize() {
  if (!window_->fullscreen()) {
    const glm::ivec2 size = window_->size();
    PlayerPrefs::SetInt(kWidthKey, size.x);
    PlayerPrefs::SetInt(kHeightKey, size.y);
  }
  PlayerPrefs::SetInt(kFullscreenKey, window_->fullscreen() ? 1 : 0);
}

glm::vec2 WindowModule::toScreen(glm::vec2 p) const {
  const glm::vec2 size(window_->size()), fb(window_->drawableSize());
  const glm::vec2 k = size.x > 0 && size.y > 0 ? fb / size : glm::vec2(1, 1);
  return {p.x * k.x, fb.y - p.y * k.y};
}

bool WindowModule::event(const SDL_Event& e) {
  if (devTools_ && devTools_->event(e)) return true;
  return devices_ && devices_->handle(e);
}

void WindowModule::key(std::string_view name, bool down) { Input::internal::setKey(name, down); }

// Keys and pads held when the window lost focus would stay held: the input module lets go.
void WindowModule::focusLost() {
  if (input_) input_->focusLost();
}

void WindowModule::showPointer() {
  if (ui_) ui_->showPointer(pointer_, pointerHeld_ ? pressed_.get() : nullptr);
}

void WindowModule::mouseMove(glm::vec2 p) {
  pointer_ = toScreen(p);
  if (pointerHeld_ && ui_) ui_->pointerMove(pointer_);  // an on-screen stick follows a held pointer
  showPointer();
}

// Presses go to the canvas's pointer phase, which clicks; the window only remembers which
// button is held, for it to be drawn pressed.
void WindowModule::mouseButton(int button, bool down, glm::vec2 p) {
  pointer_ = toScreen(p);
  if (button == 1 && ui_) {
    pointerHeld_ = down;
    if (down) {
      const DrawItem* top = ui_->hit(pointer_);
      pressed_ = top ? buttonAbove(top->node.get()) : nullptr;
      ui_->pointerDown(pointer_);
    } else {
      ui_->pointerUp(pointer_);
      pressed_.reset();
    }
  }
  showPointer();
}

void WindowModule::resized(glm::ivec2) { feedScreenSize(); }

void WindowModule::closeRequested() { Application::quit(); }

}  // namespace platform
