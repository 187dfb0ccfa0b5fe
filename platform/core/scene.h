// Scenes and scene loading.
//
// A scene is a named set of root nodes read from assets/scenes/<Name>.scene.json. Loading is
// single mode: the loaded scenes go away (their nodes get onDisable and onDestroy) and the new
// one replaces them; nodes marked with dontDestroyOnLoad live in the "DontDestroyOnLoad" scene
// and stay. `loadScene` takes effect at the end of the current frame; `loadSceneAsync` reads
// and checks the files on a worker thread from the request on and builds and switches on the
// main thread at the end of the next frame (a windowed run waits longer if the worker is not
// done; a headless one waits for it there), reporting progress meanwhile, up to 1 when done. A
// file that fails to load leaves the current scenes in place and logs one error naming the
// file, node and field; an async failure is reported when the switch would have come. Every
// switch sets the time scale back to 1 before the new scene's first hooks run (a failed load
// leaves it as it was).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/frame_services.h"
#include "platform/core/node.h"

namespace platform {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  Node* findRoot(std::string_view name) const;
  // "/Canvas/Panel/OK"; null when absent.
  Node* findPath(std::string_view path) const;
  // Nodes of an unloaded scene may not run hooks; a scene is live while it is loaded.
  bool live() const { return live_; }

 private:
  friend class Node;
  friend struct Lifecycle;
  friend class SceneManager;
  friend class Engine;
  friend struct SceneBuild;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  bool live_ = true;
};

class SceneLoadOperation final : public AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  friend void runPendingSceneLoads();
  std::string name_;
  bool done_ = false;
  bool failed_ = false;
  float progress_ = 0;
};

class SceneManager {
 public:
  static void loadScene(std::string_view name);
  static std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
  // Loads at once, outside the frame loop (start-up, tests). Returns false and sets *error.
  static bool loadSceneNow(std::string_view name, std::string* error = nullptr);
  // The scene that new root nodes go into.
  static Scene* activeScene();
  // Loaded scenes, the persistent one first when it has nodes.
  static std::vector<Scene*> loadedScenes();
  static Scene* persistentScene();
  // The error of the last scene load that failed since the previous call; empty when none.
  static std::string takeLoadError();
  // Search every loaded scene for a node by absolute path.
  static Node* findNode(std::string_view path);

  template <class T>
  static T* findObjectOfType();
  template <class T>
  static void findObjectsOfType(std::vector<T*>& out);
};

template <class T>
T* SceneManager::findObjectOfType() {
  for (Scene* scene : loadedScenes())
    for (const auto& root : scene->roots())
      if (T* t = root->getComponentInChildren<T>(false)) return t;
  return nullptr;
}

template <class T>
void SceneManager::findObjectsOfType(std::vector<T*>& out) {
  for (Scene* scene : loadedScenes())
    for (const auto& root : scene->roots()) root->getComponentsInChildren<T>(out, false);
}

}  // namespace platform
