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
#include "platform/input/input.h"
#include "platform/input/sdl_devices.h"
#include "platform/prefs/prefs_module.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/devtools_gui.h"
#include "platform/render/render_data.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_view.h"
#include "platform/ui/canvas.h"

namespace platform::render {

namespace {
constexpr const char* kWidthKey = "window.width";
constexpr const char* kHeightKey = "window.height";
constexpr const char* kFullscreenKey = "window.fullscreen";
}  // namespace

bool addRenderModule(Engine& engine, const RenderOptions& options, std::string* error) {
  WindowConfig config;
  config.offscreen = options.offscreen;
  if (!options.offscreen) {
    // A kept size below a usable minimum (or a broken value) falls back to the default.
    const int w = PlayerPrefs::GetInt(kWidthKey, 1280), h = PlayerPrefs::GetInt(kHeightKey, 720);
    if (w >= 320 && h >= 240 && w <= 16384 && h <= 16384) config.size = {w, h};
    config.fullscreen = PlayerPrefs::GetInt(kFullscreenKey, 0) != 0;
  }
  auto window = Window::open(config, error);
  if (!window) return false;
  auto renderer = Renderer::create(Application::assetsDir() / "art", error);
  if (!renderer) return false;
  if (!options.offscreen) engine.addModule<InputDevicesModule>();  // before the window: it feeds them
  engine.addModule<RenderModule>(std::move(window), std::move(renderer), options.drawOffscreenFrames);
  return true;
}

RenderModule::RenderModule(std::unique_ptr<Window> window, std::unique_ptr<Renderer> renderer, bool drawOffscreenFrames)
    : window_(std::move(window)), renderer_(std::move(renderer)), drawOffscreenFrames_(drawOffscreenFrames) {}

// The renderer's and the inspector's GL objects go before the context that holds them.
RenderModule::~RenderModule() {
  inspector_.reset();
  renderer_.reset();
}

void RenderModule::attach(Engine& engine) {
  ui_ = engine.module<UiModule>();
  devices_ = engine.module<InputDevicesModule>();
  input_ = engine.module<InputModule>();
  inspector_ = InspectorGui::create(*window_);
  feedScreenSize();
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

void RenderModule::feedScreenSize() {
  if (!ui_) return;
  const glm::vec2 fb(window_->drawableSize());
  if (fb.x <= 0 || fb.y <= 0 || fb == ui_->screen()) return;
  ui_->setScreen(fb);
  ui_->layout();  // this frame's rectangles for the new size
}

void RenderModule::render(double) {
  if (window_->offscreen()) {
    if (drawOffscreenFrames_) {
      draw();
      renderer_->finish();
    }
    return;
  }
  if (window_->displayLost()) return;  // told once, below; nothing more reaches the display
  // Several steps may have run since the last draw: F1 pressed in any of them counts.
  if (inspector_ && input_ && input_->pressedSince("f1", drawnAtFrame_)) inspector_->toggle();
  drawnAtFrame_ = Time::frameCount();
  draw();
  if (picking_) pickPreset();
  window_->swap();
  window_->poll(*this);
  if (window_->displayLost()) {
    log::error("render: the connection to the display was lost; ending the run");
    Application::quit();
  }
}

void RenderModule::detach(Engine&) {
  if (!window_->offscreen()) keepWindowSize();
}

void RenderModule::keepWindowSize() {
  if (!window_->fullscreen()) {
    const glm::ivec2 size = window_->size();
    PlayerPrefs::SetInt(kWidthKey, size.x);
    PlayerPrefs::SetInt(kHeightKey, size.y);
  }
  PlayerPrefs::SetInt(kFullscreenKey, window_->fullscreen() ? 1 : 0);
}

int RenderModule::drawCalls() const { return renderer_->drawCalls(); }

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
  if (world_.takeChunks(chunks_)) {
    renderer_->setStaticChunks(chunks_);
    chunks_.clear();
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
  feedScreenSize();
  if (ui_) {
    UiFrame frame{ui_->scale(), pointerHeld_ ? pressed_.get() : nullptr, pointer_, ui_->focus().focused()};
    buildUiBatch(ui_->drawList(), frame, [this](std::string_view name) -> const SpriteTexture& {
      return renderer_->sprite(name);
    }, renderer_->font(), renderer_->fontTexture(), batch_);
    addGuiLabels(ui_->guiLabels(), renderer_->font(), renderer_->fontTexture(), batch_);
  }
  if (!note_.empty()) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (now < noteUntil_) {
      const UiModule::GuiLabel label{{{0, 8}, {float(fb.x), 40}}, note_, 26, {1, 1, 1, 0.9f}, Text::LowerCenter};
      addGuiLabels({&label, 1}, renderer_->font(), renderer_->fontTexture(), batch_);
    } else {
      note_.clear();
    }
  }
  renderer_->drawUi(batch_, glm::vec2(fb));
  if (inspector_) inspector_->draw();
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

glm::vec2 RenderModule::toScreen(glm::vec2 p) const {
  const glm::vec2 size(window_->size()), fb(window_->drawableSize());
  const glm::vec2 k = size.x > 0 && size.y > 0 ? fb / size : glm::vec2(1, 1);
  return {p.x * k.x, fb.y - p.y * k.y};
}

bool RenderModule::event(const SDL_Event& e) {
  if (inspector_ && inspector_->event(e)) return true;
  return devices_ && devices_->handle(e);
}

void RenderModule::key(std::string_view name, bool down) { Input::internal::setKey(name, down); }

// Keys and pads held when the window lost focus would stay held: the input module lets go.
void RenderModule::focusLost() {
  if (input_) input_->focusLost();
}

void RenderModule::mouseMove(glm::vec2 p) {
  pointer_ = toScreen(p);
  if (pointerHeld_ && ui_) ui_->pointerMove(pointer_);  // an on-screen stick follows a held pointer
}

// Presses go to the canvas's pointer phase, which clicks; the module only remembers which
// button is held, to draw it pressed.
void RenderModule::mouseButton(int button, bool down, glm::vec2 p) {
  pointer_ = toScreen(p);
  if (button != 1 || !ui_) return;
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

// The size is kept in the prefs store when the run ends (detach), not on every step of a drag.
void RenderModule::resized(glm::ivec2) { feedScreenSize(); }

void RenderModule::closeRequested() { Application::quit(); }

}  // namespace platform::render
