// The OpenGL 3.3 renderer: a 3D pass (sky clear, sun and ambient light, distance fog, culled
// primitive meshes) and the UI pass (a UiBatch of sprites and text on top).
//
// `Renderer::create` needs a current OpenGL 3.3 core context (window.h). It compiles its
// shaders, makes the primitive meshes and bakes the UI font once; it gives null with one line
// in *error when the font can't be loaded or a shader does not compile. Sprites are read from
// the art folder on first use and kept for the renderer's life; a sprite that can't be loaded
// is logged once (naming the file) and drawn as a plain rectangle of its tint.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/ui_batch.h"

namespace platform::render {

struct SpriteTexture {
  uint32_t texture = 0;  // 0: not loaded (drawn plain)
  glm::vec2 size{0, 0};
  SliceBorder border;
};

class Renderer {
 public:
  static std::unique_ptr<Renderer> create(std::filesystem::path artDir, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sets the viewport and clears colour and depth to the sky.
  void begin(glm::ivec2 framebuffer, const Environment& environment);
  // Draws the meshes seen by `camera`; returns how many passed the frustum test.
  int drawWorld(const CameraView& camera, const Environment& environment, std::span<const MeshDraw> meshes);
  // Draws the batch over everything (no depth test, alpha blended). `screen` is the size the
  // batch's coordinates are in.
  void drawUi(const UiBatch& batch, glm::vec2 screen);
  // The framebuffer as RGBA rows from the top down.
  std::vector<uint8_t> readPixels(glm::ivec2 framebuffer) const;

  const SpriteTexture& sprite(std::string_view name);
  const FontAtlas& font() const { return font_; }
  uint32_t fontTexture() const { return fontTexture_; }

 private:
  explicit Renderer(FontAtlas font) : font_(std::move(font)) {}
  bool setUp(std::string* error);

  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t indexCount = 0;
    float radius = 0;
  };
  std::filesystem::path artDir_;
  FontAtlas font_;
  uint32_t fontTexture_ = 0, whiteTexture_ = 0;
  uint32_t uiProgram_ = 0, uiVao_ = 0, uiVbo_ = 0;
  size_t uiCapacity_ = 0;  // vertices the UI buffer holds
  int32_t uiScreen_ = -1, uiAlphaOnly_ = -1;
  uint32_t meshProgram_ = 0;
  int32_t uMvp_ = -1, uModel_ = -1, uColor_ = -1, uSun_ = -1, uSunColor_ = -1, uAmbient_ = -1, uEye_ = -1,
          uFog_ = -1, uSky_ = -1;
  GpuMesh meshes_[static_cast<int>(Primitive::Count)];
  std::map<std::string, SpriteTexture, std::less<>> sprites_;
};

}  // namespace platform::render
