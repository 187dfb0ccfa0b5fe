#include <algorithm>
#include <utility>

#include "engine_internal.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_data.h"

namespace platform {

Scene::~Scene() = default;

std::string SceneManager::takeLoadError() { return hasState() ? std::exchange(state().lastLoadError, {}) : std::string(); }

Node* Scene::findRoot(std::string_view name) const {
  for (const auto& r : roots_)
    if (r->name() == name) return r.get();
  return nullptr;
}

Node* Scene::findPath(std::string_view path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  const size_t slash = path.find('/');
  Node* root = findRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->find(path.substr(slash + 1));
}

void unloadAllScenes(bool includePersistent) {
  EngineState& s = state();
  auto unload = [](Scene& scene) {
    Lifecycle::setLive(scene, false);
    // Last root first, like children.
    auto& roots = Lifecycle::roots(scene);
    while (!roots.empty()) Lifecycle::destroyNodeNow(roots.back().get());
  };
  for (auto& scene : s.scenes) unload(*scene);
  s.scenes.clear();
  if (includePersistent && s.persistent) unload(*s.persistent);
}

namespace {
bool switchTo(const ParsedNodes& parsed, const std::string& name, std::string* error) {
  auto scene = std::make_unique<Scene>(name);
  Lifecycle::setLive(*scene, false);
  if (!scene_data::build(parsed, *scene, error)) return false;
  unloadAllScenes(false);
  Lifecycle::flushDestroys();
  EngineState& s = state();
  // A scene starts at time scale 1 whatever the one before left (a pause panel's HOME runs at
  // 0): set here, after the old scene's last hooks and before the new one's first, so no caller
  // has to remember and the new scene may still set its own.
  s.clock.timeScale = 1;
  Scene* raw = scene.get();
  s.scenes.push_back(std::move(scene));
  Lifecycle::setLive(*raw, true);
  // Activate from a snapshot: a root whose behaviour calls dontDestroyOnLoad during its awake
  // leaves this list, which would make an index walk skip the root after it.
  std::vector<Ref<Node>> roots;
  for (const auto& root : Lifecycle::roots(*raw)) roots.emplace_back(root.get());
  for (const auto& root : roots)
    if (Node* n = root.get()) Lifecycle::activate(n);
  Lifecycle::tellScenesChanged();
  log::info("Scene loaded: " + name);
  return true;
}
}  // namespace

bool SceneManager::loadSceneNow(std::string_view name, std::string* error) {
  std::string why;
  if (state().inFrame) {
    // Unloading now would free the behaviours the frame is walking.
    why = "loadSceneNow can't run inside a frame; use SceneManager::loadScene, which loads at the end of the frame";
    log::error(why);
    if (error) *error = why;
    return false;
  }
  auto parsed = scene_data::parseFile(scene_data::scenePath(name), &why);
  if (!parsed || !switchTo(*parsed, std::string(name), &why)) {
    if (error) *error = why;
    state().lastLoadError = why;
    log::error("Scene \"" + std::string(name) + "\" was not loaded: " + why);
    return false;
  }
  return true;
}

void SceneManager::loadScene(std::string_view name) { state().pendingLoad = std::string(name); }

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
  EngineState& s = state();
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  if (s.asyncLoad && !s.asyncLoad->isDone()) {
    // A newer request replaces an older one that hasn't switched yet.
    s.asyncLoad->failed_ = true;
    s.asyncLoad->done_ = true;
    s.asyncLoad->progress_ = 1.0f;
  }
  s.asyncLoad = op;
  // The files are read and parsed on a worker from now on (a replaced read is joined here).
  s.asyncRead = scene_data::readInBackground(name);
  return op;
}

void runPendingSceneLoads() {
  EngineState& s = state();
  if (!s.pendingLoad.empty()) {
    const std::string name = std::move(s.pendingLoad);
    s.pendingLoad.clear();
    SceneManager::loadSceneNow(name);
  }
  if (auto op = s.asyncLoad) {
    // The switch comes at the end of the frame after the request at the earliest, so the
    // loading screen shows while the worker reads. A windowed run waits for the worker with
    // frames going on; a headless one waits for it there, so a scripted run switches at the
    // same frame every time.
    const bool firstEnd = op->progress_ == 0;
    const bool read = scene_data::ready(*s.asyncRead);
    op->progress_ = std::max(op->progress_, read ? 0.9f : 0.5f);
    if (firstEnd || (!read && !Application::isHeadless())) return;
    std::string error;
    auto parsed = scene_data::finishBackgroundRead(*s.asyncRead, &error);
    s.asyncRead.reset();
    s.asyncLoad.reset();
    if (!parsed || !switchTo(*parsed, op->sceneName(), &error)) {
      log::error("Scene \"" + op->sceneName() + "\" was not loaded: " + error);
      state().lastLoadError = error;
      op->failed_ = true;
    }
    op->progress_ = 1.0f;
    op->done_ = true;
  }
}

Scene* SceneManager::activeScene() {
  EngineState& s = state();
  if (s.scenes.empty()) {
    // Code that makes nodes before any scene file loaded gets an empty scene to put them in.
    s.scenes.push_back(std::make_unique<Scene>("Untitled"));
    Lifecycle::tellScenesChanged();
  }
  return s.scenes.back().get();
}

std::vector<Scene*> SceneManager::loadedScenes() {
  std::vector<Scene*> out;
  EngineState& s = state();
  if (s.persistent && !s.persistent->roots().empty()) out.push_back(s.persistent.get());
  for (auto& scene : s.scenes) out.push_back(scene.get());
  return out;
}

Scene* SceneManager::persistentScene() { return state().persistent.get(); }

Node* SceneManager::findNode(std::string_view path) {
  for (Scene* scene : loadedScenes())
    if (Node* n = scene->findPath(path)) return n;
  return nullptr;
}

}  // namespace platform
