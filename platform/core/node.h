// Nodes, components and behaviours.
//
// CONVENTIONS
//   Units: metres, seconds, degrees. Axes: X right, Y up, +Z forward (left-handed, as seen from
//   behind the player). Euler angles (x = pitch, y = yaw, z = roll) compose as
//   R = Ry(y) * Rx(x) * Rz(z): roll first, then pitch, then yaw; the same order everywhere.
//
// LIFECYCLE (one frame, in this order; see Engine::step)
//   create  — `awake()`, once, when the node first becomes active in the hierarchy
//   enable  — `onEnable()`, each time the behaviour becomes enabled on an active node
//   start   — `start()`, once, at the start of the first frame after it was enabled
//   fixed   — `fixedUpdate()` 0..n times per frame (0.02 s scaled steps; none at time scale 0),
//             with trigger reports after each physics step
//   update  — `update()`
//   routines resumed
//   after   — `lateUpdate()`
//   GUI     — `onGUI()`
//   render, then deferred destroys (`onDisable()` then `onDestroy()`, children first), then a
//   requested scene load.
// Deactivating a node disables its behaviours (onDisable) and stops their routines; disabling
// one behaviour (`setEnabled(false)`) calls onDisable but leaves its routines running. An
// exception thrown by a hook is caught at the hook, logged with the object's name, and the frame
// goes on.
//
// OWNERSHIP
//   A scene owns its root nodes, a node owns its children and components. `destroy()` is
//   deferred to the end of the frame; until then the object still resolves.
//
// WORLD TRANSFORMS
//   Each node caches its world matrix, position and rotation. Setting a node's local or world
//   position, rotation or scale, and moving it to another parent, marks it and its subtree
//   stale (stopping at a subtree already stale, so moving a parent every frame costs one flag);
//   the next world read recomputes the node from its nearest clean ancestor, and a read of a
//   clean node is a load. Reads are main-thread only like every other node operation. Each
//   node marked stale also raises its `transformVersion()`, so a module that placed something
//   at a node's pose knows without reading it whether the pose may have changed since; a
//   subtree already stale is not walked again, and needs not be: its versions rose when it
//   went stale and nobody has read it since.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class Node;
class Scene;
class Collider;
class Behaviour;

// Declares the class name used by the registry, logs and dumps.
#define BD_TYPE(Name)                                   \
 public:                                                \
  static constexpr const char* kTypeName = #Name;       \
  const char* typeName() const override { return kTypeName; }

class Component : public Object {
 public:
  Node* node() const { return node_; }
  // The editor-set fields of this component (see fields.h).
  virtual void fields(FieldVisitor&) {}
  // What `--dump` shows: the fields plus any run-time state worth seeing.
  virtual void inspect(FieldVisitor& v) { fields(v); }
  // The text this component shows on screen (a UI label), for the dump's "text"; null if none.
  virtual const std::string* shownText() const { return nullptr; }
  std::string describe() const override;

  template <class T>
  T* getComponent() const;
  // This component as a behaviour, or null: a virtual call where a cast would search types.
  virtual Behaviour* asBehaviour() { return nullptr; }

 private:
  friend class Node;
  friend struct Lifecycle;
  friend struct SceneBuild;
  Node* node_ = nullptr;
};

class Behaviour : public Component {
 public:
  Behaviour* asBehaviour() final { return this; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and on a node that is active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  // Starts a routine owned by this behaviour; it runs at once up to its first wait.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  bool isRoutineRunning(RoutineId id) const;
  // Runs `fn` after `seconds` of scaled time, or repeatedly every `interval` seconds.
  RoutineId invoke(std::function<void()> fn, double seconds);
  RoutineId invokeRepeating(std::function<void()> fn, double first, double interval);
  uint32_t& routineCountForScheduler();  // internal: the scheduler's bookkeeping

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The per-frame hooks' defaults mark themselves as not overridden, so the frame loop stops
  // calling them after the first frame.
  virtual void fixedUpdate() { skipHooks_ |= kSkipFixed; }
  virtual void update() { skipHooks_ |= kSkipUpdate; }
  virtual void lateUpdate() { skipHooks_ |= kSkipLate; }
  virtual void onGUI() { skipHooks_ |= kSkipGUI; }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider&) {}
  // Marks itself as not overridden too: a resting pair's reports each step skip it after one.
  virtual void onTriggerStay(Collider&) { skipHooks_ |= kSkipStay; }
  virtual void onTriggerExit(Collider&) {}
  virtual void onApplicationPause(bool) {}
  virtual void onApplicationQuit() {}

 private:
  friend struct Lifecycle;
  friend struct SceneBuild;
  friend class Engine;
  enum : uint8_t { kSkipFixed = 1, kSkipUpdate = 2, kSkipLate = 4, kSkipGUI = 8, kSkipStay = 16 };
  uint8_t skipHooks_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;        // onEnable ran without a matching onDisable
  int32_t liveSlot_ = -1;    // index in the engine's live list
  uint32_t routineCount_ = 0;
};

class Node final : public Object {
 public:
  BD_TYPE(Node)

  // A new active node under `parent`, or a root of the active scene when parent is null.
  static Node* create(std::string name, Node* parent = nullptr);

  std::string describe() const override { return name_ + " (Node)"; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // tells the modules of the node's components when it changes

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Node* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  Node* root();
  size_t childCount() const { return children_.size(); }
  Node* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  size_t siblingIndex() const;
  // A direct child by name, or a descendant by a relative path "Panel/OK"; null when absent.
  Node* find(std::string_view path) const;
  // Moves the node under `parent` (null: a root of its scene), last among its siblings.
  void setParent(Node* parent, bool worldPositionStays = true);
  // "/Canvas/Panel/OK": names from the scene root.
  std::string path() const;
  bool isDescendantOf(const Node* ancestor) const;

  // Transform. Local values are relative to the parent.
  const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    invalidateWorld();
  }
  const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    invalidateWorld();
  }
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    invalidateWorld();
  }
  // World values (see WORLD TRANSFORMS). Rotation composes the local rotations only; scale
  // reaches positions through the matrix.
  glm::vec3 position() const {
    if (positionStale_) refreshPosition();
    return position_;
  }
  void setPosition(const glm::vec3& p);
  glm::quat rotation() const { return world().rotation; }
  void setRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  glm::mat4 localToWorld() const { return world().matrix; }
  // Rises each time the node's world pose may have changed (see WORLD TRANSFORMS): a holder of
  // the value reads the pose again only when it moved on.
  uint32_t transformVersion() const { return transformVersion_; }
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  // Copies position and rotation of `pose` (a start-pose marker).
  void moveTo(const Node& pose);

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* addComponent(std::unique_ptr<Component> component);
  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

 private:
  friend class Scene;
  friend struct Lifecycle;
  friend struct SceneBuild;
  Node(std::string name, Scene* scene);

  // The world matrix and rotation, refreshed together; the position separately, because it
  // needs only the parent's matrix, so refreshing a chain for a leaf's position leaves the
  // ancestors' own positions for when they are read.
  struct WorldCache {
    glm::mat4 matrix{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  const WorldCache& world() const {
    if (worldStale_) refreshWorld();
    return world_;
  }
  void refreshWorld() const;
  void refreshPosition() const;
  // Marks this node and its subtree stale. A node whose matrix is stale has a stale subtree
  // already (a child's world can only be refreshed after its parent's), so the walk stops there.
  void invalidateWorld() {
    ++transformVersion_;
    positionStale_ = true;
    if (!worldStale_) invalidateSubtree();
  }
  void invalidateSubtree();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  uint32_t transformVersion_ = 0;
  mutable bool worldStale_ = true;
  mutable bool positionStale_ = true;
  mutable glm::vec3 position_{0.0f};
  mutable WorldCache world_;
};

// Queues the object (a node with its subtree, or one component) for destruction at the end of
// the frame. Safe on null and on an object already queued.
void destroy(Object* object);
// Keeps the node's root alive across scene loads.
void dontDestroyOnLoad(Node* node);

// Rotation from Euler angles in degrees, and back (see CONVENTIONS).
glm::quat eulerToQuat(const glm::vec3& degrees);
glm::vec3 quatToEuler(const glm::quat& q);

// ---- templates ----------------------------------------------------------------------------

template <class T>
T* Node::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* Node::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (const auto& child : children_)
    if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void Node::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (const auto& child : children_) child->getComponentsInChildren(out, includeInactive);
}

template <class T>
T* Component::getComponent() const {
  return node_ ? node_->getComponent<T>() : nullptr;
}

template <class T>
const RefTarget& refTargetOf() {
  if constexpr (std::is_same_v<T, Node>) {
    static const RefTarget target{"Node", [](Node* n) { return n ? n->handle() : Handle{}; },
                                  [](Handle h) { return static_cast<Node*>(ObjectTable::resolve(h)); }};
    return target;
  } else {
    static_assert(std::is_base_of_v<Component, T>, "a reference field names a node or a component");
    static const RefTarget target{T::kTypeName,
                                  [](Node* n) {
                                    T* c = n ? n->template getComponent<T>() : nullptr;
                                    return c ? c->handle() : Handle{};
                                  },
                                  [](Handle h) {
                                    auto* c = static_cast<Component*>(ObjectTable::resolve(h));
                                    return c ? c->node() : nullptr;
                                  }};
    return target;
  }
}

}  // namespace platform
