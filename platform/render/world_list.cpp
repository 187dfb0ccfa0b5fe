#include "platform/render/world_list.h"

#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "platform/core/drawn_poses.h"
#include "platform/core/node.h"
#include "platform/render/render_data.h"

namespace platform::render {

namespace {
glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The nearest node at or above `node` that a module moves (a body's); null when none is.
const Node* moverOf(const Node& node) {
  Engine* engine = Engine::current();
  return engine ? engine->drawnPoses().moverOf(node) : nullptr;
}
}  // namespace

void WorldList::track(MeshRenderer* renderer) { entries_.push_back({Ref<MeshRenderer>(renderer)}); }

glm::mat4 WorldList::drawnMatrix(const Node& node) const {
  Engine* engine = Engine::current();
  return engine ? engine->drawnPoses().drawnMatrix(node) : node.localToWorld();
}

// A shared material may be repainted in place (its chunk follows); an own one must keep its
// look, as it shares a chunk with others that look the same.
bool WorldList::unchanged(Entry& e, MeshRenderer& r, const glm::mat4& world) const {
  const Material& m = r.drawnMaterial();
  return world == e.matrix && &m == e.material && primitiveNamed(r.mesh).has_value() &&
         (!m.name.empty() || (m.color == e.color && m.mainTexture.get() == e.texture));
}

void WorldList::remember(Entry& e, MeshRenderer& r, const glm::mat4& world) {
  const Material& m = r.drawnMaterial();
  e.matrix = world;
  e.material = &m;
  e.color = m.color;
  e.texture = m.mainTexture.get();
}

const ModelData* WorldList::modelOf(Entry& e, MeshRenderer& r) {
  if (e.mesh != r.mesh || !e.model) {
    e.mesh = r.mesh;
    auto* materials = Engine::currentModule<MaterialsModule>();
    e.model = materials ? materials->model(r.mesh) : nullptr;
  }
  return e.model.get();
}

void WorldList::gather(std::span<const MeshDraw> extra, double time, const TextureOf& textureOf) {
  meshes_.assign(extra.begin(), extra.end());
  models_.clear();
  // Renderers that are gone leave the list; a merged one takes its chunk with it.
  std::erase_if(entries_, [this](const Entry& e) {
    if (e.renderer) return false;
    if (e.state == State::Static) rebuild_ = true;
    return true;
  });
  for (Entry& e : entries_) {
    MeshRenderer& r = *e.renderer.get();
    const Node* node = r.node();
    if (!node || !r.isActiveAndEnabled() || r.mesh.empty()) {
      if (e.state == State::Static) rebuild_ = true;
      if (e.state != State::Single) e.state = State::Settling, e.settled = 0;
      continue;
    }
    const std::optional<Primitive> primitive = primitiveNamed(r.mesh);
    if (e.state == State::Settling || e.state == State::Static) {
      const glm::mat4 world = node->localToWorld();
      const bool same = unchanged(e, r, world);
      if (e.state == State::Static) {
        if (same) continue;  // drawn in its chunk
        e.state = State::Single;  // it moves or changed: drawn on its own from now on
        rebuild_ = true;
      } else if (!primitive || moverOf(*node)) {
        e.state = State::Single;
      } else if (same) {
        if (++e.settled >= kSettleFrames) rebuild_ = true;
      } else {
        remember(e, r, world);
        e.settled = 0;
      }
    }
    const Material& material = r.drawnMaterial();
    const glm::vec4 color = toVec(material.color);
    const uint32_t texture = textureOf(material);
    if (primitive) {
      meshes_.push_back({*primitive, drawnMatrix(*node), color, texture});
    } else if (const ModelData* model = modelOf(e, r)) {
      models_.push_back({model, drawnMatrix(*node), color, texture, time});
    }
  }
  if (rebuild_) rebuild();
  palette_.resize(paletteLeaders_.size());
  for (size_t i = 0; i < paletteLeaders_.size(); ++i)
    if (MeshRenderer* leader = paletteLeaders_[i].get()) palette_[i] = toVec(leader->drawnMaterial().color);
  looks_.resize(chunkLeaders_.size());
  for (size_t i = 0; i < chunkLeaders_.size(); ++i) {
    MeshRenderer* leader = chunkLeaders_[i].get();
    if (!leader) continue;  // rebuilt next frame
    const Material& m = leader->drawnMaterial();
    looks_[i] = {toVec(m.color), textureOf(m)};
  }
}

void WorldList::rebuild() {
  rebuild_ = false;
  std::vector<BatchItem> items;
  std::vector<Entry*> members;
  // Keys: a shared material by its address; own materials by their look, numbered from the top
  // of the range so the two never meet; every plain colour in the palette under key 0.
  std::map<std::tuple<float, float, float, float, const void*>, uint64_t> looks;
  std::map<uint64_t, int> entries;  // a plain-colour material's key to its palette entry
  paletteLeaders_.clear();
  for (Entry& e : entries_) {
    const bool ready = e.state == State::Static || (e.state == State::Settling && e.settled >= kSettleFrames);
    if (!ready) continue;
    MeshRenderer& r = *e.renderer.get();
    if (!r.isActiveAndEnabled() || !r.node()) continue;
    e.state = State::Static;
    uint64_t key = reinterpret_cast<uintptr_t>(e.material);
    if (e.material->name.empty()) {
      const auto look = std::make_tuple(e.color.r, e.color.g, e.color.b, e.color.a, e.texture);
      key = looks.emplace(look, ~uint64_t(0) - looks.size()).first->second;
    }
    int material = -1;
    if (!e.texture) {
      auto [at, added] = entries.emplace(key, static_cast<int>(entries.size()));
      if (at->second < static_cast<int>(kPaletteSize)) {
        if (added) paletteLeaders_.push_back(e.renderer);
        material = at->second;
        key = 0;
      }
    }
    items.push_back({*primitiveNamed(r.mesh), e.matrix, key, material});
    members.push_back(&e);
  }
  // The settled ones that just joined were drawn on their own this frame; from the next they
  // are in their chunks.
  pending_ = buildStaticBatches(items, kCellSize);
  chunkLeaders_.clear();
  for (const BatchChunk& c : pending_) chunkLeaders_.push_back(members[static_cast<size_t>(c.members.front())]->renderer);
  staticCount_ = static_cast<int>(items.size());
  chunksChanged_ = true;
}

bool WorldList::takeChunks(std::vector<BatchChunk>& out) {
  if (!chunksChanged_) return false;
  chunksChanged_ = false;
  out = std::move(pending_);
  pending_.clear();
  return true;
}

}  // namespace platform::render
