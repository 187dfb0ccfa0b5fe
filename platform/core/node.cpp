/*
 * Edits the scene tree and turns each edit into the lifecycle and module calls it implies. A
 * change first updates the node's own flags and links, then goes to Lifecycle if the node's active
 * state or scene is affected; on inactive nodes the flags are just stored until activation reads
 * them. World poses are derived from the parent chain and cached behind stale flags, and the world
 * setters convert to local values before storing.
 */
#include <algorithm>
#include <exception>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine_internal.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"

namespace platform {

// ---- Euler convention: R = Ry * Rx * Rz ---------------------------------------------------

glm::quat eulerToQuat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
  // quatToEuler relies on this order.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 quatToEuler(const glm::quat& qIn) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // For R = Ry Rx Rz: m[2][1] (column 2, row 1) = -sin(x).
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  // Past this limit x is within about 0.26 degrees of ±90, where cos(x) nearly vanishes and the
  // two atan2 calls below would work on noise.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: fold roll into yaw
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    // Brings angles into [0, 360): -90 becomes 270. A tiny negative such as -0.000001 rounds to
    // exactly 360 when shifted, which the second test turns into 0.
    if (deg[i] < 0) deg[i] += 360.0f;
    if (deg[i] >= 360.0f) deg[i] -= 360.0f;
  }
  return deg;
}

// ---- Component / Behaviour ----------------------------------------------------------------

std::string Component::describe() const {
  return (node_ ? node_->name() : std::string("?")) + " (" + typeName() + ")";
}

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the active check and the hooks: enableBehaviour tests this flag, and on an
  // inactive node it waits for Lifecycle::activate.
  enabled_ = enabled;
  if (!node() || !node()->activeInHierarchy()) return;
  if (enabled)
    Lifecycle::enableBehaviour(this);
  else
    Lifecycle::disableBehaviour(this);
  Lifecycle::tellModules(&Module::componentEnabledChanged, *this);
}

void Collider::flagChanged() {
  if (node() && node()->activeInHierarchy()) Lifecycle::tellModules(&Module::componentEnabledChanged, *this);
}

// ---- Node ---------------------------------------------------------------------------------

// Modules that sort components by layer (physics' collision groups) look at them again.
void Node::setLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (!activeInHierarchy_) return;
  // Just this node's own components are told; children keep their own layers.
  for (size_t i = 0; i < components_.size(); ++i) Lifecycle::tellModules(&Module::componentEnabledChanged, *components_[i]);
}

Node::Node(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {}

Node* Node::create(std::string name, Node* parent) {
  if (parent) {
    Node* n = Lifecycle::newNode(std::move(name), parent->scene_);
    // newNode made it a root of the parent's scene; setParent moves it under the parent and
    // activates it if the parent is active. With false, the fresh local pose is kept relative to
    // the parent.
    n->setParent(parent, false);
    return n;
  }
  Scene* scene = SceneManager::activeScene();
  Node* n = Lifecycle::newNode(std::move(name), scene);
  if (scene->live()) Lifecycle::activate(n);
  return n;
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

size_t Node::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

// Relative to this node: empty parts are skipped, so a leading slash changes nothing and an empty
// path gives the node itself. Among siblings of equal name the first is taken, with no
// backtracking, and ".." above a root gives null.
Node* Node::find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty() && n) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      n = n->parent_;
      continue;
    }
    const Node* next = nullptr;
    for (const auto& c : n->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    n = next;
  }
  return const_cast<Node*>(n);
}

std::string Node::path() const {
  std::string p = "/" + name_;
  for (const Node* n = parent_; n; n = n->parent_) p = "/" + n->name_ + p;
  return p;
}

// A node counts as its own descendant, which lets setParent refuse a node as its own parent too.
bool Node::isDescendantOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

void Node::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A root has no parent to ask, so its scene's live state stands in.
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->live());
  if (!parentActive) return;
  if (active)
    Lifecycle::activate(this);
  else
    Lifecycle::deactivate(this);
}

void Node::setParent(Node* parent, bool worldPositionStays) {
  // A null parent on a node that is already a root goes on, and moves it to the end of the scene's
  // roots.
  if (parent == parent_ && parent) return;
  if (parent && parent->isDescendantOf(this)) {
    log::error("Node::setParent: " + path() + " can't become a child of its own descendant " + parent->path());
    return;
  }
  // Read while the old parent is still linked; afterwards the same local values would mean another
  // world pose.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  invalidateWorld();  // its parent changes whether or not the world pose is kept
  const bool wasActive = activeInHierarchy_;
  Scene* const fromScene = scene_;
  // Must precede the change of parent_, which detach uses to find the owning list. `self` keeps
  // the node alive until the new list takes it.
  std::unique_ptr<Node> self = Lifecycle::detach(this);
  Scene* targetScene = parent ? parent->scene_ : scene_;
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(std::move(self));
  } else {
    parent_ = nullptr;
    targetScene->roots_.push_back(std::move(self));
  }
  // Move the subtree's scene pointer along.
  std::vector<Node*> stack{this};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->scene_ = targetScene;
    for (auto& c : n->children_) stack.push_back(c.get());
  }
  // Position and rotation are restored, but not scale: the local scale stays and combines with the
  // new parent's.
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  const bool nowActive = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : targetScene->live());
  // Hooks run last, so they see the final parent, scene and pose. A move between two active
  // parents runs neither branch.
  if (nowActive && !wasActive) Lifecycle::activate(this);
  if (!nowActive && wasActive) Lifecycle::deactivate(this);
  if (targetScene != fromScene) Lifecycle::tellScenesChanged();
}

glm::vec3 Node::localEulerAngles() const { return quatToEuler(localRotation_); }
void Node::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(eulerToQuat(d)); }

// The same arithmetic, in the same order, as composing from the root at every read did, so
// cached values are bit-identical to what the dump showed before caching.
void Node::refreshWorld() const {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
  if (parent_) {
    const WorldCache& up = parent_->world();
    world_.matrix = up.matrix * local;
    // Rotation is composed separately because the matrix also carries scale.
    world_.rotation = up.rotation * localRotation_;
  } else {
    world_.matrix = local;
    world_.rotation = localRotation_;
  }
  worldStale_ = false;
}

void Node::refreshPosition() const {
  // A node's own rotation and scale don't move its origin, so the parent's matrix is enough.
  position_ = parent_ ? glm::vec3(parent_->world().matrix * glm::vec4(localPosition_, 1.0f)) : localPosition_;
  positionStale_ = false;
}

// Marks without computing; children's matrices build on this one, so they go stale with it.
void Node::invalidateSubtree() {
  worldStale_ = true;
  for (auto& c : children_) c->invalidateWorld();
}

void Node::setPosition(const glm::vec3& p) {
  // Undoes the parent's transform: under an unrotated, unscaled parent at x = 10, world x = 12 is
  // stored as local 2.
  setLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(p, 1.0f)) : p);
}

void Node::setRotation(const glm::quat& q) {
  // Under a parent yawed 90 degrees, a world yaw of 120 is stored as a local 30. Normalizing keeps
  // rounding errors from building up.
  setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

glm::vec3 Node::eulerAngles() const { return quatToEuler(rotation()); }
void Node::setEulerAngles(const glm::vec3& d) { setRotation(eulerToQuat(d)); }

void Node::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 dir = target - position();
  // A target at the node's own position gives no direction to normalize, so the rotation stays.
  if (glm::length(dir) < 1e-6f) return;
  // quatLookAtLH points +Z at the direction, matching our left-handed +Z forward.
  setRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Node::moveTo(const Node& pose) {
  setPosition(pose.position());
  setRotation(pose.rotation());
}

Component* Node::addComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    // Modules hear of the component before its awake and onEnable run, the same order as in
    // Lifecycle::activate.
    Lifecycle::tellModules(&Module::componentAdded, *c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) Lifecycle::enableBehaviour(b);
  }
  return c;
}

// ---- free functions -----------------------------------------------------------------------

void markDestroyPending(Object& object) { object.destroyPending_ = true; }

void destroy(Object* object) {
  if (!object || object->destroyPending()) return;
  // The mark makes a second destroy a no-op. The object lives on until flushDestroys, and queuing
  // its handle lets that skip one already freed with its node.
  markDestroyPending(*object);
  state().destroyQueue.push_back(object->handle());
}

void dontDestroyOnLoad(Node* node) {
  if (!node) return;
  Node* root = node->root();
  EngineState& s = state();
  if (root->scene() == s.persistent.get()) return;
  // The whole tree moves, whichever node was passed. Detach comes first because it searches the
  // roots of the old scene, and attachRoot overwrites that pointer.
  std::unique_ptr<Node> owned = Lifecycle::detach(root);
  Lifecycle::attachRoot(s.persistent.get(), std::move(owned));
  Lifecycle::tellScenesChanged();
}

}  // namespace platform
