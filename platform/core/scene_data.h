// Scene data: reading scene and prefab files, and writing fields back out.
//
// A scene file (assets/scenes/<Name>.scene.json) is {"nodes": [NODE, ...]}, where
//
//   NODE = {"name": "Panel", "tag": "Untagged", "layer": 0, "active": true,
//           "position": [x, y, z], "rotation": [x, y, z] (local Euler degrees), "scale": [x, y, z],
//           "components": [{"type": "Text", "enabled": true, "text": "OK", ...}, ...],
//           "children": [NODE, ...],
//           "prefab": "ui/button"}                                  (all keys optional but name)
//
// Component entries carry their fields beside "type" by the names their class's `fields()`
// gives. A reference field holds a node path: "/Canvas/Panel" from the scene root, or relative
// to the component's node ("Label", "..", "."); a component reference names the node that
// carries the component. `null` is an empty reference.
//
// "prefab" takes assets/prefabs/<name>.prefab.json (one NODE) as the base of the entry: the
// entry's own keys replace the prefab's, its components merge into the prefab's component of
// the same type, and its children merge into the prefab's child of the same name (others are
// added). Prefabs may use prefabs.
//
// Loading goes data -> definitions -> objects: the file is parsed and checked first, then the
// nodes are built inactive, fields are read and references resolved, and only then is the
// result activated. Any fault is one error naming the file, the node and the field, and
// nothing of the faulty file is left behind.
//
// Definitions are kept for the run (the life of the Engine), by file: a prefab used 40 times
// is read and expanded once, a scene loaded again is built from the definitions it had, and
// `instantiatePrefab` builds from the cached prefab. Cached definitions never change once
// stored; a file edited during a run is seen by the next run. Failed files are not kept.
//
// Copies (`instantiate`) go from object to object: each component's `fields()` walks the
// original and then the copy in the same order, with no text in between.
//
// Threading: everything here is for the main thread, except that `readInBackground` runs its
// reading and parsing on a worker that works on its own copy of the definitions and only looks
// up component types (registered at start-up, before scenes load: registry.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/node.h"

namespace platform {

class Scene;

struct ParsedNodes;     // checked definitions, ready to build
struct BackgroundRead;  // a scene being read on a worker thread

namespace scene_data {
// Parses `text` (from `fileName`, used in errors). Null with *error on a fault. Prefabs come
// from the engine's definitions; the text itself is not kept.
std::shared_ptr<const ParsedNodes> parse(std::string_view text, const std::string& fileName, std::string* error);
// Reads and parses a file once per run; later calls return the same definitions.
std::shared_ptr<const ParsedNodes> parseFile(const std::string& path, std::string* error);
std::string scenePath(std::string_view sceneName);
std::string prefabPath(std::string_view prefabName);

// Builds the definitions as root nodes of `scene` (not activated). False with *error on a
// fault, in which case nothing was added.
bool build(const ParsedNodes& parsed, Scene& scene, std::string* error);

// Makes a copy of a prefab under `parent` (or as a root of the active scene). Null on a fault,
// which is logged.
Node* instantiatePrefab(std::string_view prefabName, Node* parent = nullptr);
// Copies a live node with its subtree and fields; references inside the subtree point at the
// copies, references outside keep their targets.
Node* instantiate(const Node& original, Node* parent = nullptr);

// Starts reading scene `sceneName` on a worker: the file, the prefabs it uses and the audio
// clips they name (clips are found once the file is parsed, by `collectClips`).
std::shared_ptr<BackgroundRead> readInBackground(std::string_view sceneName);
bool ready(BackgroundRead& read);
// Waits for the worker, keeps what it read in the engine's caches and returns the scene's
// definitions, or null with *error (the same error a load on the main thread gives).
std::shared_ptr<const ParsedNodes> finishBackgroundRead(BackgroundRead& read, std::string* error);

// The fields of a component as JSON (the dump's view). `inspect` adds run-time state.
nlohmann::ordered_json writeFields(Component& component, bool inspect = true);
// A node's components the dump's way: {Type: inspected fields, with "enabled" for a behaviour}.
nlohmann::ordered_json inspectComponents(const Node& node);
nlohmann::ordered_json writeNode(const Node& node);  // a NODE entry with its subtree
// What a field visitor function visits, as JSON written the dump's way (developer tools' panels).
nlohmann::ordered_json writeVisited(const std::function<void(FieldVisitor&)>& visit);
}  // namespace scene_data

}  // namespace platform
