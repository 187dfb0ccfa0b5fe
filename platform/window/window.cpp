#include "platform/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string keyName(std::string_view sdlName) {
  std::string name(sdlName);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

namespace {
// Mesa loads its driver (".../dri/<name>_dri.so") when the context is made and unloads it when
// SDL shuts down, so what the driver never frees is reported at exit from a module that is no
// longer there, where no leak checker can tell it from ours. Keeping the loaded driver until
// the process ends names it in such reports (tests/app/lsan.supp lists it).
void keepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/dri/") != std::string_view::npos && name.ends_with("_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // a reference kept on purpose
        return 0;
      },
      nullptr);
}
// Xlib's default on a lost connection prints a line and ends the process with status 1, before
// the game can save. Instead the loss is noted on the window and the frame loop ends the run in
// order; Xlib itself skips every later request on that display. (The I/O error handler is
// process-wide in Xlib; the exit handler belongs to the connection.)
int quietIOError(Display*) { return 0; }
void noteDisplayLost(Display*, void* window) { static_cast<Window*>(window)->markDisplayLost(); }

// The largest size that fits the display's usable area (the screen less panels and docks).
glm::ivec2 fitToDisplay(glm::ivec2 size) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return size;
  return {std::min(size.x, usable.w), std::min(size.y, usable.h)};
}

// Without WAYLAND_DISPLAY or XDG_RUNTIME_DIR no Wayland compositor can be reached, and
// libwayland would say so on stderr ("XDG_RUNTIME_DIR is invalid or not set") before the one
// message of a run without a display: SDL is given its drivers without Wayland (as a hint, so an
// SDL_VIDEODRIVER the user set still wins).
void skipUnreachableWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((wayland && *wayland) || (runtime && *runtime)) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (const char* d = SDL_GetVideoDriver(i); d && std::strcmp(d, "wayland") != 0)
      drivers += (drivers.empty() ? "" : ",") + std::string(d);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}
}  // namespace

void Window::markDisplayLost() { displayLost_ = true; }

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  if (config.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  else skipUnreachableWayland();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the runner handles SIGINT and SIGTERM
  const char* display = std::getenv("DISPLAY");
  auto noWindow = [&](const std::string& why) {
    return fail("cannot open a window (" + (display && *display ? "DISPLAY=" + std::string(display) : std::string("DISPLAY is not set")) +
                ": " + why + "); use --headless to run without one");
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (config.offscreen) return fail(std::string("no offscreen OpenGL context on this machine: ") + SDL_GetError());
    return noWindow(SDL_GetError());
  }
  // With no display SDL falls back to drivers that show nothing (offscreen, dummy): a window
  // run there would play unseen, so it is refused like a missing display.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!config.offscreen && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return noWindow("no display to show it on");
  }
  std::unique_ptr<Window> w(new Window());
  w->offscreen_ = config.offscreen;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.offscreen) flags |= SDL_WINDOW_HIDDEN;
  const glm::ivec2 size = config.offscreen ? config.size : fitToDisplay(config.size);
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
  if (!w->window_) return fail(std::string("cannot create the window: ") + SDL_GetError());
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!config.offscreen && SDL_GetWindowWMInfo(w->window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(wm.info.x11.display, noteDisplayLost, w.get());
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  if (epoxy_gl_version() < 33) return fail("the OpenGL driver is older than 3.3");
  keepGlDriverLoaded();
  // A software renderer (Mesa's llvmpipe, as under Xvfb) has no vertical blank to wait for:
  // asking for one only adds a wait to the frame.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
  SDL_GL_SetSwapInterval(config.offscreen || software ? 0 : 1);
  if (config.fullscreen) w->setFullscreen(true);
  return w;
}

Window::~Window() {
  // SDL keeps a second X connection of its own, which it closes on shutdown; with the server gone
  // that close would end the process through Xlib's default exit. The process is ending anyway:
  // SDL's video is left as it is.
  if (displayLost_) return;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  // Video only: the audio device may still be open. Once nothing of SDL is left, SDL_Quit also
  // shuts down its D-Bus connection, which would otherwise outlive the window (a leak at exit).
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

glm::ivec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Window::setFullscreen(bool on) {
  if (offscreen_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::poll(WindowEvents& handler) {
  if (displayLost_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (handler.event(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        handler.closeRequested();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) handler.resized({e.window.data1, e.window.data2});
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) handler.closeRequested();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) handler.focusLost();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode k = e.key.keysym.sym;
        const bool toggle = k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
        if (toggle) {
          if (down && !e.key.repeat) setFullscreen(!fullscreen_);
          break;
        }
        if (e.key.repeat) break;
        const char* name = SDL_GetKeyName(k);
        if (name && *name) handler.key(keyName(name), down);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        handler.mouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN,
                            {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
      case SDL_MOUSEMOTION:
        handler.mouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
      default:
        break;
    }
  }
}

void Window::swap() {
  if (!displayLost_) SDL_GL_SwapWindow(window_);
}

}  // namespace platform
