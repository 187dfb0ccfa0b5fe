// Copies of live nodes (scene_data::instantiate), object to object.
//
// The copy's nodes and components are made first, detached and inactive, with a map from each
// original object to its copy. Then, per component, `fields()` walks the original onto a tape of
// values and walks the copy taking them back in the same order (arrays are sized and optionals
// set from the tape as the reader would from data), so one `fields()` stays the only description
// of a component. A reference to an object inside the copied subtree is pointed at that object's
// copy; one outside keeps its target; a dead one becomes empty. Only then is the copy placed and
// activated; a fault logs one error and leaves nothing behind.
#include <unordered_map>
#include <variant>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_data.h"
#include "scene_data_internal.h"

namespace platform {
namespace {

struct RefValue {
  Handle handle;
};
struct ArrayBegin {
  size_t count;
};
struct ArrayEnd {};
struct RecordBegin {};
struct RecordEnd {};
struct OptionalBegin {
  bool present;
};

using TapeEntry = std::variant<bool, int32_t, float, double, std::string, glm::vec2, glm::vec3, glm::vec4, Color,
                               Sprite, AudioClip, RefValue, ArrayBegin, ArrayEnd, RecordBegin, RecordEnd, OptionalBegin>;

// Walks the original: every value, in order, onto the tape. Changes nothing it visits.
class TapeRecorder final : public FieldVisitor {
 public:
  explicit TapeRecorder(std::vector<TapeEntry>& tape) : tape_(tape) {}

  void visit(const char*, bool& v) override { tape_.emplace_back(v); }
  void visit(const char*, int32_t& v) override { tape_.emplace_back(v); }
  void visit(const char*, float& v) override { tape_.emplace_back(v); }
  void visit(const char*, double& v) override { tape_.emplace_back(v); }
  void visit(const char*, std::string& v) override { tape_.emplace_back(v); }
  void visit(const char*, glm::vec2& v) override { tape_.emplace_back(v); }
  void visit(const char*, glm::vec3& v) override { tape_.emplace_back(v); }
  void visit(const char*, glm::vec4& v) override { tape_.emplace_back(v); }
  void visit(const char*, Color& v) override { tape_.emplace_back(v); }
  void visit(const char*, Sprite& v) override { tape_.emplace_back(v); }
  void visit(const char*, AudioClip& v) override { tape_.emplace_back(v); }
  void visitRef(const char*, Handle& h, const RefTarget&) override { tape_.emplace_back(RefValue{h}); }
  bool beginArray(const char*, size_t& count) override {
    tape_.emplace_back(ArrayBegin{count});
    return true;
  }
  void endArray() override { tape_.emplace_back(ArrayEnd{}); }
  bool beginRecord(const char*) override {
    tape_.emplace_back(RecordBegin{});
    return true;
  }
  void endRecord() override { tape_.emplace_back(RecordEnd{}); }
  bool beginOptional(const char*, bool& present) override {
    tape_.emplace_back(OptionalBegin{present});
    return present;
  }

 private:
  std::vector<TapeEntry>& tape_;
};

using CopyMap = std::unordered_map<const Object*, Object*>;

// Walks the copy: takes each value off the tape. A walk that does not match the tape (a
// `fields()` whose shape depends on state it does not list) sets `mismatch`.
class TapePlayer final : public FieldVisitor {
 public:
  TapePlayer(std::vector<TapeEntry>& tape, const CopyMap& copies) : tape_(tape), copies_(copies) {}
  bool mismatch = false;

  void visit(const char*, bool& v) override { take(v); }
  void visit(const char*, int32_t& v) override { take(v); }
  void visit(const char*, float& v) override { take(v); }
  void visit(const char*, double& v) override { take(v); }
  void visit(const char*, std::string& v) override { take(v); }
  void visit(const char*, glm::vec2& v) override { take(v); }
  void visit(const char*, glm::vec3& v) override { take(v); }
  void visit(const char*, glm::vec4& v) override { take(v); }
  void visit(const char*, Color& v) override { take(v); }
  void visit(const char*, Sprite& v) override { take(v); }
  void visit(const char*, AudioClip& v) override { take(v); }
  void visitRef(const char*, Handle& h, const RefTarget&) override {
    RefValue r;
    if (!take(r)) return;
    Object* target = ObjectTable::resolve(r.handle);
    auto it = target ? copies_.find(target) : copies_.end();
    h = !target ? Handle{} : it != copies_.end() ? it->second->handle() : r.handle;
  }
  bool beginArray(const char*, size_t& count) override {
    ArrayBegin a{0};
    if (!take(a)) return false;
    count = a.count;
    return true;
  }
  void endArray() override { skip<ArrayEnd>(); }
  bool beginRecord(const char*) override { return skip<RecordBegin>(); }
  void endRecord() override { skip<RecordEnd>(); }
  bool beginOptional(const char*, bool& present) override {
    OptionalBegin o{false};
    if (!take(o)) return false;
    present = o.present;
    return present;
  }
  bool finished() const { return !mismatch && next_ == tape_.size(); }

 private:
  template <class T>
  bool take(T& out) {
    if (mismatch || next_ >= tape_.size() || !std::holds_alternative<T>(tape_[next_])) {
      mismatch = true;
      return false;
    }
    out = std::move(std::get<T>(tape_[next_++]));
    return true;
  }
  template <class T>
  bool skip() {
    T marker;
    return take(marker);
  }
  std::vector<TapeEntry>& tape_;
  const CopyMap& copies_;
  size_t next_ = 0;
};

struct Copier {
  Scene& scene;
  CopyMap copies;
  std::vector<std::pair<Component*, Component*>> components;  // original, copy
  std::string error;

  std::unique_ptr<Node> copyTree(const Node& original) {
    std::unique_ptr<Node> copy = SceneBuild::copyNode(original, scene);
    copies.emplace(&original, copy.get());
    for (const auto& c : original.components()) {
      const TypeInfo* type = registry::find(c->typeName());
      if (!type) {
        error = "copy of " + original.path() + ": component type \"" + c->typeName() + "\" is not registered";
        return copy;
      }
      std::unique_ptr<Component> made = type->create();
      Component* raw = made.get();
      auto* behaviour = dynamic_cast<const Behaviour*>(c.get());
      SceneBuild::addComponentInactive(copy.get(), std::move(made), !behaviour || behaviour->enabled());
      copies.emplace(c.get(), raw);
      components.emplace_back(c.get(), raw);
    }
    for (const auto& child : original.children()) {
      SceneBuild::adopt(copy.get(), copyTree(*child));
      if (!error.empty()) break;
    }
    return copy;
  }

  void copyFields() {
    std::vector<TapeEntry> tape;
    for (auto [from, to] : components) {
      tape.clear();
      TapeRecorder recorder(tape);
      from->fields(recorder);
      TapePlayer player(tape, copies);
      to->fields(player);
      if (!player.finished()) {
        error = "copy of " + from->node()->path() + ": " + from->typeName() +
                ".fields() visited the copy differently from the original";
        return;
      }
    }
  }
};

}  // namespace

namespace scene_data {

Node* instantiate(const Node& original, Node* parent) {
  Scene* target = parent ? parent->scene() : original.scene();
  Copier copier{*target, {}, {}, {}};
  std::unique_ptr<Node> copy = copier.copyTree(original);
  if (copier.error.empty()) copier.copyFields();
  if (!copier.error.empty()) {
    log::error(copier.error);
    return nullptr;  // `copy` goes away with every object it holds; none ran a hook
  }
  return placeBuilt(std::move(copy), target, parent);
}

}  // namespace scene_data
}  // namespace platform
