// Scene data internals shared by scene_data.cpp (reading, building) and scene_copy.cpp (copies).
// Not for use outside platform/core.
//
// Definitions: a file parses into `ParsedNodes` (checked node definitions, component fields
// still as JSON for the builder's reader). The engine's `DefinitionCache` keeps them by file
// path for the run, with the expanded prefabs that uses merge into; stored entries are const
// and never change, so a worker can share them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine_internal.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace platform {

struct TypeInfo;

struct ComponentDef {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  nlohmann::json fields;  // the entry without "type" and "enabled"
};

struct NodeDef {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
  std::vector<ComponentDef> components;
  std::vector<NodeDef> children;
};

struct ParsedNodes {
  std::string file;
  std::vector<NodeDef> roots;
};

// A prefab file with the prefabs it uses expanded: the base each use merges its keys into.
struct PrefabDef {
  nlohmann::json node;
  int height = 1;  // prefab levels from this one down to its deepest nested use
  size_t values = 0;  // JSON values in `node`: what each use copies
};

// Where a component type keeps its clips, as JSON steps from the component entry ("[]": each
// element of an array).
using ClipPaths = std::vector<std::vector<std::string>>;

struct DefinitionCache {
  std::map<std::string, std::shared_ptr<const PrefabDef>> prefabs;   // by prefab file path
  std::map<std::string, std::shared_ptr<const ParsedNodes>> files;   // scenes and prefabs, built as they are
  std::map<const TypeInfo*, ClipPaths> clipFields;                    // main thread only
};

// Node construction needs Lifecycle's access to Node internals.
struct SceneBuild {
  // A detached node (no parent, in no root list) that will live in `scene`.
  static std::unique_ptr<Node> makeNode(std::string name, Scene& scene) {
    auto n = std::unique_ptr<Node>(Lifecycle::newNode(std::move(name), &scene));
    // newNode attached it to the scene roots; take it back so the builder places it.
    auto& roots = scene.roots_;
    roots.back().release();
    roots.pop_back();
    return n;
  }
  static std::unique_ptr<Node> makeNode(const NodeDef& def, Scene& scene) {
    auto n = makeNode(def.name, scene);
    n->setTag(def.tag);
    n->setLayer(def.layer);
    n->activeSelf_ = def.active;
    n->setLocalPosition(def.position);
    n->setLocalEulerAngles(def.rotation);
    n->setLocalScale(def.scale);
    return n;
  }
  // Name, tag, layer, own active flag and local transform of `original`.
  static std::unique_ptr<Node> copyNode(const Node& original, Scene& scene) {
    auto n = makeNode(original.name_, scene);
    n->tag_ = original.tag_;
    n->layer_ = original.layer_;
    n->activeSelf_ = original.activeSelf_;
    n->localPosition_ = original.localPosition_;
    n->localRotation_ = original.localRotation_;
    n->localScale_ = original.localScale_;
    return n;
  }
  static void adopt(Node* parent, std::unique_ptr<Node> child) {
    child->parent_ = parent;
    parent->children_.push_back(std::move(child));
  }
  static void addComponentInactive(Node* node, std::unique_ptr<Component> c, bool enabled) {
    c->node_ = node;
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->enabled_ = enabled;
    node->components_.push_back(std::move(c));
  }
};

// Puts a node built detached into `target`: under `parent` (which activates it with the
// parent) or as a root, activated when the scene is live.
inline Node* placeBuilt(std::unique_ptr<Node> node, Scene* target, Node* parent) {
  Node* raw = node.get();
  Lifecycle::attachRoot(target, std::move(node));
  if (parent)
    raw->setParent(parent, false);
  else if (target->live())
    Lifecycle::activate(raw);
  return raw;
}

}  // namespace platform
