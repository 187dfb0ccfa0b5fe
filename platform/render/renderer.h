// The OpenGL 3.3 renderer: a 3D pass (sky clear, sun and ambient light with a shadow map,
// distance fog; primitive meshes, glTF models with their skins posed, the static scenery's
// merged chunks; all culled against the camera's frustum) and the UI pass (a UiBatch of sprites
// and text on top).
//
// The sun's shadow map is one cascade: a square depth map fitted around the part of the main
// camera's view nearer than Environment::shadowDistance, snapped to whole texels so that it
// does not shimmer as the camera moves. What lies beyond it is lit without shadow. The map holds
// the casters' faces turned away from the sun: a lit face is never compared with itself (no
// acne), and the ground, which has no such face below it, costs the map nothing.
//
// The lit pass draws what passed culling nearest the eye first, so that a software rasteriser's
// early depth test skips shading what lies behind.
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
#include "platform/render/model.h"
#include "platform/render/static_batch.h"
#include "platform/render/ui_batch.h"

namespace platform::render {

struct SpriteTexture {
  uint32_t texture = 0;  // 0: not loaded (drawn plain)
  glm::vec2 size{0, 0};
  SliceBorder border;
  Box visible{{0, 0}, {1, 1}};  // the part that is not clear (ui_batch.h's visibleArea)
};

// A model to draw: its CPU data (kept alive by its owner while drawn), where, a colour that
// multiplies its parts' own, a texture that replaces theirs (0: their own), and the time its
// first animation is posed at.
struct ModelDraw {
  const ModelData* model = nullptr;
  glm::mat4 matrix{1.0f};
  glm::vec4 color{1, 1, 1, 1};
  uint32_t texture = 0;
  double time = 0;
};

// How each static chunk looks this frame (its material's colour and texture), by chunk index.
struct ChunkLook {
  glm::vec4 color{1, 1, 1, 1};
  uint32_t texture = 0;
};

struct WorldDraws {
  std::span<const MeshDraw> meshes;
  std::span<const ModelDraw> models;
  std::span<const ChunkLook> chunks;  // one per chunk given to setStaticChunks; fewer: the rest skipped
};

class Renderer {
 public:
  static std::unique_ptr<Renderer> create(std::filesystem::path artDir, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sets the viewport and clears colour and depth to the sky.
  void begin(glm::ivec2 framebuffer, const Environment& environment);
  // Draws what `camera` sees of `draws` and the static chunks, with the sun's shadows; returns
  // how many meshes, models and chunks passed the frustum test.
  int drawWorld(const CameraView& camera, const Environment& environment, const WorldDraws& draws);
  int drawWorld(const CameraView& camera, const Environment& environment, std::span<const MeshDraw> meshes) {
    return drawWorld(camera, environment, WorldDraws{meshes, {}, {}});
  }
  // Replaces the static scenery's chunks with GPU copies of these.
  void setStaticChunks(std::span<const BatchChunk> chunks);
  size_t staticChunkCount() const { return chunks_.size(); }
  // Draw calls of the last drawWorld, shadow pass included.
  int drawCalls() const { return drawCalls_; }
  // A texture of these RGBA pixels (top row first), kept for the renderer's life.
  uint32_t textureOf(const ModelImage& image);
  // Draws the batch over everything (no depth test, alpha blended). `screen` is the size the
  // batch's coordinates are in.
  void drawUi(const UiBatch& batch, glm::vec2 screen);
  // Waits until the GPU has drawn what was asked.
  void finish() const;
  // The framebuffer as RGBA rows from the top down.
  std::vector<uint8_t> readPixels(glm::ivec2 framebuffer) const;

  const SpriteTexture& sprite(std::string_view name);
  const FontAtlas& font() const { return font_; }
  uint32_t fontTexture() const { return fontTexture_; }

 private:
  explicit Renderer(FontAtlas font) : font_(std::move(font)) {}
  bool setUp(std::string* error);
  bool setUpWorld(std::string* error);
  void tearDownWorld();

  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t indexCount = 0;
    float radius = 0;
    glm::vec3 center{0.0f};
  };
  struct GpuModel {
    std::vector<GpuMesh> parts;
    std::vector<uint32_t> textures;  // by part; 0 none
  };
  // The world program's uniforms, for the lit pass and the depth-only shadow pass.
  struct WorldProgram {
    uint32_t id = 0;
    int32_t viewProjection = -1, model = -1, normal = -1, skinned = -1, joints = -1, color = -1, texture = -1,
            flipV = -1, sun = -1, sunColor = -1, ambient = -1, eye = -1, fog = -1, sky = -1, light = -1, shadow = -1,
            shadowOn = -1, texel = -1;
  };
  enum class Pass { Shadow, Lit };
  const GpuModel& gpuModel(const ModelData& model);
  int drawScene(Pass pass, const glm::mat4& viewProjection, const WorldDraws& draws, const glm::vec3& eye,
                float fogEnd);
  // The program a draw of this pass with this texture (0: none) uses, made current.
  const WorldProgram& programFor(bool lit, uint32_t texture);
  void drawModel(const ModelDraw& draw, bool lit);
  void drawMesh(const WorldProgram& p, const GpuMesh& mesh, const glm::mat4& model, const glm::vec4& color,
                uint32_t texture, bool flipV, bool lit);
  glm::mat4 fitShadow(const CameraView& camera, const Environment& environment) const;
  std::filesystem::path artDir_;
  FontAtlas font_;
  uint32_t fontTexture_ = 0, whiteTexture_ = 0;
  uint32_t uiProgram_ = 0, uiVao_ = 0, uiVbo_ = 0;
  size_t uiCapacity_ = 0;  // vertices the UI buffer holds
  int32_t uiScreen_ = -1, uiAlphaOnly_ = -1;
  WorldProgram lit_, litTextured_, depth_;  // lit without a texture, lit with one, depth only
  uint32_t inUse_ = 0;                      // the program current in the 3D pass
  uint32_t shadowFbo_ = 0, shadowTexture_ = 0;
  GpuMesh meshes_[static_cast<int>(Primitive::Count)];
  std::vector<GpuMesh> chunks_;
  std::map<const ModelData*, GpuModel> models_;
  std::vector<uint32_t> imageTextures_;
  enum class DrawKind : uint8_t { Chunk, Mesh, Model };
  struct Ordered {
    float distance;  // squared, from the eye to the draw's centre
    DrawKind kind;
    uint32_t index;
  };
  std::vector<Ordered> order_;  // this pass's draws after culling; only grows
  std::vector<glm::mat4> globals_;  // a model's node matrices while it is drawn; only grows
  int drawCalls_ = 0;
  unsigned frontFace_ = 0x0901;  // GL_CCW: the winding of front faces in the pass being drawn
  std::map<std::string, SpriteTexture, std::less<>> sprites_;
};

}  // namespace platform::render
