/*
 * Builds one JSON object from the engine's counters and the loaded scenes. dumpWorld writes the
 * clock fields, then the sections registered with the engine, then passes the roots of each scene
 * to inspectNode, which appends a node and its descendants to one flat array. The ordered JSON
 * type keeps insertion order, so the order of the statements is the order of the output.
 */
#include "platform/core/world_dump.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"

namespace platform {

namespace {
void inspectNode(const Node& n, nlohmann::ordered_json& out) {
  nlohmann::ordered_json e;
  e["path"] = n.path();
  e["active"] = n.activeInHierarchy();
  e["tag"] = n.tag();
  const glm::vec3 p = n.position(), r = n.eulerAngles();
  e["position"] = {p.x, p.y, p.z};
  e["rotation"] = {r.x, r.y, r.z};
  // The first component with shown text wins; with none, the "text" key is left out.
  for (const auto& c : n.components())
    if (const std::string* text = c->shownText()) {
      e["text"] = *text;
      break;
    }
  e["components"] = scene_data::inspectComponents(n);
  out.push_back(std::move(e));
  for (const auto& child : n.children()) inspectNode(*child, out);
}
}  // namespace

nlohmann::ordered_json dumpWorld() {
  nlohmann::ordered_json d;
  auto scenes = SceneManager::loadedScenes();
  std::string active;
  // With several non-persistent scenes loaded the last one gives the name; with none it stays
  // empty.
  for (Scene* s : scenes)
    if (s != SceneManager::persistentScene()) active = s->name();
  d["scene"] = active;
  d["frame"] = Time::frameCount();
  if (Engine* e = Engine::current()) {
    d["steps"] = e->stepsRun();
    d["framesDrawn"] = e->framesDrawn();
  }
  d["time"] = Time::unscaledTime();
  d["timeScale"] = Time::timeScale();
  if (Engine* e = Engine::current())
    for (const auto& [name, write] : e->dumpSections()) d[name] = write();
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  for (Scene* s : scenes)
    for (const auto& root : s->roots()) inspectNode(*root, nodes);
  d["nodes"] = std::move(nodes);
  return d;
}

}  // namespace platform
