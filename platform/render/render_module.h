// The window run's module: the window, its devices, and the renderer that draws each frame.
//
// `addRenderModule(engine, options, &error)` opens the window (or, with `offscreen`, an
// offscreen context for a headless run's screenshot) at the size kept in the prefs store
// ("window.width", "window.height", "window.fullscreen"; 1280 x 720 windowed at first), makes
// the renderer, and adds the module after the standard ones. It returns false with one line in
// *error when no window or context can be had; the engine is left as it was.
//
// Each frame, in `render(alpha)` (after onGUI): the 3D pass through the main camera (the
// scenes' MeshRenderers as world_list.h sorts them, static scenery merged, bodies at the physics
// interpolation, plus `meshes`), then the
// canvas's draw list with Image sprites and tints (nine-sliced where the sprite says so) and
// Text, scaled for the window, a button's Image darkened while it is held and greyed while it
// is not interactable; then the buffers swap and the window's events are read, so that they
// land between frames: device events (mouse motion, game controllers) go to the input devices
// module (platform/input/sdl_devices.h, added before this one for a window), keys go to the
// input module under input.h's names, mouse presses go to
// the UI module as pointer events (screen pixels, y up), a close request is Application::quit.
// The UI module's screen follows the framebuffer's size (set when it opens and changes).
// A lost display (window.h) is one error line and Application::quit: the run ends in order
// (quit hooks, prefs saved, the window's size kept) and `displayLost()` says why, for the exit
// status. Nothing is drawn after it.
// An offscreen module draws only when asked for a screenshot. A window also has the developer
// inspector (devtools_gui.h), opened and closed with F1 and drawn over everything.
//
// `screenshot(path)` draws the current frame and writes it as a PNG file, the framebuffer's
// size; false with *error naming the file when it can't be written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/graphics_preset.h"
#include "platform/render/mesh.h"
#include "platform/render/ui_batch.h"
#include "platform/render/window.h"
#include "platform/render/world_list.h"

namespace platform {
class Button;
class InputDevicesModule;
class InputModule;
class MeshRenderer;
class UiModule;
}  // namespace platform

namespace platform::render {

class Camera;
class InspectorGui;
class Renderer;

struct RenderOptions {
  bool offscreen = false;
  // An offscreen module draws (and waits for) every frame, as a window would: for measuring
  // the draw where no display is.
  bool drawOffscreenFrames = false;
};

bool addRenderModule(Engine& engine, const RenderOptions& options, std::string* error);

class RenderModule final : public Module, private WindowEvents {
 public:
  RenderModule(std::unique_ptr<Window> window, std::unique_ptr<Renderer> renderer, bool drawOffscreenFrames = false);
  ~RenderModule() override;
  const char* name() const override { return "render"; }
  void attach(Engine& engine) override;
  void render(double alpha) override;
  void detach(Engine& engine) override;

  bool screenshot(const std::string& path, std::string* error);

  // What lights the world and fills the sky; the graphics preset sets its shadows and distances.
  Environment environment;
  // What the frame costs (the preset's resolution scale, anti-aliasing, shadow filter, detail).
  FrameQuality quality;
  // Sets `environment`'s and `quality`'s parts from the preset (graphics_preset.h keeps it).
  void applyPreset(GraphicsPreset preset);
  GraphicsPreset preset() const { return preset_; }
  Renderer& renderer() { return *renderer_; }
  // Meshes drawn every frame in the 3D pass (scenery); culled against the camera.
  std::vector<MeshDraw> meshes;

  Window& window() { return *window_; }
  // Frames drawn so far, how many meshes (and models, and static chunks) passed culling in the
  // last one, and its draw calls (shadow pass included).
  long framesDrawn() const { return framesDrawn_; }
  int meshesDrawn() const { return meshesDrawn_; }
  int drawCalls() const;
  bool displayLost() const { return window_->displayLost(); }
  const WorldList& world() const { return world_; }

  // Cameras and mesh renderers join the lists the first time they are on an active node.
  void componentAdded(Component& component) override;

 private:
  void draw();
  void feedScreenSize();
  Camera* mainCamera();
  void keepWindowSize();
  // WindowEvents
  bool event(const SDL_Event& e) override;
  void key(std::string_view name, bool down) override;
  void mouseButton(int button, bool down, glm::vec2 windowPoint) override;
  void mouseMove(glm::vec2 windowPoint) override;
  void resized(glm::ivec2 size) override;
  void closeRequested() override;
  void focusLost() override;
  glm::vec2 toScreen(glm::vec2 windowPoint) const;

  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  UiBatch batch_;
  WorldList world_;
  std::vector<BatchChunk> chunks_;  // the merge being handed to the renderer
  UiModule* ui_ = nullptr;  // the engine's, attached before this module
  InputDevicesModule* devices_ = nullptr;  // the same; absent offscreen
  InputModule* input_ = nullptr;           // the engine's
  std::unique_ptr<InspectorGui> inspector_;  // F1; absent offscreen
  Ref<Button> pressed_;
  std::vector<Ref<Camera>> cameras_;
  glm::vec2 pointer_{-1, -1};  // screen pixels, y up
  bool pointerHeld_ = false;
  bool drawOffscreenFrames_ = false;
  long framesDrawn_ = 0;
  uint64_t drawnAtFrame_ = 0;  // the step of the last window draw
  int meshesDrawn_ = 0;
  GraphicsPreset preset_ = GraphicsPreset::High;
  PresetPicker picker_;         // a window's first run only
  bool picking_ = false;
  std::string note_;            // the picked preset, on screen for a while
  double noteUntil_ = 0;
  void pickPreset();
};

}  // namespace platform::render
