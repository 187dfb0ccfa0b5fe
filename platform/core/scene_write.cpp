// Writing fields back out as JSON: the dump's view of a component and a node's subtree as a
// scene-file entry. References inside the written subtree are written as paths relative to the
// component's node; references outside it as absolute paths.
#include "platform/core/scene_data.h"

#include "platform/core/assets.h"
#include "scene_data_internal.h"

namespace platform {

namespace {

// ---- writing fields -----------------------------------------------------------------------

class Writer final : public FieldVisitor {
 public:
  // The bottom of the stack is the caller's object, so fields land directly in `root`, which must
  // outlive the writer. Relative reference paths need both `subtree` and `owner`; with either one
  // null, references are written as absolute paths.
  explicit Writer(nlohmann::ordered_json& root, const Node* subtree = nullptr, const Node* owner = nullptr)
      : subtree_(subtree), owner_(owner) {
    stack_.push_back(&root);
  }

  void visit(const char* name, bool& v) override { put(name, v); }
  void visit(const char* name, int32_t& v) override { put(name, v); }
  void visit(const char* name, float& v) override { put(name, v); }
  void visit(const char* name, double& v) override { put(name, v); }
  void visit(const char* name, std::string& v) override { put(name, v); }
  void visit(const char* name, glm::vec2& v) override { put(name, nlohmann::ordered_json::array({v.x, v.y})); }
  void visit(const char* name, glm::vec3& v) override { put(name, nlohmann::ordered_json::array({v.x, v.y, v.z})); }
  void visit(const char* name, glm::vec4& v) override {
    put(name, nlohmann::ordered_json::array({v.x, v.y, v.z, v.w}));
  }
  void visit(const char* name, Color& v) override { put(name, nlohmann::ordered_json::array({v.r, v.g, v.b, v.a})); }
  void visit(const char* name, Sprite& v) override { put(name, v ? nlohmann::ordered_json(v->name) : nullptr); }
  void visit(const char* name, AudioClip& v) override { put(name, v ? nlohmann::ordered_json(v->name) : nullptr); }
  // A component reference is reduced to the node that carries it, since paths name nodes. A handle
  // that is null or leads to no node is written as null.
  void visitRef(const char* name, Handle& handle, const RefTarget& target) override {
    Node* n = handle.isNull() ? nullptr : target.toNode(handle);
    if (!n) return put(name, nullptr);
    // Inside a copied subtree, references to its own nodes become relative paths.
    if (subtree_ && owner_ && n->isDescendantOf(subtree_)) return put(name, relativePath(owner_, n));
    put(name, n->path());
  }
  // The size is ignored because the array grows as elements arrive: a value visited without a name
  // is appended to it.
  bool beginArray(const char* name, size_t&) override {
    push(name, nlohmann::ordered_json::array());
    return true;
  }
  void endArray() override { stack_.pop_back(); }
  bool beginRecord(const char* name) override {
    push(name, nlohmann::ordered_json::object());
    return true;
  }
  void endRecord() override { stack_.pop_back(); }
  // An absent value becomes null at once, and false is returned. For a present one the name is
  // kept until the next unnamed value, array or record claims it in `put` or `push`.
  bool beginOptional(const char* name, bool& present) override {
    if (!present) {
      put(name, nullptr);
      return false;
    }
    optionalName_.push_back(name);
    return true;
  }

  // From /Canvas/Panel/Button to /Canvas/Panel/Label, `down` is Label, Panel, Canvas. Button is
  // not in it, so `up` becomes "../"; Panel is, so the trailing slash is cut and the result is
  // "../Label". A direct child gives "./Label", the parent "..", and the node itself ".".
  static std::string relativePath(const Node* from, const Node* to) {
    // Up from `from` to the common ancestor, then down to `to`.
    std::vector<const Node*> down;
    for (const Node* n = to; n; n = n->parent()) down.push_back(n);
    std::string up;
    for (const Node* a = from; a; a = a->parent()) {
      auto it = std::find(down.begin(), down.end(), a);
      if (it != down.end()) {
        std::string p = up.empty() ? "." : up.substr(0, up.size() - 1);
        // The reverse iterator starts at the element before `it`, which leaves the common ancestor
        // out and walks down towards `to`.
        for (auto d = std::make_reverse_iterator(it); d != down.rend(); ++d) p += "/" + (*d)->name();
        return p;
      }
      up += "../";
    }
    // The two nodes share no ancestor, so only an absolute path can link them.
    return to->path();
  }

 private:
  template <class V>
  void put(const char* name, V&& value) {
    // An optional inside an array has stored a null name; popping it leaves `name` null, and the
    // value is still appended.
    if (!name && !optionalName_.empty()) {
      name = optionalName_.back();
      optionalName_.pop_back();
    }
    auto& top = *stack_.back();
    if (name)
      top[name] = std::forward<V>(value);
    else
      top.push_back(std::forward<V>(value));
  }
  void push(const char* name, nlohmann::ordered_json value) {
    // The name must be claimed before the container opens, or the first unnamed element inside
    // would take it.
    if (!name && !optionalName_.empty()) {
      name = optionalName_.back();
      optionalName_.pop_back();
    }
    auto& top = *stack_.back();
    if (name) {
      top[name] = std::move(value);
      // `ordered_json` keeps its members in a vector, so adding a sibling can move them. This
      // pointer holds because only the innermost open container grows until `endArray` or
      // `endRecord` pops it.
      stack_.push_back(&top[name]);
    } else {
      top.push_back(std::move(value));
      stack_.push_back(&top.back());
    }
  }
  std::vector<nlohmann::ordered_json*> stack_;
  std::vector<const char*> optionalName_;
  const Node* subtree_;
  const Node* owner_;
};

}  // namespace

namespace scene_data {

// The writer gets no subtree here, so references come out as absolute paths. The component is not
// const because visitors take fields by mutable reference.
nlohmann::ordered_json writeFields(Component& component, bool inspect) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  Writer w(out);
  if (inspect)
    component.inspect(w);
  else
    component.fields(w);
  return out;
}

nlohmann::ordered_json inspectComponents(const Node& node) {
  nlohmann::ordered_json comps = nlohmann::ordered_json::object();
  for (const auto& c : node.components()) {
    auto fields = writeFields(*c, true);
    // Set after the fields are written, so it replaces a field of the same name.
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) fields["enabled"] = b->enabled();
    comps[c->typeName()] = std::move(fields);
  }
  return comps;
}

// An empty function gives an empty object.
nlohmann::ordered_json writeVisited(const std::function<void(FieldVisitor&)>& visit) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  Writer w(out);
  if (visit) visit(w);
  return out;
}

namespace {
// `subtreeRoot` stays the same through the recursion while `node` changes, so a reference from one
// branch to another still counts as inside and becomes relative.
nlohmann::ordered_json writeSubtree(const Node& node, const Node& subtreeRoot) {
  nlohmann::ordered_json e;
  e["name"] = node.name();
  e["tag"] = node.tag();
  e["layer"] = node.layer();
  e["active"] = node.activeSelf();
  // Local values keep the entry independent of where the parent stands in the world.
  const glm::vec3 p = node.localPosition(), r = node.localEulerAngles(), s = node.localScale();
  e["position"] = {p.x, p.y, p.z};
  e["rotation"] = {r.x, r.y, r.z};
  e["scale"] = {s.x, s.y, s.z};
  e["components"] = nlohmann::ordered_json::array();
  for (const auto& c : node.components()) {
    nlohmann::ordered_json ce;
    ce["type"] = c->typeName();
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) ce["enabled"] = b->enabled();
    // Fields go into the same object as "type" and "enabled", as a scene file's component entry
    // has them.
    Writer w(ce, &subtreeRoot, &node);
    c->fields(w);
    e["components"].push_back(std::move(ce));
  }
  e["children"] = nlohmann::ordered_json::array();
  for (const auto& child : node.children()) e["children"].push_back(writeSubtree(*child, subtreeRoot));
  return e;
}
}  // namespace

nlohmann::ordered_json writeNode(const Node& node) { return writeSubtree(node, node); }

}  // namespace scene_data

}  // namespace platform
