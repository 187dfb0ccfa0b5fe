/*
 * Looks materials and models up by name, reads each file once and keeps the outcome, and gives
 * every mesh renderer either the shared material or a private copy. A renderer's lookup goes
 * through findMaterial to the current engine's MaterialsModule, which answers from its maps and
 * reads the file only when the name is new. Failures are stored as well, with their reason. The
 * load check set up in attach makes the same lookups, so a scene's files are already in the maps
 * when its renderers ask for them.
 */
#include "platform/render/render_data.h"

#include <nlohmann/json.hpp>

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"
#include "platform/render/model.h"
#include "platform/render/render_module.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Reads a material file's text into `m`; the fault ("color: ...") when it is malformed.
std::string readMaterial(std::string_view text, Material& m) {
  // With exceptions turned off by the last argument, malformed text comes back as a discarded
  // value and not as a throw.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return "not valid JSON; check it with a JSON linter";
  if (!doc.is_object()) return "expected {\"color\": [r, g, b, a], \"mainTexture\": \"art name\"}";
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() == "color") {
      const json& c = *it;
      if (!c.is_array() || (c.size() != 3 && c.size() != 4)) return "color: expected [r, g, b] or [r, g, b, a]";
      // Starts at 1 so that a colour without alpha is opaque: [0.2, 0.4, 0.6] becomes {0.2, 0.4,
      // 0.6, 1}.
      float v[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < c.size(); ++i) {
        if (!c[i].is_number()) return "color: expected [r, g, b] or [r, g, b, a]";
        v[i] = c[i].get<float>();
      }
      m.color = {v[0], v[1], v[2], v[3]};
    } else if (it.key() == "mainTexture") {
      // An explicit null means the same as leaving the key out: no texture.
      if (it->is_null()) continue;
      if (!it->is_string()) return "mainTexture: expected an art name";
      m.mainTexture = assets::sprite(it->get<std::string>());
    } else {
      return "unknown key \"" + it.key() + "\"";
    }
  }
  return {};
}

}  // namespace

// ---- MeshRenderer --------------------------------------------------------------------------

Material& MeshRenderer::sharedMaterial() {
  if (materialName.empty()) {
    if (!own_) own_ = std::make_shared<Material>();
    return *own_;
  }
  // materialName is a public field that scene data writes directly, so a change is noticed here by
  // comparing names, not only in setSharedMaterial.
  if (!shared_ || sharedFor_ != materialName) {
    sharedFor_ = materialName;
    shared_ = findMaterial(materialName);
    // Keeping a substitute stops a missing material from being looked up and logged again on each
    // call. It belongs to this renderer alone, so changing it does not reach others that name the
    // same material.
    if (!shared_) shared_ = std::make_shared<Material>(Material{materialName, {}, {}});  // drawn plain
  }
  return *shared_;
}

Material& MeshRenderer::material() {
  if (!own_) {
    // When materialName is empty, sharedMaterial() returns *own_ itself; the copy is complete
    // before the assignment releases that object.
    own_ = std::make_shared<Material>(sharedMaterial());
    own_->name.clear();
  }
  return *own_;
}

const Material& MeshRenderer::drawnMaterial() { return own_ ? *own_ : sharedMaterial(); }

void MeshRenderer::setSharedMaterial(std::string name) {
  materialName = std::move(name);
  // shared_ can stay: the next sharedMaterial() call sees that sharedFor_ differs and looks the
  // new name up.
  own_.reset();
}

void MeshRenderer::inspect(FieldVisitor& v) {
  fields(v);
  const Material& drawn = drawnMaterial();
  // The visitor gets local copies, so a visitor that writes cannot change a material other
  // renderers share.
  Color color = drawn.color;
  Sprite texture = drawn.mainTexture;
  bool own = own_ != nullptr;
  v("color", color);
  v("mainTexture", texture);
  v("ownMaterial", own);
}

// ---- module --------------------------------------------------------------------------------

void MaterialsModule::attach(Engine& engine) {
  registerType<MeshRenderer>();
  registerType<SpriteRenderer>();
  engine.addLoadCheck([this](const Component& c) -> std::string {
    const auto* r = dynamic_cast<const MeshRenderer*>(&c);
    if (!r) return {};
    std::string why;
    // Primitives are tested first because model() would store an error for a name such as "box".
    if (!r->mesh.empty() && !render::primitiveNamed(r->mesh) && !model(r->mesh, &why)) return "mesh: " + why;
    if (!r->materialName.empty() && !material(r->materialName, &why)) return "material: " + why;
    return {};
  });
}

std::shared_ptr<const render::ModelData> MaterialsModule::model(std::string_view meshName, std::string* error) {
  auto it = models_.find(meshName);
  if (it == models_.end()) {
    LoadedModel loaded;
    constexpr std::string_view kPrefix = "models/";
    // "models/bus" gives "bus"; without the prefix the name stays empty and the next test reports
    // it.
    const std::string_view name = meshName.starts_with(kPrefix) ? meshName.substr(kPrefix.size()) : std::string_view();
    // The name comes from scene data and becomes a path: keep it inside the models folder.
    if (!meshName.starts_with(kPrefix)) {
      loaded.error = "\"" + std::string(meshName) +
                     "\" is neither a primitive (box, plane, cylinder, sphere, capsule) nor a model \"models/<name>\"";
    } else if (!assets::isAssetName(name)) {
      loaded.error = "model name \"" + std::string(name) + "\" must be a relative name below assets/models";
    } else {
      const auto dir = Application::assetsDir() / "models";
      auto file = dir / (std::string(name) + ".glb");
      if (!std::filesystem::exists(file)) file = dir / (std::string(name) + ".gltf");
      if (!std::filesystem::exists(file))
        loaded.error = "models/" + std::string(name) + ".glb (or .gltf): not found in the assets folder";
      else if (assets::resolveInside(dir, std::string(name) + file.extension().string()).empty())  // links resolved
        loaded.error = "models/" + file.filename().string() + ": leads outside assets/models";
      else if (!(loaded.model = render::loadModel(file, &loaded.error)))
        loaded.error = "models/" + loaded.error;
    }
    // A failure is kept too, so a file added or corrected later is not read until detach clears
    // the maps.
    it = models_.emplace(std::string(meshName), std::move(loaded)).first;
  }
  if (error) *error = it->second.error;
  return it->second.model;
}

std::shared_ptr<Material> MaterialsModule::material(std::string_view name, std::string* error) {
  auto it = materials_.find(name);
  if (it == materials_.end()) {
    Loaded loaded;
    const std::string file = "materials/" + std::string(name) + ".material.json";
    // The name comes from scene data and becomes a path: keep it inside the assets folder.
    if (!assets::isAssetName(name)) {
      loaded.error = "material name \"" + std::string(name) + "\" must be a relative name below assets/materials";
    } else if (auto text = assets::readAsset((Application::assetsDir() / file).string())) {
      auto m = std::make_shared<Material>();
      m->name = std::string(name);
      // A fault can leave *m half filled, so it is handed on only when readMaterial returns an
      // empty string.
      const std::string why = readMaterial(*text, *m);
      if (why.empty())
        loaded.material = std::move(m);
      else
        loaded.error = file + ": " + why;
    } else {
      loaded.error = file + ": not found in the assets folder";
    }
    it = materials_.emplace(std::string(name), std::move(loaded)).first;
  }
  if (error) *error = it->second.error;
  return it->second.material;
}

std::shared_ptr<Material> findMaterial(std::string_view name) {
  auto* module = Engine::currentModule<MaterialsModule>();
  if (!module) return nullptr;
  std::string why;
  auto m = module->material(name, &why);
  if (!m) log::error("Material \"" + std::string(name) + "\": " + why);
  return m;
}

}  // namespace platform
