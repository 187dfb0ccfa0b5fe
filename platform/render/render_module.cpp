#include "platform/render/render_module.h"

#include <stb/stb_image_write.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/render_data.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_view.h"
#include "platform/ui/canvas.h"
#include "platform/window/window_module.h"

namespace platform::render {

bool addRenderModule(Engine& engine, const RenderOptions& options, std::string* error) {
  std::shared_ptr<Window> window = openWindow({.offscreen = options.offscreen}, error);
  if (!window) return false;
  auto renderer = Renderer::create(Application::assetsDir() / "art", error);
  if (!renderer) return false;
  engine.addModule<RenderModule>(window, std::move(renderer), options.drawOffscreenFrames);
  addWindowModule(engine, std::move(window));
  return true;
}

RenderModule::RenderModule(std::shared_ptr<Window> window, std::unique_ptr<Renderer> renderer, bool drawOffscreenFrames)
    : window_(std::move(window)), renderer_(std::move(renderer)), drawOffscreenFrames_(drawOffscreenFrames) {}

// The renderer's GL objects go while the context that holds them is still there: the module
// shares the window with the window's module, so the context outlives both.
RenderModule::~RenderModule() { renderer_.reset(); }

void RenderModule::attach(Engine& engine) {
  ui_ = engine.module<UiModule>();
  const std::optional<GraphicsPreset> kept = keptPreset();
  applyPreset(kept.value_or(GraphicsPreset::High));
  picking_ = !kept && !window_->offscreen();
}

void RenderModule::applyPreset(GraphicsPreset preset) {
  preset_ = preset;
  const GraphicsSettings settings = settingsOf(preset);
  applyTo(settings, environment);
  quality = settings.frame;
  picking_ = false;  // a preset chosen (or set by the run) is not measured over
}

// The first run measures its frames at High and keeps the preset they allow.
void RenderModule::pickPreset() {
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const std::optional<GraphicsPreset> picked = picker_.frame(now, meshesDrawn_ > 0);
  if (!picked) return;
  setGraphicsPreset(*picked);
  char median[32];
  std::snprintf(median, sizeof median, "%.1f", picker_.medianMs());
  note_ = std::string("Graphics: ") + presetName(*picked) + " (picked for this machine; change it in Settings)";
  log::info(std::string("render: graphics preset ") + presetName(*picked) + ", picked from a median frame of " + median +
            " ms at High");
  noteUntil_ = now + 6.0;
}

void RenderModule::render(double) {
  if (window_->offscreen()) {
    if (drawOffscreenFrames_) {
      draw();
      renderer_->finish();
    }
    return;
  }
  if (window_->displayLost()) return;  // the window's module swaps and reads the events
  draw();
  if (picking_) pickPreset();
}

int RenderModule::drawCalls() const { return renderer_->drawCalls(); }
int RenderModule::uiDrawCalls() const { return renderer_->uiDrawCalls(); }

void RenderModule::componentAdded(Component& component) {
  // The lists keep what was ever live and skip what is not live now, so each joins once.
  if (auto* camera = dynamic_cast<Camera*>(&component)) {
    if (!camera->tracked_) cameras_.emplace_back(camera);
    camera->tracked_ = true;
  } else if (auto* renderer = dynamic_cast<MeshRenderer*>(&component)) {
    if (!renderer->tracked_) world_.track(renderer);
    renderer->tracked_ = true;
  }
}

Camera* RenderModule::mainCamera() {
  // Cameras that went away leave the list here, so it never grows past the live ones by much.
  std::erase_if(cameras_, [](const Ref<Camera>& c) { return !c; });
  Camera* first = nullptr;
  for (const Ref<Camera>& ref : cameras_) {
    Camera* c = ref.get();
    if (!c->isActiveAndEnabled()) continue;
    if (c->node()->compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void RenderModule::draw() {
  const glm::ivec2 fb = window_->drawableSize();
  renderer_->begin(fb, environment, quality);
  meshesDrawn_ = 0;
  world_.gather(meshes, Time::time(), [this](const Material& m) -> uint32_t {
    return m.mainTexture ? renderer_->sprite(m.mainTexture->name).texture : 0;
  });
  if (world_.takeChunks(chunks_, &emptied_)) {
    renderer_->updateStaticChunks(chunks_, emptied_);
    chunks_.clear();
    emptied_.clear();
  }
  if (Camera* camera = mainCamera()) {
    CameraView view = viewOf(*camera, fb.y > 0 ? float(fb.x) / float(fb.y) : 1.0f);
    // A camera on a body moves with the body's interpolated pose, so the two do not jitter
    // against each other.
    const Node& eye = *camera->node();
    const glm::mat4 moved = world_.drawnMatrix(eye) * glm::inverse(eye.localToWorld());
    if (moved != glm::mat4(1.0f)) {
      view.view = view.view * glm::inverse(moved);
      view.eye = glm::vec3(moved * glm::vec4(view.eye, 1.0f));
    }
    meshesDrawn_ = renderer_->drawWorld(view, environment, world_.draws());
  }
  batch_.setPlain(renderer_->uiTexture(), renderer_->uiWhite());
  if (ui_) {
    UiFrame frame{ui_->scale(), ui_->heldButton(), ui_->shownPointer(), ui_->focus().focused()};
    buildUiBatch(ui_->drawList(), frame, [this](std::string_view name) -> const SpriteTexture& {
      return renderer_->uiSprite(name);
    }, renderer_->font(), renderer_->fontTexture(), batch_);
    addGuiLabels(ui_->guiLabels(), renderer_->font(), renderer_->fontTexture(), batch_);
  }
  if (!note_.empty()) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (now < noteUntil_) {
      // Under the HUD's top rows, over the sky: the first pick comes in a level, whose bottom edge
      // holds the speed and gear readout.
      const UiModule::GuiLabel label{{{0, 0.72f * float(fb.y)}, {float(fb.x), 40}}, note_, 26, {1, 1, 1, 0.9f},
                                     Text::LowerCenter};
      addGuiLabels({&label, 1}, renderer_->font(), renderer_->fontTexture(), batch_);
    } else {
      note_.clear();
    }
  }
  renderer_->drawUi(batch_, glm::vec2(fb));
  window_->drawOverlay();
  ++framesDrawn_;
}

bool RenderModule::screenshot(const std::string& path, std::string* error) {
  draw();
  const glm::ivec2 fb = window_->drawableSize();
  const std::vector<uint8_t> pixels = renderer_->readPixels(fb);
  errno = 0;
  if (!stbi_write_png(path.c_str(), fb.x, fb.y, 4, pixels.data(), fb.x * 4)) {
    if (error) *error = "cannot write the screenshot " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

}  // namespace platform::render
