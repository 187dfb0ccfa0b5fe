// The OpenGL 3.3 renderer: a 3D pass (sky clear, sun and ambient light with a shadow map,
// distance fog; primitive meshes, glTF models with their skins posed, the static scenery's
// merged chunks; all culled against the camera's frustum) and the UI pass (a UiBatch of sprites
// and text on top).
//
// The sun's shadow map is one cascade over the part of the main camera's view nearer than
// Environment::shadowDistance, fitted and kept as shadow_fit.h says. It is two depth maps: the
// static chunks', drawn only when the map is fitted anew or the chunks change, and the one
// sampled, a copy of it into which what moves is drawn each frame, restored from the static
// one only where movers were or are. The maps hold the casters' faces turned away from the sun:
// a lit face is never compared with itself (no acne), and the ground, which has no such face
// below it, costs the map nothing. Casters are drawn nearest the sun first. What lies beyond the
// map is lit without shadow. The lit pass reads it through four filtered taps (soft edges, no
// stairs) on draws nearer than half the shadows' reach, else one; at a lower quality one; a draw
// wholly past the reach reads nothing (its program has no tap).
//
// Light is worked out in linear terms: colours (materials, textures, the sky) are sRGB and are
// squared on the way in and rooted on the way out (gamma 2, cheap per fragment), so sunlit and
// shadowed sides keep their hue. The ambient comes from the sky above and the ground below,
// mixed by the way a surface faces; fog fades to the sky's colour, reaching it at fogEnd, so
// the world's edge meets the horizon. The sun, fog, camera and shadow map's place reach the
// shaders in one uniform buffer a frame.
//
// The lit pass draws what passed culling nearest the eye first, so that a software rasteriser's
// early depth test skips shading what lies behind. With a resolution scale below 1 or
// anti-aliasing, the 3D pass draws into a frame of its own, drawn into the window's (scaled up,
// through the edge filter when anti-aliasing) before the UI is drawn at full size and sharp.
// Anti-aliasing is a post filter, not multisampling: under a software rasteriser four samples
// cost several times the frame, one filtered full-screen pass about one more fill.
//
// `Renderer::create` needs a current OpenGL 3.3 core context (window.h). It compiles its
// shaders, makes the primitive meshes and bakes the UI font once; it gives null with one line
// in *error when the font can't be loaded or a shader does not compile. Sprites are read from
// the art folder on first use and kept for the renderer's life; a sprite that can't be loaded
// is logged once (naming the file) and drawn as a plain rectangle of its tint. The UI's sprites,
// the font's glyphs and a white spot for plain rectangles share one atlas (ui_atlas.h), so the
// canvas is one draw; its mipmaps are made again before a UI pass that follows new sprites.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/model.h"
#include "platform/render/shadow_fit.h"
#include "platform/render/static_batch.h"
#include "platform/render/ui_atlas.h"
#include "platform/render/ui_batch.h"

namespace platform::render {

struct SpriteTexture {
  uint32_t texture = 0;  // 0: not loaded (drawn plain)
  glm::vec2 size{0, 0};
  SliceBorder border;
  Box visible{{0, 0}, {1, 1}};  // the part that is not clear (ui_batch.h's visibleArea)
  Box uv{{0, 0}, {1, 1}};       // its rectangle in `texture` (the UI atlas's, or all of its own)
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

// What a frame costs, from the graphics preset (graphics_preset.h).
struct FrameQuality {
  float resolutionScale = 1.0f;  // of the 3D pass against the framebuffer, 0.25..1
  bool antiAlias = false;        // the edge filter over the 3D pass
  bool softShadows = true;       // four filtered taps of the shadow map, else one
  // Small movers (people, props: a sphere under kDetailRadius) farther than this are not drawn;
  // 0 draws them all.
  float detailDistance = 0.0f;
};
constexpr float kDetailRadius = 2.0f;

// The plain colours static chunks' vertices draw with (MeshVertex::material), sRGB.
constexpr size_t kPaletteSize = 256;

struct WorldDraws {
  std::span<const MeshDraw> meshes;
  std::span<const ModelDraw> models;
  std::span<const ChunkLook> chunks;  // one per chunk given to setStaticChunks; fewer: the rest skipped
  std::span<const glm::vec4> palette;  // up to kPaletteSize
};

class Renderer {
 public:
  static std::unique_ptr<Renderer> create(std::filesystem::path artDir, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sets up the 3D pass's target for this quality and clears colour and depth to the sky.
  void begin(glm::ivec2 framebuffer, const Environment& environment, const FrameQuality& quality = {});
  // Draws what `camera` sees of `draws` and the static chunks, with the sun's shadows; returns
  // how many meshes, models and chunks passed the frustum test.
  int drawWorld(const CameraView& camera, const Environment& environment, const WorldDraws& draws);
  int drawWorld(const CameraView& camera, const Environment& environment, std::span<const MeshDraw> meshes) {
    return drawWorld(camera, environment, WorldDraws{meshes, {}, {}});
  }
  // Puts GPU copies of these static chunks in their slots (BatchChunk::slot, the index of their
  // look in WorldDraws::chunks) and empties the `emptied` slots, first; the other slots are
  // kept. The shadow map's static layer is drawn again.
  void updateStaticChunks(std::span<const BatchChunk> chunks, std::span<const uint32_t> emptied);
  // Draw calls of the last drawWorld, shadow pass included.
  int drawCalls() const { return drawCalls_; }
  // Triangles those draws submitted.
  long triangles() const { return triangles_; }
  // A texture of these RGBA pixels (top row first), kept for the renderer's life.
  uint32_t textureOf(const ModelImage& image);
  // Draws the batch over everything (no depth test, alpha blended), after the 3D pass's frame is
  // resolved into the framebuffer. `screen` is the size the batch's coordinates are in.
  void drawUi(const UiBatch& batch, glm::vec2 screen);
  // The shadow pass's casters in the last drawWorld: static ones (drawn only when the map was
  // fitted again), moving ones.
  int staticCastersDrawn() const { return staticCasters_; }
  int movingCastersDrawn() const { return movingCasters_; }
  // Waits until the GPU has drawn what was asked.
  void finish() const;
  // The framebuffer as RGBA rows from the top down.
  std::vector<uint8_t> readPixels(glm::ivec2 framebuffer) const;

  // A sprite as a texture of its own, for the world's materials.
  const SpriteTexture& sprite(std::string_view name);
  // A sprite for the UI: a rectangle of the UI atlas (ui_atlas.h), which also holds the font's
  // glyphs and the white spot plain rectangles sample, or a texture of its own when it doesn't
  // fit there.
  const SpriteTexture& uiSprite(std::string_view name);
  const FontAtlas& font() const { return font_; }
  uint32_t fontTexture() const { return uiAtlas_; }
  uint32_t uiTexture() const { return uiAtlas_; }
  glm::vec2 uiWhite() const { return uiWhite_; }
  // Draw calls of the last drawUi.
  int uiDrawCalls() const { return uiDrawCalls_; }

 private:
  explicit Renderer(FontAtlas font) : font_(std::move(font)) {}
  bool setUp(std::string* error);
  void makeUiAtlas();
  bool setUpWorld(std::string* error);
  void tearDownWorld();
  void resolveScene();
  void sceneTarget(glm::ivec2 size);
  void shadowTargets(int size);
  void drawShadows(const CameraView& camera, const Environment& environment, const WorldDraws& draws);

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
    int32_t viewProjection = -1, model = -1, normal = -1, skinned = -1, joints = -1, color = -1, flipV = -1;
  };
  const GpuModel& gpuModel(const ModelData& model);
  enum Kinds : int { kChunks = 1, kMovers = 2 };
  // Fills order_ with the draws of these kinds that `keep(centre, radius)`, sorted by `depth`
  // (nearest first), and gives the number.
  template <class Keep, class Depth>
  int collect(const WorldDraws& draws, int kinds, Keep keep, Depth depth);
  // Draws order_ with this view-projection, lit or depth only.
  void drawOrdered(const WorldDraws& draws, const glm::mat4& viewProjection, bool lit);
  // The program a draw of this pass with this texture (0: none) uses, made current.
  // `taps`: how many of the shadow map's a lit draw reads per fragment, as tapsFor says (0, 1 or 4
  // as kind 0, 1, 2).
  const WorldProgram& programFor(bool lit, uint32_t texture, int taps);
  void drawModel(const ModelDraw& draw, bool lit, int taps);
  void drawMesh(const WorldProgram& p, const GpuMesh& mesh, const glm::mat4& model, const glm::vec4& color,
                uint32_t texture, bool flipV, bool lit);
  std::filesystem::path artDir_;
  FontAtlas font_;
  uint32_t whiteTexture_ = 0;
  uint32_t uiAtlas_ = 0;
  std::optional<UiAtlas> uiPacker_;
  glm::vec2 uiWhite_{0, 0};
  bool uiAtlasChanged_ = false;  // its mipmaps are made again before the next drawUi
  int uiDrawCalls_ = 0;
  uint32_t uiProgram_ = 0, uiVao_ = 0, uiVbo_ = 0;
  size_t uiCapacity_ = 0;  // vertices the UI buffer holds
  int32_t uiScreen_ = -1;
  static constexpr int kTapKinds = 3;  // shadow taps: none, one, four
  WorldProgram lit_[2][kTapKinds];     // [textured][shadow taps]
  WorldProgram depth_;                 // depth only, for the shadow maps
  std::array<WorldProgram*, 2 * kTapKinds + 1> programs();
  float shadowReach_ = 0;  // this frame's shadow distance; 0: no shadows
  uint32_t inUse_ = 0;      // the program current in the 3D pass
  uint32_t frameUbo_ = 0;   // the sun, fog, camera and shadow map of this frame
  uint32_t paletteUbo_ = 0;  // the static chunks' colours of this frame
  // The shadow maps: the static chunks' layer and the one sampled (static plus movers).
  uint32_t staticFbo_ = 0, staticTexture_ = 0, shadowFbo_ = 0, shadowTexture_ = 0;
  int mapSize_ = 0;
  ShadowFit fit_;
  bool staticLayerStale_ = true;  // the chunks changed since the static layer was drawn
  glm::ivec4 moversRect_{0};      // the texels movers wrote last frame
  int staticCasters_ = 0, movingCasters_ = 0;
  // The 3D pass's own frame (resolution scale, anti-aliasing) and the edge filter.
  uint32_t defaultTarget_ = 0;  // the context's framebuffer, read once
  uint32_t sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  glm::ivec2 sceneSize_{0, 0}, sceneTargetSize_{0, 0}, framebuffer_{0, 0};
  uint32_t edgeProgram_ = 0;
  int32_t edgeTexel_ = -1;
  bool sceneOwn_ = false;  // this frame's 3D pass draws into sceneFbo_
  FrameQuality quality_;
  GpuMesh meshes_[static_cast<int>(Primitive::Count)];
  std::vector<GpuMesh> chunks_;
  std::map<const ModelData*, GpuModel> models_;
  std::vector<uint32_t> imageTextures_;
  enum class DrawKind : uint8_t { Chunk, Mesh, Model };
  struct Ordered {
    float distance;  // squared, from the eye to the draw's centre
    float radius;
    DrawKind kind;
    uint32_t index;
  };
  std::vector<Ordered> order_;  // this pass's draws after culling; only grows
  int tapsFor(const Ordered& draw) const;  // the lit pass's shadow taps kind for this draw
  std::vector<glm::mat4> globals_;  // a model's node matrices while it is drawn; only grows
  int drawCalls_ = 0;
  long triangles_ = 0;
  unsigned frontFace_ = 0x0901;  // GL_CCW: the winding of front faces in the pass being drawn
  std::map<std::string, SpriteTexture, std::less<>> sprites_, uiSprites_;
};

}  // namespace platform::render
