/*
 * Keeps titled panels in the engine's module and builds JSON from them, the loaded scenes and the
 * frame timing. The free functions look up the module or engine on each call and, without one, do
 * nothing or return null or an empty container. snapshot joins the results of the three part
 * builders, and the panel functions run only while being read here.
 */
#include "platform/devtools/devtools.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/core/scene_data.h"

namespace platform {

// Titles stay unique: a known title gets the new function in its old place in the list, a new
// title goes to the end.
void DevToolsModule::addPanel(std::string title, DevToolsPanel panel) {
  for (auto& [t, p] : panels_)
    if (t == title) {
      p = std::move(panel);
      return;
    }
  panels_.emplace_back(std::move(title), std::move(panel));
}

void DevToolsModule::removePanel(std::string_view title) {
  std::erase_if(panels_, [title](const auto& p) { return p.first == title; });
}

namespace devtools {

namespace {
DevToolsModule* module() { return Engine::currentModule<DevToolsModule>(); }

// Recursive, with children nested inside their parent, unlike the flat list of dumpWorld.
nlohmann::ordered_json nodeTree(const Node& n) {
  nlohmann::ordered_json e;
  e["name"] = n.name();
  e["path"] = n.path();
  e["active"] = n.activeInHierarchy();
  e["components"] = scene_data::inspectComponents(n);
  nlohmann::ordered_json children = nlohmann::ordered_json::array();
  for (const auto& child : n.children()) children.push_back(nodeTree(*child));
  e["children"] = std::move(children);
  return e;
}

double ms(double seconds) { return seconds * 1e3; }
}  // namespace

void addPanel(std::string title, DevToolsPanel panel) {
  if (auto* m = module()) m->addPanel(std::move(title), std::move(panel));
}

void removePanel(std::string_view title) {
  if (auto* m = module()) m->removePanel(title);
}

nlohmann::ordered_json panel(std::string_view title) {
  if (auto* m = module())
    for (const auto& [t, p] : m->panels())
      if (t == title) return scene_data::writeVisited(p);
  // Converts to a JSON null value, not a null pointer.
  return nullptr;
}

nlohmann::ordered_json frame() {
  nlohmann::ordered_json frame = nlohmann::ordered_json::object();
  if (Engine* e = Engine::current()) {
    // The averages come from the timing window, while steps and framesDrawn below are running
    // counters.
    const FrameSplit avg = e->frameTiming().average();
    frame["fps"] = avg.fps();
    frame["frameMs"] = ms(avg.total());
    frame["updateMs"] = ms(avg.update);
    frame["physicsMs"] = ms(avg.physics);
    frame["renderMs"] = ms(avg.render);
    frame["stepsPerFrame"] = avg.steps;
    frame["steps"] = e->stepsRun();
    frame["framesDrawn"] = e->framesDrawn();
  }
  return frame;
}

nlohmann::ordered_json scenes() {
  nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
  if (Engine::current())
    for (Scene* s : SceneManager::loadedScenes()) {
      nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
      for (const auto& root : s->roots()) nodes.push_back(nodeTree(*root));
      // Each inner pair starts with a string, so the library reads the list as an object, not an
      // array.
      scenes.push_back({{"name", s->name()}, {"nodes", std::move(nodes)}});
    }
  return scenes;
}

nlohmann::ordered_json panels() {
  nlohmann::ordered_json panels = nlohmann::ordered_json::object();
  if (auto* m = module())
    for (const auto& [t, p] : m->panels()) panels[t] = scene_data::writeVisited(p);
  return panels;
}

nlohmann::ordered_json snapshot() {
  nlohmann::ordered_json out;
  out["frame"] = frame();
  out["scenes"] = scenes();
  out["panels"] = panels();
  return out;
}

}  // namespace devtools
}  // namespace platform
