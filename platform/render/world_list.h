// What the 3D pass draws of the scenes' MeshRenderers each frame, kept on the CPU so it is
// tested without a display.
//
// Every MeshRenderer that has been on an active node while a RenderModule is attached is
// tracked here (the module learns of them from the engine's live-tree hooks). Each frame
// `gather` sorts the live, active and enabled ones into:
//   - STATIC scenery: a primitive whose node has no mover on it or above it (a node whose drawn
//     pose is published, platform/core/drawn_poses.h: physics' bodies), and which has
//     kept its world matrix and drawn material for kSettleFrames frames. The static renderers
//     are merged per cell into chunks (static_batch.h) once: every plain-colour material (no
//     texture) is an entry of the palette its vertices name, so they share one chunk a cell;
//     a textured one has a chunk key per shared material, and one per look (colour and
//     texture) among renderers' own materials, as has everything past kPaletteSize entries. A
//     merged renderer that moves, changes material or mesh, is disabled or destroyed leaves the
//     merge (a mover is drawn on its own from then on), so what is drawn always matches the
//     scene. Only the cells where a renderer left or joined are merged again: each chunk has a
//     slot (its index in `draws().chunks` and the renderer's), and `takeChunks` hands the
//     renderer the rebuilt cells' chunks in their slots and the slots left empty. A palette
//     entry keeps its index while any chunk names it; when the palette is full, every cell is
//     merged again with a new one.
//   - single draws: everything else, primitives as MeshDraws, models as ModelDraws posed at the
//     scaled time. A renderer on or below a mover is drawn at the mover's published pose (a
//     dynamic body's between its last two fixed steps), carried to the renderer's node by the
//     node's place relative to the mover. Only transforms are read: what moved them is unknown
//     here.
// Colours and textures are read from each renderer's drawn material every frame, so a repainted
// shared material shows at once, merged or not. Nothing is allocated per frame once the lists
// are warm, except when the static merge is rebuilt.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/render/static_batch.h"

namespace platform {
class MeshRenderer;
struct Material;
class Node;
}  // namespace platform

namespace platform::render {

constexpr int kSettleFrames = 2;
// The side of the square cells scenery is merged in: small enough that culling (and the shadow
// pass, which sees a small part of the view) skips most of the city, large enough for few draws.
constexpr float kCellSize = 32.0f;

class WorldList {
 public:
  // The GL texture of a material's main texture (0 when it has none or can't be loaded).
  using TextureOf = std::function<uint32_t(const Material&)>;

  void track(MeshRenderer* renderer);
  // This frame's draws (`extra` first among the single meshes), at scaled time `time`.
  void gather(std::span<const MeshDraw> extra, double time, const TextureOf& textureOf);
  WorldDraws draws() const { return {meshes_, models_, looks_, palette_}; }

  // The chunks merged since the last call, each with its slot, and the slots emptied since (then
  // given to Renderer::updateStaticChunks); false when the merge did not change.
  bool takeChunks(std::vector<BatchChunk>& out, std::vector<uint32_t>* emptied = nullptr);
  // Where `node` is drawn this frame: its world matrix, carried to the published pose of the
  // mover on or above it (the camera riding a bus is moved the same way as the bus).
  glm::mat4 drawnMatrix(const Node& node) const;

  // What the merge holds: how many renderers, in how many chunks.
  int staticCount() const { return staticCount_; }
  size_t chunkCount() const { return chunkCount_; }
  size_t tracked() const { return entries_.size(); }
  // Cells merged since the list was made (a cell once for each time it was merged again).
  long cellsMerged() const { return cellsMerged_; }

 private:
  enum class State : uint8_t { Settling, Static, Single };
  using Cell = std::pair<int64_t, int64_t>;  // x, z in kCellSize
  struct Entry {
    Ref<MeshRenderer> renderer;
    State state = State::Settling;
    int settled = 0;                    // frames unchanged while settling
    glm::mat4 matrix{1.0f};             // the world matrix when last seen (settling, static)
    const Material* material = nullptr;  // the drawn material when last seen
    Color color;                         // and its look then
    const void* texture = nullptr;
    std::string mesh;                   // the mesh name the model below was found by
    std::shared_ptr<const ModelData> model;
    Cell cell;                          // the cell it is merged in (static)
    int palette = -1;                   // the palette entry its vertices name (static), or -1
  };
  bool unchanged(Entry& e, MeshRenderer& r, const glm::mat4& world) const;
  static void remember(Entry& e, MeshRenderer& r, const glm::mat4& world);
  static Cell cellOf(const glm::mat4& world);
  void rebuild();
  void freeSlot(uint32_t slot);
  const ModelData* modelOf(Entry& e, MeshRenderer& r);

  std::vector<Entry> entries_;
  std::vector<MeshDraw> meshes_;
  std::vector<ModelDraw> models_;
  std::vector<ChunkLook> looks_;
  std::vector<Ref<MeshRenderer>> chunkLeaders_;  // by slot: a member of its chunk, whose material it draws
  std::vector<Ref<MeshRenderer>> paletteLeaders_;  // the same for each palette entry
  std::vector<glm::vec4> palette_;
  // Merge keys that outlive one merge: an own material's look, a plain colour's palette entry.
  std::map<std::tuple<float, float, float, float, const void*>, uint64_t> lookKeys_;
  std::map<uint64_t, int> paletteOf_;
  bool paletteFull_ = false;  // a colour found no entry: the next merge starts the palette again
  std::map<Cell, std::vector<uint32_t>> cellSlots_;  // each merged cell's chunks
  std::set<Cell> dirty_;                             // cells to merge again
  std::vector<uint32_t> freeSlots_;
  std::vector<BatchChunk> pending_;
  std::vector<uint32_t> emptied_;
  bool chunksChanged_ = false;
  int staticCount_ = 0;
  size_t chunkCount_ = 0;
  long cellsMerged_ = 0;
};

}  // namespace platform::render
