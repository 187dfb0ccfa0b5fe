// Lifecycle propagation, the live-behaviour list and deferred destruction.
#include <algorithm>
#include <exception>

#include "engine_internal.h"
#include "platform/core/log.h"

namespace platform {

namespace {
std::vector<Ref<Node>> snapshot(const std::vector<std::unique_ptr<Node>>& nodes) {
  std::vector<Ref<Node>> out;
  out.reserve(nodes.size());
  for (const auto& n : nodes) out.emplace_back(n.get());
  return out;
}

void addLive(Behaviour* b, int32_t& slot, uint8_t skipsShown) {
  EngineState& s = state();
  slot = static_cast<int32_t>(s.live.size());
  s.live.push_back(b);
  s.liveSkipAll &= skipsShown;
}

void removeLive(int32_t& slot) {
  EngineState& s = state();
  if (slot >= 0 && static_cast<size_t>(slot) < s.live.size()) {
    s.live[static_cast<size_t>(slot)] = nullptr;
    s.liveHasHoles = true;
  }
  slot = -1;
}
}  // namespace

void Lifecycle::callHook(Behaviour* b, void (Behaviour::*hook)(), const char* hookName) {
  guarded(b, hookName, [&] { (b->*hook)(); });
}

Node* Lifecycle::newNode(std::string name, Scene* scene) {
  auto owned = std::unique_ptr<Node>(new Node(std::move(name), scene));
  Node* n = owned.get();
  scene->roots_.push_back(std::move(owned));
  ++state().hierarchyVersion;
  return n;
}

void Lifecycle::attachRoot(Scene* scene, std::unique_ptr<Node> node) {
  if (!scene || !node) return;
  std::vector<Node*> stack{node.get()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->scene_ = scene;
    for (auto& c : n->children_) stack.push_back(c.get());
  }
  if (node->parent_) node->invalidateWorld();  // a cached world pose assumed the old parent
  node->parent_ = nullptr;
  scene->roots_.push_back(std::move(node));
  ++state().hierarchyVersion;
}

std::unique_ptr<Node> Lifecycle::detach(Node* node) {
  auto& list = node->parent_ ? node->parent_->children_ : node->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [node](const auto& p) { return p.get() == node; });
  std::unique_ptr<Node> owned = std::move(*it);
  list.erase(it);
  ++state().hierarchyVersion;
  return owned;
}

void Lifecycle::enableBehaviour(Behaviour* b) {
  Node* n = b->node();
  if (!b->created_) {
    b->created_ = true;
    callHook(b, &Behaviour::awake, "awake");
    if (!n->activeInHierarchy_) return;  // awake deactivated its own node
  }
  if (!b->enabled_ || b->live_ || b->destroyPending()) return;
  b->live_ = true;
  addLive(b, b->liveSlot_, b->skipHooks_);
  if (!b->started_) state().pendingStart.push_back(b->handle());
  callHook(b, &Behaviour::onEnable, "onEnable");
}

void Lifecycle::disableBehaviour(Behaviour* b) {
  if (!b->live_) return;
  b->live_ = false;
  removeLive(b->liveSlot_);
  callHook(b, &Behaviour::onDisable, "onDisable");
}

void Lifecycle::activate(Node* node) {
  if (!node->activeSelf_ || node->activeInHierarchy_) return;
  node->activeInHierarchy_ = true;
  // Index loops: a hook may add components or children while we walk.
  for (size_t i = 0; i < node->components_.size(); ++i) {
    if (!node->activeInHierarchy_) return;
    Component* c = node->components_[i].get();
    tellModules(&Module::componentAdded, *c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) enableBehaviour(b);
  }
  // A hook may move children elsewhere (dontDestroyOnLoad, setParent): walk a snapshot and
  // activate only those still under this node.
  std::vector<Ref<Node>> children = snapshot(node->children_);
  for (const Ref<Node>& ref : children) {
    if (!node->activeInHierarchy_) return;
    Node* child = ref.get();
    if (child && child->parent_ == node) activate(child);
  }
}

void Lifecycle::deactivate(Node* node) {
  if (!node->activeInHierarchy_) return;
  node->activeInHierarchy_ = false;
  for (size_t i = 0; i < node->components_.size(); ++i) {
    Component* c = node->components_[i].get();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      stopRoutinesOf(b);
      disableBehaviour(b);
    }
    tellModules(&Module::componentRemoved, *c);
  }
  std::vector<Ref<Node>> children = snapshot(node->children_);
  for (const Ref<Node>& ref : children) {
    Node* child = ref.get();
    if (child && child->parent_ == node) deactivate(child);
  }
}

void Lifecycle::runStarts() {
  EngineState& s = state();
  // Index loop: a start() may enable more behaviours, which start in the same pass.
  for (size_t i = 0; i < s.pendingStart.size(); ++i) {
    auto* b = static_cast<Behaviour*>(ObjectTable::resolve(s.pendingStart[i]));
    if (!b || b->started_ || !b->live_) continue;
    b->started_ = true;
    callHook(b, &Behaviour::start, "start");
  }
  s.pendingStart.clear();
}

// The frame's hot loop. The hooks run in live-list order as `guarded` would run them, but the
// try block spans the loop (entered again after a throw) instead of wrapping every call, and a
// phase that no live behaviour overrides is not walked at all: `liveSkipAll` holds the phases
// every behaviour in the list has shown it skips; a behaviour joining the list clears the bits
// it hasn't shown yet (see addLive).
void Lifecycle::runPhase(void (Behaviour::*hook)(), uint8_t skipBit, const char* hookName) {
  EngineState& s = state();
  if (s.liveSkipAll & skipBit) return;
  const size_t count = s.live.size();  // behaviours enabled during the phase wait a frame
  bool allSkip = true;
  size_t i = 0;
  while (i < count) {
    Behaviour* b = nullptr;
    try {
      for (; i < count; ++i) {
        b = s.live[i];  // indexed each time: a hook may enable behaviours, which grows the list
        if (!b) continue;
        if (b->started_ && !(b->skipHooks_ & skipBit)) (b->*hook)();
        allSkip = allSkip && (b->skipHooks_ & skipBit);
      }
    } catch (const std::exception& e) {
      logHookError(b, hookName, e.what());
      allSkip = false;
      ++i;
    } catch (...) {
      logHookError(b, hookName, "unknown exception");
      allSkip = false;
      ++i;
    }
  }
  if (allSkip && s.live.size() == count) s.liveSkipAll |= skipBit;
}

void Lifecycle::compactLive() {
  EngineState& s = state();
  if (!s.liveHasHoles) return;
  size_t out = 0;
  for (size_t i = 0; i < s.live.size(); ++i) {
    if (Behaviour* b = s.live[i]) {
      b->liveSlot_ = static_cast<int32_t>(out);
      s.live[out++] = b;
    }
  }
  s.live.resize(out);
  s.liveHasHoles = false;
}

namespace {
void collectPostOrder(Node* n, std::vector<Node*>& out) {
  for (auto& c : n->children()) collectPostOrder(c.get(), out);
  out.push_back(n);
}
}  // namespace

void Lifecycle::destroyComponentNow(Component* c) {
  // A node's own destruction deactivated it first, which told the modules already.
  if (c->node_ && c->node_->activeInHierarchy_) tellModules(&Module::componentRemoved, *c);
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    stopRoutinesOf(b);
    disableBehaviour(b);
    if (b->created_) callHook(b, &Behaviour::onDestroy, "onDestroy");
    stopRoutinesOf(b);  // onDestroy may have started one
  }
}

void Lifecycle::destroyNodeNow(Node* node) {
  // onDisable for the live ones, then onDestroy children first, then free the memory.
  deactivate(node);
  std::vector<Node*> order;
  collectPostOrder(node, order);
  for (Node* n : order) {
    markDestroyPending(*n);
    // Index loop: an onDestroy may add a component to its own node, which moves the list.
    for (size_t i = 0; i < n->components_.size(); ++i) {
      Component* c = n->components_[i].get();
      markDestroyPending(*c);
      destroyComponentNow(c);
    }
  }
  std::unique_ptr<Node> owned = detach(node);
  owned.reset();
}

void Lifecycle::flushDestroys() {
  EngineState& s = state();
  // An onDestroy may queue more; keep going until the queue is empty.
  while (!s.destroyQueue.empty()) {
    std::vector<Handle> queue;
    queue.swap(s.destroyQueue);
    for (Handle h : queue) {
      Object* o = ObjectTable::resolve(h);
      if (!o) continue;
      if (auto* n = dynamic_cast<Node*>(o)) {
        destroyNodeNow(n);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        destroyComponentNow(c);
        Node* owner = c->node();
        auto& list = owner->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);
      }
    }
  }
}

void Lifecycle::quitAll() {
  EngineState& s = state();
  for (size_t i = 0, n = s.live.size(); i < n; ++i)
    if (Behaviour* b = s.live[i]) callHook(b, &Behaviour::onApplicationQuit, "onApplicationQuit");
}

void Lifecycle::pauseAll(bool paused) {
  EngineState& s = state();
  for (size_t i = 0, n = s.live.size(); i < n; ++i) {
    if (Behaviour* b = s.live[i]) guarded(b, "onApplicationPause", [&] { b->onApplicationPause(paused); });
  }
}

}  // namespace platform
