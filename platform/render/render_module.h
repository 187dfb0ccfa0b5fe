// The drawing run's module: the renderer that draws each frame into the window.
//
// `addRenderModule(engine, options, &error)` opens the window (platform/window/window_module.h:
// at the size kept in the prefs store, or, with `offscreen`, an offscreen context for a
// headless run's screenshot), makes the renderer on its context, and adds this module and then
// the window's after the standard ones. It returns false with one line in *error when no window
// or context can be had; the engine is left as it was.
//
// Each frame, in `render(alpha)` (after onGUI, and after physics' render call has published
// where its bodies are drawn, platform/core/drawn_poses.h): the 3D pass through the main camera
// (the scenes' MeshRenderers as world_list.h sorts them, static scenery merged, moved nodes at
// their published poses, plus `meshes`), then the canvas's draw list with Image sprites and
// tints (nine-sliced where the sprite says so) and Text, scaled for the window, a button's
// Image darkened while it is held (UiModule::heldButton) and greyed while it is not
// interactable, and last the window's overlay (the developer tools). The window's module, after this
// one, swaps the buffers and reads the events. Nothing is drawn after the display was lost.
// An offscreen module draws only when asked for a screenshot.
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
#include "platform/render/world_list.h"

namespace platform {
class MeshRenderer;
class UiModule;
class Window;
}  // namespace platform

namespace platform::render {

class Camera;
class Renderer;

struct RenderOptions {
  bool offscreen = false;
  // An offscreen module draws (and waits for) every frame, as a window would: for measuring
  // the draw where no display is.
  bool drawOffscreenFrames = false;
};

bool addRenderModule(Engine& engine, const RenderOptions& options, std::string* error);

class RenderModule final : public Module {
 public:
  RenderModule(std::shared_ptr<Window> window, std::unique_ptr<Renderer> renderer, bool drawOffscreenFrames = false);
  ~RenderModule() override;
  const char* name() const override { return "render"; }
  void attach(Engine& engine) override;
  void render(double alpha) override;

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
  int uiDrawCalls() const;  // of the last frame's UI pass
  const WorldList& world() const { return world_; }

  // Cameras and mesh renderers join the lists the first time they are on an active node.
  void componentAdded(Component& component) override;

 private:
  void draw();
  Camera* mainCamera();

  std::shared_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  UiBatch batch_;
  WorldList world_;
  std::vector<BatchChunk> chunks_;  // the cells merged again, being handed to the renderer
  std::vector<uint32_t> emptied_;   // and the chunk slots they left empty
  UiModule* ui_ = nullptr;  // the engine's, attached before this module
  std::vector<Ref<Camera>> cameras_;
  bool drawOffscreenFrames_ = false;
  long framesDrawn_ = 0;
  int meshesDrawn_ = 0;
  GraphicsPreset preset_ = GraphicsPreset::High;
  PresetPicker picker_;         // a window's first run only
  bool picking_ = false;
  std::string note_;            // the picked preset, on screen for a while
  double noteUntil_ = 0;
  void pickPreset();
};

}  // namespace platform::render
