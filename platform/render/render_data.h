// Render-independent data of the 3D world: materials, mesh renderers and world sprites. The
// window's renderer (render_module.h, renderer.h) draws them; headless runs, the dump and the
// tests read and change them.
//
// MATERIALS  assets/materials/<name>.material.json
//     {"color": [r, g, b, a], "mainTexture": "vehicles/bus_red"}      (both optional)
//   colour components 0..1 (alpha may be left out), the main texture an art name shared through
//   assets::sprite. A material is read once per run by the MaterialsModule and shared by every
//   renderer naming it, so changing a shared material repaints all of them (the bus livery
//   repaints the body material of every bus model at once).
//
// MeshRenderer    {"type": "MeshRenderer", "mesh": "box", "material": "vehicles/bus_body"}
//   mesh: a primitive ("box", "plane", "cylinder", "sphere", "capsule", in their own units and
//   scaled by the node) or a model "models/<name>" (assets/models/<name>.glb, else .gltf; see
//   model.h). The load check fails a scene whose renderer names another mesh or a model that
//   is missing or malformed: `file: node "/Bus": MeshRenderer.mesh: ...`.
//   sharedMaterial(): the named material, shared with every renderer naming it.
//   material(): this renderer's own copy, made from the shared one on the first call; from then
//   on the renderer draws its copy, so one renderer changes without touching the others. A
//   renderer naming no material has only its own (white, untextured). A copy made with
//   instantiate draws the shared material again. The load check fails a scene whose renderer
//   names a missing or malformed material file: `file: node "/Bus": MeshRenderer.material: ...`.
// SpriteRenderer  {"type": "SpriteRenderer", "sprite": "world/parking_bay", "color": "#00FF02"}
//   a sprite placed in the world with a tint colour.
//
// The dump shows a mesh renderer's material name and the colour and texture it draws with.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform::render {
struct ModelData;
class RenderModule;
}

namespace platform {

struct Material {
  std::string name;  // empty for a renderer's own material
  Color color{1, 1, 1, 1};
  Sprite mainTexture;
};

class MeshRenderer final : public Behaviour {
  BD_TYPE(MeshRenderer)
 public:
  std::string mesh;          // a primitive name or "models/<name>"; empty draws nothing
  std::string materialName;  // "material" in scene data

  // The current engine's RenderModule learns of it when it is first on an active node
  // (module.h's live-tree hooks), whichever of the two was made first, and draws it.

  Material& sharedMaterial();
  Material& material();
  // What the renderer draws with: its own copy when it has one, else the shared material.
  const Material& drawnMaterial();
  // Names another shared material and drops this renderer's own copy.
  void setSharedMaterial(std::string name);

  void fields(FieldVisitor& v) override {
    v("mesh", mesh);
    v("material", materialName);
  }
  void inspect(FieldVisitor& v) override;

 private:
  std::shared_ptr<Material> shared_;  // the material named by materialName, once looked up
  std::shared_ptr<Material> own_;
  std::string sharedFor_;             // the name shared_ was looked up by
  friend class render::RenderModule;
  bool tracked_ = false;              // in the render module's list
};

class SpriteRenderer final : public Behaviour {
  BD_TYPE(SpriteRenderer)
 public:
  Sprite sprite;
  Color color{1, 1, 1, 1};
  void fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
  }
};

// Registers the renderer components, checks their meshes and materials when a scene loads and
// keeps the run's shared materials and models.
class MaterialsModule final : public Module {
 public:
  const char* name() const override { return "materials"; }
  void attach(Engine& engine) override;
  void detach(Engine&) override {
    materials_.clear();
    models_.clear();
  }

  // The shared material `name`, read on first use and kept for the run; null with *error when
  // the file is missing or malformed.
  std::shared_ptr<Material> material(std::string_view name, std::string* error = nullptr);
  // The model of a mesh name "models/<name>", read on first use and kept for the run; null with
  // *error when the name is not a model's or the file is missing or malformed.
  std::shared_ptr<const render::ModelData> model(std::string_view meshName, std::string* error = nullptr);

 private:
  struct Loaded {
    std::shared_ptr<Material> material;
    std::string error;
  };
  struct LoadedModel {
    std::shared_ptr<const render::ModelData> model;
    std::string error;
  };
  std::map<std::string, Loaded, std::less<>> materials_;
  std::map<std::string, LoadedModel, std::less<>> models_;
};

// The current engine's shared material `name` (game code repainting materials by name); null
// when it has none or the file is missing (logged).
std::shared_ptr<Material> findMaterial(std::string_view name);

}  // namespace platform
