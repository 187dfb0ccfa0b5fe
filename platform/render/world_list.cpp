#include "platform/render/world_list.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
    if (e.state == State::Static) dirty_.insert(e.cell);
    return true;
  });
  for (Entry& e : entries_) {
    MeshRenderer& r = *e.renderer.get();
    const Node* node = r.node();
    if (!node || !r.isActiveAndEnabled() || r.mesh.empty()) {
      if (e.state == State::Static) dirty_.insert(e.cell);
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
        dirty_.insert(e.cell);
      } else if (!primitive || moverOf(*node)) {
        e.state = State::Single;
      } else if (same) {
        if (++e.settled >= kSettleFrames) dirty_.insert(cellOf(e.matrix));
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
  if (!dirty_.empty()) rebuild();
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

WorldList::Cell WorldList::cellOf(const glm::mat4& world) {
  // As buildStaticBatches groups: by the cell the item's origin falls in.
  const auto cell = [](float v) { return static_cast<int64_t>(std::floor(v / kCellSize)); };
  return {cell(world[3].x), cell(world[3].z)};
}

void WorldList::freeSlot(uint32_t slot) {
  // A chunk made for this slot and not yet taken is gone with it.
  std::erase_if(pending_, [slot](const BatchChunk& c) { return c.slot == slot; });
  emptied_.push_back(slot);
  freeSlots_.push_back(slot);
  chunkLeaders_[slot] = {};
  --chunkCount_;
}

void WorldList::rebuild() {
  if (paletteFull_) {
    // The palette is made again from the colours still merged: every cell is merged again.
    paletteFull_ = false;
    lookKeys_.clear();
    paletteOf_.clear();
    for (const auto& [cell, slots] : cellSlots_) dirty_.insert(cell);
  }
  std::vector<BatchItem> items;
  std::vector<Entry*> members;
  for (Entry& e : entries_) {
    const bool ready = e.state == State::Static || (e.state == State::Settling && e.settled >= kSettleFrames);
    if (!ready) continue;
    MeshRenderer& r = *e.renderer.get();
    if (!r.isActiveAndEnabled() || !r.node()) continue;
    const Cell cell = cellOf(e.matrix);
    if (!dirty_.contains(cell)) continue;
    e.state = State::Static;
    e.cell = cell;
    // Keys: a shared material by its address; own materials by their look, numbered from the
    // top of the range so the two never meet; every plain colour in the palette under key 0.
    uint64_t key = reinterpret_cast<uintptr_t>(e.material);
    if (e.material->name.empty()) {
      const auto look = std::make_tuple(e.color.r, e.color.g, e.color.b, e.color.a, e.texture);
      key = lookKeys_.emplace(look, ~uint64_t(0) - lookKeys_.size()).first->second;
    }
    e.palette = -1;
    if (!e.texture) {
      auto [at, added] = paletteOf_.emplace(key, static_cast<int>(paletteOf_.size()));
      if (at->second < static_cast<int>(kPaletteSize)) {
        e.palette = at->second;
        key = 0;
      } else {
        paletteFull_ = true;
      }
    }
    items.push_back({*primitiveNamed(r.mesh), e.matrix, key, e.palette});
    members.push_back(&e);
  }
  // The dirty cells' old chunks go; the new ones take free slots first.
  for (const Cell& cell : dirty_) {
    if (auto it = cellSlots_.find(cell); it != cellSlots_.end()) {
      for (uint32_t slot : it->second) freeSlot(slot);
      cellSlots_.erase(it);
    }
  }
  cellsMerged_ += static_cast<long>(dirty_.size());
  dirty_.clear();
  std::sort(freeSlots_.begin(), freeSlots_.end(), std::greater<>());  // the lowest first: a cell keeps its order
  for (BatchChunk& c : buildStaticBatches(items, kCellSize)) {
    Entry& leader = *members[static_cast<size_t>(c.members.front())];
    if (freeSlots_.empty()) {
      c.slot = static_cast<uint32_t>(chunkLeaders_.size());
      chunkLeaders_.emplace_back();
    } else {
      c.slot = freeSlots_.back();
      freeSlots_.pop_back();
      std::erase(emptied_, c.slot);
    }
    chunkLeaders_[c.slot] = leader.renderer;
    ++chunkCount_;
    cellSlots_[leader.cell].push_back(c.slot);
    pending_.push_back(std::move(c));
  }
  // Each palette entry's colour is read from a renderer merged with it; the count of merged ones.
  paletteLeaders_.assign(paletteOf_.size() < kPaletteSize ? paletteOf_.size() : kPaletteSize, {});
  staticCount_ = 0;
  size_t used = 0;
  for (Entry& e : entries_) {
    if (e.state != State::Static) continue;
    ++staticCount_;
    if (e.palette < 0) continue;
    Ref<MeshRenderer>& leader = paletteLeaders_[static_cast<size_t>(e.palette)];
    if (!leader) leader = e.renderer, ++used;
  }
  // Starting the palette again helps only when some of its entries are no longer named.
  if (used == kPaletteSize) paletteFull_ = false;
  chunksChanged_ = true;
}

bool WorldList::takeChunks(std::vector<BatchChunk>& out, std::vector<uint32_t>* emptied) {
  if (!chunksChanged_) return false;
  chunksChanged_ = false;
  out = std::move(pending_);
  pending_.clear();
  if (emptied) emptied->swap(emptied_);
  emptied_.clear();
  return true;
}

}  // namespace platform::render
