/*
 * Turns scene and prefab JSON into live nodes in separate stages. Text is first parsed, its prefab
 * uses are merged in and its entries checked, giving plain definitions that are cached by file
 * path. Building then makes inactive nodes and components from a definition, reads component
 * fields through their `fields()`, resolves references once the whole tree exists, runs the load
 * checks, and only then attaches the roots. A background load does the parsing on one worker and
 * the clip decoding on a second, each with data of its own, and the main thread merges the results
 * into the engine's caches. Each stage stops at its first error and hands it back as text.
 */
#include "platform/core/scene_data.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "scene_data_internal.h"

namespace platform {

using json = nlohmann::json;

namespace {

// The messages in `prefab()` and `expand()` spell this number out as text, so a change here has to
// be made there too.
constexpr int kMaxPrefabDepth = 16;
// Bounds on one file and one load, far above any real scene (the game's deepest node is 6 levels
// down, its deepest JSON 15, and its Gameplay load copies about 55,000 JSON values out of
// prefabs): recursive parsing, copying and merging stay shallow, and prefabs that use each
// other many times fail before they take the memory.
constexpr size_t kMaxJsonDepth = 128;
// Top-level nodes are at depth 0, so depths 0 to 47 pass and an entry at depth 48 fails.
constexpr int kMaxNodeDepth = 48;
constexpr size_t kMaxExpandedValues = 500'000;

// JSON values in a tree, counted without recursion.
size_t countValues(const json& root) {
  // Counts containers as well as plain values, but not keys: {"a": [1, 2]} gives 4, for the
  // object, the array and two numbers.
  size_t n = 0;
  std::vector<const json*> stack{&root};
  while (!stack.empty()) {
    const json* v = stack.back();
    stack.pop_back();
    ++n;
    if (v->is_structured())
      for (const auto& child : *v) stack.push_back(&child);
  }
  return n;
}

// ---- parsing ------------------------------------------------------------------------------

std::string prefabPathIn(const std::filesystem::path& assetsDir, std::string_view prefabName) {
  // This string is also the cache key: `Parser::prefab` looks it up in `defs.prefabs` and
  // `instantiatePrefab` in `defs.files`. Spelling the path another way would miss the cache and
  // read the file again.
  return (assetsDir / "prefabs" / (std::string(prefabName) + ".prefab.json")).string();
}

// A name two of `nodes` share, or null. Paths name nodes by their names, so a reference (or a
// level's lookup of its parts) under two siblings of one name would find whichever comes first.
const std::string* sharedName(const std::vector<NodeDef>& nodes) {
  // Holds views of the names, and the result points into `nodes`, so the vector must not change
  // while either is in use.
  std::set<std::string_view> seen;
  for (const auto& n : nodes)
    if (!seen.insert(n.name).second) return &n.name;
  return nullptr;
}

// Reads files and expands prefabs into `defs`, counting each file read in `reads`. On the main
// thread those are the engine's; a worker passes its own copies.
struct Parser {
  // The file named at the start of error messages. It stays the scene's path while prefabs are
  // expanded; the `where` text names the prefab.
  std::string file;
  DefinitionCache& defs;
  const std::filesystem::path& assetsDir;
  long& reads;
  std::string error;
  size_t expanded = 0;               // JSON values this load copied out of prefabs so far
  int deepest = 0;                   // deepest prefab level reached in the prefab being expanded
  std::vector<std::string> loading;  // prefab files being expanded, outermost first

  // Keeps the first error only, so the innermost place survives while the callers return false on
  // the way out. Returns false so that a caller can fail and return in one statement.
  bool fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = file + ": " + where + ": " + what;
    return false;
  }

  std::optional<std::string> read(const std::string& path) {
    auto text = assets::readFile(path);
    if (text) ++reads;
    return text;
  }

  // A missing key is no error: `out` keeps the default it came with. False means the key is there
  // with the wrong shape, and the error is set.
  bool readVec3(const json& entry, const char* key, glm::vec3& out, const std::string& where) {
    auto it = entry.find(key);
    if (it == entry.end()) return true;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
      return fail(where, std::string("\"") + key + "\" must be an array of three numbers");
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return true;
  }

  // The expanded prefab, read and expanded on its first use in the run.
  const PrefabDef* prefab(const std::string& name, const std::string& where) {
    if (!assets::isAssetName(name)) {
      fail(where, "prefab name \"" + name + "\" must be a relative name below assets/prefabs");
      return nullptr;
    }
    const std::string path = prefabPathIn(assetsDir, name);
    // Only fully expanded prefabs are stored, so a hit needs no further work. A prefab still being
    // expanded is not found here, which is why `loading` has to catch a prefab that leads back to
    // itself.
    if (auto it = defs.prefabs.find(path); it != defs.prefabs.end()) return it->second.get();
    // Links resolved: a prefab file that is a link out of the folder is refused too.
    if (assets::resolveInside(assetsDir / "prefabs", name + ".prefab.json").empty()) {
      fail(where, "prefab \"" + name + "\" leads outside assets/prefabs");
      return nullptr;
    }
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
      fail(where, "prefabs nest more than 16 deep (a prefab that uses itself?)");
      return nullptr;
    }
    auto text = read(path);
    if (!text) {
      fail(where, "prefab \"" + name + "\" not found at " + path);
      return nullptr;
    }
    auto def = std::make_shared<PrefabDef>();
    // Measured on the text before parsing, so that no tree deeper than the limit reaches the
    // recursive `expand` and `merge`.
    if (assets::jsonDepth(*text) > kMaxJsonDepth) {
      fail(where, "prefab " + path + " nests more than " + std::to_string(kMaxJsonDepth) + " deep");
      return nullptr;
    }
    // The last argument turns exceptions off: bad text gives a discarded value, tested next.
    def->node = json::parse(*text, nullptr, false);
    if (def->node.is_discarded()) {
      fail(where, "prefab " + path + " is not valid JSON");
      return nullptr;
    }
    loading.push_back(path);
    // `deepest` is measured for one prefab at a time. It starts at 1 for the prefab itself and
    // gets the outer prefab's value back afterwards. If A uses B and B uses C, C gets height 1, B
    // gets 1 + 1 = 2 and A gets 1 + 2 = 3.
    const int outer = std::exchange(deepest, 1);
    // Expands from level 1 wherever the prefab is used, because the result is cached and its
    // height must not depend on the first user. The user adds its own level in `expand`.
    const bool ok = expand(def->node, where + " (prefab " + name + ")", 1);
    def->height = std::exchange(deepest, outer);
    loading.pop_back();
    // Nothing is cached on a failure, so a later use reads the file again.
    if (!ok) return nullptr;
    // Counted after expansion, so the values of nested prefabs are included.
    def->values = countValues(def->node);
    return defs.prefabs.emplace(path, std::move(def)).first->second.get();
  }

  // Merges `overlay` into `base` (both NODE objects) by the prefab rules.
  static void merge(json& base, const json& overlay) {
    // Overlay keys replace base keys, except that component arrays are matched by type and child
    // arrays by name when both sides have them. With a base component {"type": "T", "a": 1, "b":
    // 2} and an overlay {"type": "T", "a": 5}, the result has a = 5 and b = 2.
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
      // The merged node must not carry this key: `expand` walks the children of a merged tree
      // again and would expand such a child a second time.
      if (it.key() == "prefab") continue;
      if (it.key() == "components" && it->is_array() && base.contains("components") && base["components"].is_array()) {
        for (const auto& comp : *it) {
          bool merged = false;
          if (comp.is_object() && comp.contains("type"))
            for (auto& mine : base["components"])
              if (mine.is_object() && mine.value("type", json()) == comp["type"]) {
                // Replaces whole field values: an array or object inside a component is taken from
                // the overlay as it is, not merged element by element.
                for (auto f = comp.begin(); f != comp.end(); ++f) mine[f.key()] = *f;
                merged = true;
                break;
              }
          if (!merged) base["components"].push_back(comp);
        }
      } else if (it.key() == "children" && it->is_array() && base.contains("children") && base["children"].is_array()) {
        // A child whose name matches is merged in place and keeps its position. Others, including
        // those without a name, go to the end; `expand` visits them afterwards and resolves any
        // prefab they use.
        for (const auto& child : *it) {
          bool merged = false;
          if (child.is_object() && child.contains("name"))
            for (auto& mine : base["children"])
              if (mine.is_object() && mine.value("name", json()) == child["name"]) {
                merge(mine, child);
                merged = true;
                break;
              }
          if (!merged) base["children"].push_back(child);
        }
      } else {
        base[it.key()] = *it;
      }
    }
  }

  // Replaces a "prefab" entry by the merged result, recursively. `depth` counts prefab levels,
  // `nodeDepth` the node levels of the tree being built (readNode walks the same tree after).
  bool expand(json& entry, const std::string& where, int depth, int nodeDepth = 0) {
    // The node's own prefab is merged before its children are walked, so children from the prefab
    // and children added by the use are both expanded and both count against the node limit.
    if (!entry.is_object()) return fail(where, "a node entry must be a JSON object");
    if (nodeDepth >= kMaxNodeDepth) return fail(where, "nodes nest more than " + std::to_string(kMaxNodeDepth) + " deep");
    auto prefab = entry.find("prefab");
    if (prefab != entry.end()) {
      if (!prefab->is_string()) return fail(where, "\"prefab\" must be a prefab name");
      const char* tooDeep = "prefabs nest more than 16 deep (a prefab that uses itself?)";
      if (depth >= kMaxPrefabDepth) return fail(where, tooDeep);
      const PrefabDef* def = this->prefab(prefab->get<std::string>(), where);
      if (!def) return false;
      // The limit counts levels from the scene down, as if the prefab were expanded here.
      if (depth + def->height > kMaxPrefabDepth) return fail(where, tooDeep);
      deepest = std::max(deepest, depth + def->height);
      // `expanded` never passes the limit, because it grows only after this test, so the unsigned
      // subtraction cannot wrap.
      if (def->values > kMaxExpandedValues - expanded)
        return fail(where, "prefab \"" + prefab->get<std::string>() + "\" makes this load larger than " +
                               std::to_string(kMaxExpandedValues) + " JSON values (prefabs that use each other many times?)");
      // Counts copies made, not the final size. If A expands to 100 values of which 40 come from
      // B, the first use of A adds 40 for B's copy and then 100, giving 140; with A already
      // cached, a use adds 100.
      expanded += def->values;
      json base = def->node;  // the cached definition stays as it is
      merge(base, entry);
      // The `prefab` iterator points into the old `entry` and is invalid from here on.
      entry = std::move(base);
    }
    if (auto children = entry.find("children"); children != entry.end()) {
      if (!children->is_array()) return fail(where, "\"children\" must be an array");
      for (auto& child : *children) {
        // The name is only used in messages here. A missing one is no error yet, since the child's
        // prefab may supply it; `readNode` demands it after expansion.
        const std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                          ? child["name"].get<std::string>()
                                          : "?";
        if (!expand(child, where + "/" + childName, depth, nodeDepth + 1)) return false;
      }
    }
    return true;
  }

  // Must run after `expand`, which has already made sure that `children` is an array of objects
  // and that the nesting is bounded, so the recursion here has no checks of its own for that.
  // Absent optional keys leave the defaults of `NodeDef`.
  bool readNode(const json& entry, const std::string& parentPath, NodeDef& out) {
    static const std::set<std::string> known{"name", "tag", "layer", "active", "position", "rotation",
                                             "scale", "components", "children", "prefab"};
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
      return fail("node under " + (parentPath.empty() ? std::string("/") : parentPath), "every node needs a \"name\" text");
    out.name = name->get<std::string>();
    const std::string where = "node \"" + parentPath + "/" + out.name + "\"";
    // A misspelled key such as "postion" fails the load here instead of quietly leaving the
    // default in place.
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (!known.count(it.key())) return fail(where, "unknown key \"" + it.key() + "\"");
    if (auto t = entry.find("tag"); t != entry.end()) {
      if (!t->is_string()) return fail(where, "\"tag\" must be a text");
      out.tag = t->get<std::string>();
    }
    if (auto l = entry.find("layer"); l != entry.end()) {
      if (!l->is_number_integer()) return fail(where, "\"layer\" must be an integer");
      out.layer = l->get<int>();
    }
    if (auto a = entry.find("active"); a != entry.end()) {
      if (!a->is_boolean()) return fail(where, "\"active\" must be true or false");
      out.active = a->get<bool>();
    }
    if (!readVec3(entry, "position", out.position, where) || !readVec3(entry, "rotation", out.rotation, where) ||
        !readVec3(entry, "scale", out.scale, where))
      return false;
    if (auto comps = entry.find("components"); comps != entry.end()) {
      if (!comps->is_array()) return fail(where, "\"components\" must be an array");
      for (const auto& c : *comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return fail(where, "each component needs a \"type\" text");
        ComponentDef def;
        const std::string type = c["type"].get<std::string>();
        // Component types are looked up while parsing, so an unknown type fails before any node is
        // made.
        def.type = registry::find(type);
        if (!def.type) return fail(where, "unknown component type \"" + type + "\"");
        def.fields = c;
        // "type" and "enabled" belong to the entry, not to the component's fields. Left in,
        // `Reader::finish` would report them as unknown unless the component had fields of those
        // names.
        def.fields.erase("type");
        if (auto e = c.find("enabled"); e != c.end()) {
          if (!e->is_boolean()) return fail(where + ", " + type, "\"enabled\" must be true or false");
          def.enabled = e->get<bool>();
          def.fields.erase("enabled");
        }
        out.components.push_back(std::move(def));
      }
    }
    if (auto children = entry.find("children"); children != entry.end()) {
      for (const auto& child : *children) {
        // The recursive call adds to the new child's own vector, not to this one, so the reference
        // from `back()` stays valid while it is filled.
        out.children.emplace_back();
        if (!readNode(child, parentPath + "/" + out.name, out.children.back())) return false;
      }
      // Checked after expansion, since a child's name can come from its prefab.
      if (const std::string* twice = sharedName(out.children))
        return fail(where, "two children are named \"" + *twice + "\"; siblings need names of their own");
    }
    return true;
  }
};

// ---- reading fields -----------------------------------------------------------------------

struct PendingRef {
  // Points into the component that was read. Nothing may move or resize that component's fields
  // between the read and the moment `build` writes the handle.
  Handle* slot;
  std::string path;
  Node* owner;
  // Kept beyond the `visitRef` call that passed it, so the target description must live until
  // `build` has resolved the references.
  const RefTarget* target;
  std::string where;
};

// Fills one component from its JSON. `stack_` holds the object or array being read, with the
// component's own object at the bottom. A key that is absent leaves the field as the component's
// construction set it. After the first error `take` returns null, so the remaining visits change
// nothing.
class Reader final : public FieldVisitor {
 public:
  Reader(const json& object, std::string where, Node* owner, std::vector<PendingRef>& refs, std::string& error)
      : where_(std::move(where)), owner_(owner), refs_(refs), error_(error) {
    stack_.push_back({&object, "", 0, {}});
  }

  // Reports keys that no field took.
  void finish() {
    checkUnknown(stack_.back());
  }

  void visit(const char* name, bool& v) override {
    if (const json* j = take(name))
      j->is_boolean() ? void(v = j->get<bool>()) : fail(name, "expected true or false");
  }
  void visit(const char* name, int32_t& v) override {
    if (const json* j = take(name)) {
      if (!j->is_number_integer()) return fail(name, "expected an integer");
      const auto x = j->get<int64_t>();
      // Read as 64 bits first, so that 3000000000 is reported instead of wrapping to a negative
      // number.
      if (x < INT32_MIN || x > INT32_MAX) return fail(name, "integer out of the 32-bit range");
      v = static_cast<int32_t>(x);
    }
  }
  void visit(const char* name, float& v) override {
    if (const json* j = take(name)) j->is_number() ? void(v = j->get<float>()) : fail(name, "expected a number");
  }
  void visit(const char* name, double& v) override {
    if (const json* j = take(name)) j->is_number() ? void(v = j->get<double>()) : fail(name, "expected a number");
  }
  void visit(const char* name, std::string& v) override {
    if (const json* j = take(name)) j->is_string() ? void(v = j->get<std::string>()) : fail(name, "expected a text");
  }
  void visit(const char* name, glm::vec2& v) override { numbers(name, &v[0], 2); }
  void visit(const char* name, glm::vec3& v) override { numbers(name, &v[0], 3); }
  void visit(const char* name, glm::vec4& v) override { numbers(name, &v[0], 4); }
  void visit(const char* name, Color& v) override {
    const json* j = take(name);
    if (!j) return;
    if (j->is_string()) {
      const std::string s = j->get<std::string>();
      // Alpha starts at 255 because the seven-character form has none: "#FF8000" becomes 1, 128 /
      // 255 (about 0.502), 0 and alpha 1.
      unsigned r = 0, g = 0, b = 0, a = 255;
      const int n = s.size() == 7 ? std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b)
                                  : std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
      if ((s.size() != 7 && s.size() != 9) || n < 3) return fail(name, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      return;
    }
    // Collected aside, so `v` is untouched if an element is wrong; with three numbers alpha stays
    // 1.
    float c[4] = {1, 1, 1, 1};
    if (!j->is_array() || (j->size() != 3 && j->size() != 4)) return fail(name, "expected a colour [r, g, b, a]");
    for (size_t i = 0; i < j->size(); ++i) {
      if (!(*j)[i].is_number()) return fail(name, "expected a colour [r, g, b, a]");
      c[i] = (*j)[i].get<float>();
    }
    v = {c[0], c[1], c[2], c[3]};
  }
  void visit(const char* name, Sprite& v) override {
    const json* j = take(name);
    if (!j) return;
    if (j->is_null()) v = nullptr;
    else if (j->is_string()) v = assets::sprite(j->get<std::string>());
    else fail(name, "expected a sprite name");
  }
  void visit(const char* name, AudioClip& v) override {
    const json* j = take(name);
    if (!j) return;
    if (j->is_null()) return void(v = nullptr);
    if (!j->is_string()) return fail(name, "expected an audio clip name");
    std::string why;
    v = assets::audioClip(j->get<std::string>(), &why);
    if (!v) fail(name, why);
  }
  void visitRef(const char* name, Handle& handle, const RefTarget& target) override {
    const json* j = take(name);
    if (!j) return;
    if (j->is_null()) return void(handle = {});
    if (!j->is_string()) return fail(name, std::string("expected the path of a node") +
                                               (std::string(target.typeName) == "Node" ? "" : std::string(" with a ") + target.typeName));
    // The target may be a node that is not built yet, so only the path is noted. The place for
    // error messages is worked out now, because it depends on `stack_`, which is gone by the time
    // references are resolved.
    refs_.push_back({&handle, j->get<std::string>(), owner_, &target, fieldWhere(name)});
  }
  // Pushes a frame only when it returns true, so `endArray` may follow only then. False leaves
  // `count` alone, and a missing key keeps the array the component already has.
  bool beginArray(const char* name, size_t& count) override {
    const json* j = take(name);
    if (!j) return false;
    if (!j->is_array()) {
      fail(name, "expected an array");
      return false;
    }
    count = j->size();
    stack_.push_back({j, name ? name : "", 0, {}});
    return true;
  }
  void endArray() override { stack_.pop_back(); }
  bool beginRecord(const char* name) override {
    const json* j = take(name);
    if (!j) return false;
    if (!j->is_object()) {
      fail(name, "expected an object");
      return false;
    }
    stack_.push_back({j, name ? name : "", 0, {}});
    return true;
  }
  void endRecord() override {
    // Checked before the pop, as the message is built from the frames on the stack.
    checkUnknown(stack_.back());
    stack_.pop_back();
  }
  // Looks without consuming, because the visit of the value itself still has to take the key or
  // element. A null has no such visit, so it is taken here: that marks the key as seen, or steps
  // over the element in an array.
  bool beginOptional(const char* name, bool& present) override {
    const json* j = peek(name);
    present = j && !j->is_null();
    if (!present) {
      if (j) take(name);
      return false;
    }
    // Visit the value under the same name: re-push the parent frame so the element read
    // takes this key.
    optionalName_.push_back(name);
    return true;
  }
  void endOptional() override {}

 private:
  struct Frame {
    const json* value;
    std::string name;
    // Index of the next array element to take, so the one being read is `next - 1`. Frames of
    // objects leave it at 0.
    size_t next;
    // Keys some field asked for; `checkUnknown` reports the first key of the object that is not
    // among them.
    std::set<std::string> seen;
  };

  const json* peek(const char* name) {
    Frame& f = stack_.back();
    if (name) {
      auto it = f.value->find(name);
      return it == f.value->end() ? nullptr : &*it;
    }
    return f.next < f.value->size() ? &(*f.value)[f.next] : nullptr;
  }

  const json* take(const char* name) {
    if (!error_.empty()) return nullptr;
    // A nameless visit after `beginOptional` is the optional's value and uses the stored name
    // once. For an optional inside an array the stored name is itself null, and the next element
    // is taken.
    if (!name && !optionalName_.empty()) {
      name = optionalName_.back();
      optionalName_.pop_back();
    }
    Frame& f = stack_.back();
    if (name) {
      if (!f.value->is_object()) return nullptr;
      f.seen.insert(name);
      auto it = f.value->find(name);
      return it == f.value->end() ? nullptr : &*it;
    }
    if (!f.value->is_array() || f.next >= f.value->size()) return nullptr;
    lastIndex_ = f.next;
    return &(*f.value)[f.next++];
  }

  void numbers(const char* name, float* out, size_t n) {
    const json* j = take(name);
    if (!j) return;
    if (!j->is_array() || j->size() != n) return fail(name, "expected an array of " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) {
      if (!(*j)[i].is_number()) return fail(name, "expected an array of " + std::to_string(n) + " numbers");
      out[i] = (*j)[i].get<float>();
    }
  }

  // Appended piece by piece: `"." + name` temporaries trip GCC 12's -Wrestrict false positive
  // at -O3.
  std::string fieldWhere(const char* name) const {
    // Gives the way down to a field. With `items` being read, its third element taken (`next` is
    // 3) and the field `price` asked for, the text ends in ".items[2].price"; the element's own
    // frame has no name and adds nothing.
    std::string w = where_;
    for (size_t i = 1; i < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      if (!f.name.empty()) w.append(".").append(f.name);
      if (f.value->is_array()) w.append("[").append(std::to_string(f.next ? f.next - 1 : 0)).append("]");
    }
    if (name) w.append(".").append(name);
    return w;
  }

  void fail(const char* name, const std::string& what) {
    if (error_.empty()) error_ = fieldWhere(name) + ": " + what;
  }

  void checkUnknown(const Frame& f) {
    if (!error_.empty() || !f.value->is_object()) return;
    for (auto it = f.value->begin(); it != f.value->end(); ++it)
      if (!f.seen.count(it.key())) {
        error_ = fieldWhere(nullptr) + ": unknown field \"" + it.key() + "\"";
        return;
      }
  }

  std::string where_;
  Node* owner_;
  std::vector<PendingRef>& refs_;
  std::string& error_;
  std::vector<Frame> stack_;
  std::vector<const char*> optionalName_;
  size_t lastIndex_ = 0;
};

// ---- building -----------------------------------------------------------------------------

struct Builder {
  const ParsedNodes& parsed;
  Scene& scene;
  // Gathered over all nodes of the build and resolved together in `build`.
  std::vector<PendingRef> refs;
  std::vector<std::pair<Component*, std::string>> readErrors;
  std::string error;

  void buildNode(const NodeDef& def, Node* parent, std::vector<std::unique_ptr<Node>>& out);
};

}  // namespace

namespace {

// The node joins its parent before its components are read, so that the path put into error
// messages starts at the root. `n` stays valid because only the ownership moves.
void Builder::buildNode(const NodeDef& def, Node* parent, std::vector<std::unique_ptr<Node>>& out) {
  std::unique_ptr<Node> owned = SceneBuild::makeNode(def, scene);
  Node* n = owned.get();
  if (parent)
    SceneBuild::adopt(parent, std::move(owned));
  else
    out.push_back(std::move(owned));
  for (const auto& cdef : def.components) {
    std::unique_ptr<Component> c = cdef.type->create();
    Component* raw = c.get();
    SceneBuild::addComponentInactive(n, std::move(c), cdef.enabled);
    // After a fault the remaining components are still made but no longer read; `build` throws the
    // whole tree away.
    if (!error.empty()) continue;
    Reader reader(cdef.fields, parsed.file + ": node \"" + n->path() + "\": " + cdef.type->name, n, refs, error);
    raw->fields(reader);
    reader.finish();
  }
  for (const auto& child : def.children) buildNode(child, n, out);
}

// New roots are not attached to the scene yet, so they are searched first and the scene's own
// nodes after them. "/Canvas/Panel/OK" matches the root "Canvas" and looks up "Panel/OK" below it;
// once a root matches, its answer is final, even null. A path without a leading slash starts at
// the owner.
Node* resolvePath(Scene& scene, Node* owner, const std::string& path, const std::vector<std::unique_ptr<Node>>& roots) {
  if (!path.empty() && path[0] == '/') {
    const std::string_view rest = std::string_view(path).substr(1);
    const size_t slash = rest.find('/');
    const std::string_view first = rest.substr(0, slash);
    for (const auto& r : roots)
      if (r->name() == first) return slash == std::string_view::npos ? r.get() : r->find(rest.substr(slash + 1));
    return scene.findPath(path);
  }
  return owner->find(path);
}

// The engine's definitions and file-read counter, or throwaway ones without an Engine.
struct Context {
  std::shared_ptr<DefinitionCache> defs;
  long spareReads = 0;
  long* reads = &spareReads;
  std::filesystem::path assetsDir = Application::assetsDir();

  Context() {
    if (!hasState()) {
      defs = std::make_shared<DefinitionCache>();
      return;
    }
    EngineState& s = state();
    if (!s.definitions) s.definitions = std::make_shared<DefinitionCache>();
    defs = s.definitions;
    reads = &s.assets.fileReads;
  }
  // `reads` may point at this object's own `spareReads`, so a copy would go on counting in the
  // original.
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  // The parser keeps references to the cache, the folder and the counter, so it must not outlive
  // this context.
  Parser parser(std::string file) { return Parser{std::move(file), *defs, assetsDir, *reads}; }
};

std::shared_ptr<ParsedNodes> parseText(Parser& p, std::string_view text) {
  const std::string& fileName = p.file;
  auto fail = [&](const std::string& what) -> std::shared_ptr<ParsedNodes> {
    p.error = what;
    return nullptr;
  };
  if (assets::jsonDepth(text) > kMaxJsonDepth)
    return fail(fileName + ": nests more than " + std::to_string(kMaxJsonDepth) + " deep");
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail(fileName + ": not valid JSON; check it with a JSON linter");
  // Two shapes are accepted: an object with a "nodes" array, or a single node recognised by its
  // "name". The array is tested first, so an object with both counts as a scene.
  json nodes;
  if (doc.is_object() && doc.contains("nodes") && doc["nodes"].is_array())
    nodes = std::move(doc["nodes"]);
  else if (doc.is_object() && doc.contains("name"))
    nodes = json::array({std::move(doc)});  // a prefab file: one node
  else
    return fail(fileName + ": expected {\"nodes\": [...]}");
  auto out = std::make_shared<ParsedNodes>();
  out->file = fileName;
  for (auto& entry : nodes) {
    const std::string name = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                 ? entry["name"].get<std::string>()
                                 : "?";
    // Level 0, because the file itself is not a prefab level: a chain of 16 prefabs still fits
    // below it, 0 + 16, and one of 17 fails.
    if (!p.expand(entry, "node \"/" + name + "\"", 0)) return fail(p.error);
    out->roots.emplace_back();
    if (!p.readNode(entry, "", out->roots.back())) return fail(p.error);
  }
  if (const std::string* twice = sharedName(out->roots))
    return fail(fileName + ": two top-level nodes are named \"" + *twice + "\"; siblings need names of their own");
  return out;
}

// Reads p.file and parses it; null with p.error on a fault.
std::shared_ptr<ParsedNodes> parseFileWith(Parser& p) {
  // Neither looks in `defs.files` nor stores there; the callers do both, so a worker can run this
  // on its own copy.
  auto text = p.read(p.file);
  if (!text) {
    p.error = p.file + ": file not found or unreadable";
    return nullptr;
  }
  return parseText(p, *text);
}

}  // namespace

namespace scene_data {

std::string scenePath(std::string_view sceneName) {
  return (Application::assetsDir() / "scenes" / (std::string(sceneName) + ".scene.json")).string();
}

std::string prefabPath(std::string_view prefabName) { return prefabPathIn(Application::assetsDir(), prefabName); }

// The result is not cached, as the text need not be what the file holds; `fileName` only serves
// messages. Prefabs used by the text do enter the cache.
std::shared_ptr<const ParsedNodes> parse(std::string_view text, const std::string& fileName, std::string* error) {
  Context context;
  Parser p = context.parser(fileName);
  auto parsed = parseText(p, text);
  if (!parsed && error) *error = p.error;
  return parsed;
}

std::shared_ptr<const ParsedNodes> parseFile(const std::string& path, std::string* error) {
  Context context;
  // A file parsed once is served from memory, so later changes on disk do not show while the entry
  // is held. Failures are not stored and are tried again.
  if (auto it = context.defs->files.find(path); it != context.defs->files.end()) return it->second;
  Parser p = context.parser(path);
  auto parsed = parseFileWith(p);
  if (!parsed) {
    if (error) *error = p.error;
    return nullptr;
  }
  context.defs->files.emplace(path, parsed);
  return parsed;
}

// All or nothing: until the last step the nodes belong to the local `roots`, and the scene is
// touched only when reading, references and load checks have all passed. Needs a current Engine
// for the checks.
bool build(const ParsedNodes& parsed, Scene& scene, std::string* error) {
  Builder b{parsed, scene, {}, {}, {}};
  std::vector<std::unique_ptr<Node>> roots;
  for (const auto& def : parsed.roots) b.buildNode(def, nullptr, roots);
  if (b.error.empty()) {
    // Waits until every node exists, so a reference may name a node that comes later in the file.
    for (auto& ref : b.refs) {
      Node* target = resolvePath(scene, ref.owner, ref.path, roots);
      if (!target) {
        b.error = ref.where + ": no node at \"" + ref.path + "\"";
        break;
      }
      const Handle h = ref.target->fromNode(target);
      // The node exists but lacks the wanted component, which gets a message different from that
      // for a wrong path.
      if (h.isNull()) {
        b.error = ref.where + ": node \"" + target->path() + "\" has no " + ref.target->typeName;
        break;
      }
      *ref.slot = h;
    }
  }
  if (b.error.empty()) {
    // The modules' load checks (button bindings ...) run once every reference is in place.
    const auto& checks = Engine::current()->loadChecks();
    // Children wait on an explicit stack and the last root is taken first, so with several faults
    // the one reported need not be the first in the file.
    std::vector<Node*> stack;
    for (auto& r : roots) stack.push_back(r.get());
    while (!checks.empty() && !stack.empty() && b.error.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      for (const auto& c : n->components()) {
        for (const auto& check : checks) {
          // An empty text means the check passed; otherwise it is put straight after the type name
          // and a dot.
          const std::string why = check(*c);
          if (!why.empty()) {
            b.error = parsed.file + ": node \"" + n->path() + "\": " + c->typeName() + "." + why;
            break;
          }
        }
        if (!b.error.empty()) break;
      }
      for (auto& c : n->children()) stack.push_back(c.get());
    }
  }
  if (!b.error.empty()) {
    if (error) *error = b.error;
    return false;  // `roots` goes away with every object it holds; none ran a hook
  }
  for (auto& r : roots) Lifecycle::attachRoot(&scene, std::move(r));
  return true;
}

Node* instantiatePrefab(std::string_view prefabName, Node* parent) {
  Context context;
  const std::string path = prefabPath(prefabName);
  std::shared_ptr<const ParsedNodes> parsed;
  // Holds the finished definition, so from the second use on neither JSON nor merging is involved.
  if (auto it = context.defs->files.find(path); it != context.defs->files.end()) {
    parsed = it->second;
  } else {
    // Shares the expanded prefab that scene files merge their uses into: one read per file.
    Parser p = context.parser(path);
    const PrefabDef* def = p.prefab(std::string(prefabName), "prefab \"" + std::string(prefabName) + "\"");
    auto nodes = std::make_shared<ParsedNodes>();
    nodes->file = path;
    nodes->roots.emplace_back();
    if (!def || !p.readNode(def->node, "", nodes->roots.back())) {
      log::error(p.error);
      return nullptr;
    }
    parsed = context.defs->files.emplace(path, std::move(nodes)).first->second;
  }
  Scene* target = parent ? parent->scene() : SceneManager::activeScene();
  // The prefab is built in a scene of its own that is not live, so the target sees nothing of it
  // until it is complete, and a fault leaves the target as it was. Absolute paths inside the
  // prefab therefore find only the prefab's own nodes.
  Scene staging("staging");
  Lifecycle::setLive(staging, false);
  std::string error;
  if (!build(*parsed, staging, &error)) {
    log::error(error);
    return nullptr;
  }
  // The node is moved, not copied, so the references set during the build still point at the right
  // objects.
  return placeBuilt(Lifecycle::detach(Lifecycle::roots(staging).back().get()), target, parent);
}


}  // namespace scene_data

// ---- reading on a worker ------------------------------------------------------------------

namespace {

// Finds where a component type keeps its clips: walks a fresh instance with each array grown to
// one element and each optional present, noting the JSON steps to every AudioClip.
class ClipFieldFinder final : public FieldVisitor {
 public:
  explicit ClipFieldFinder(ClipPaths& out) : out_(out) {}

  // Fields that are not clips call `step` as well, because it uses up a waiting optional name.
  // Otherwise that name would stick to the next nameless visit.
  void visit(const char* name, bool&) override { step(name); }
  void visit(const char* name, int32_t&) override { step(name); }
  void visit(const char* name, float&) override { step(name); }
  void visit(const char* name, double&) override { step(name); }
  void visit(const char* name, std::string&) override { step(name); }
  void visit(const char* name, glm::vec2&) override { step(name); }
  void visit(const char* name, glm::vec3&) override { step(name); }
  void visit(const char* name, glm::vec4&) override { step(name); }
  void visit(const char* name, Color&) override { step(name); }
  void visit(const char* name, Sprite&) override { step(name); }
  void visit(const char* name, AudioClip&) override {
    // For an array `steps` of records with a clip field `sound`, the path noted is "steps", "[]",
    // "sound".
    path_.push_back(step(name));
    out_.push_back(path_);
    path_.pop_back();
  }
  void visitRef(const char* name, Handle&, const RefTarget&) override { step(name); }
  bool beginArray(const char* name, size_t& count) override {
    if (path_.size() >= kMaxDepth) return false;  // a record that holds itself
    count = 1;
    path_.push_back(step(name));
    return true;
  }
  void endArray() override { path_.pop_back(); }
  bool beginRecord(const char* name) override {
    if (path_.size() >= kMaxDepth) return false;
    path_.push_back(step(name));
    return true;
  }
  void endRecord() override { path_.pop_back(); }
  bool beginOptional(const char* name, bool& present) override {
    present = true;
    optionalName_.push_back(name);  // the value is read under the optional's own name
    return true;
  }

 private:
  // With every array grown to one element and every optional present, a type that contains itself
  // would be walked without end; this bound stops it.
  static constexpr size_t kMaxDepth = 8;
  std::string step(const char* name) {
    if (!name && !optionalName_.empty()) {
      name = optionalName_.back();
      optionalName_.pop_back();
    }
    // "[]" stands for any element of an array; `clipNamesAt` follows it into each one.
    return name ? name : "[]";
  }
  ClipPaths& out_;
  std::vector<std::string> path_;
  std::vector<const char*> optionalName_;
};

const ClipPaths& clipFieldsOf(const TypeInfo* type, DefinitionCache& defs) {
  // Each type is probed once per cache, and a type without clips keeps its empty list, so it is
  // not probed again.
  auto [it, fresh] = defs.clipFields.try_emplace(type);
  if (!fresh) return it->second;
  // A probe on a detached node of a scratch scene, as a failed build leaves one: no hook runs.
  Scene scratch("clip fields");
  Lifecycle::setLive(scratch, false);
  // Declared after `scratch`, so the node and its probe are destroyed before the scene they refer
  // to.
  std::unique_ptr<Node> holder = SceneBuild::makeNode("probe", scratch);
  std::unique_ptr<Component> probe = type->create();
  Component* raw = probe.get();
  SceneBuild::addComponentInactive(holder.get(), std::move(probe), false);
  ClipFieldFinder finder(it->second);
  raw->fields(finder);
  return it->second;
}

// Follows one path from step `i` on. For "steps", "[]", "sound" and {"steps": [{"sound": "a"},
// {"sound": null}]} it adds "a". Values of another shape are passed over in silence, since the
// build reads the same fields and reports them.
void clipNamesAt(const json& value, const std::vector<std::string>& steps, size_t i, std::set<std::string>& out) {
  if (i == steps.size()) {
    if (value.is_string()) out.insert(value.get<std::string>());
    return;
  }
  if (steps[i] == "[]") {
    if (value.is_array())
      for (const auto& element : value) clipNamesAt(element, steps, i + 1, out);
  } else if (value.is_object()) {
    if (auto it = value.find(steps[i]); it != value.end()) clipNamesAt(*it, steps, i + 1, out);
  }
}

// The set keeps a clip that many components name from being read more than once.
void clipNamesIn(const NodeDef& def, DefinitionCache& defs, std::set<std::string>& out) {
  for (const auto& c : def.components)
    for (const auto& steps : clipFieldsOf(c.type, defs)) clipNamesAt(c.fields, steps, 0, out);
  for (const auto& child : def.children) clipNamesIn(child, defs, out);
}

}  // namespace

struct BackgroundRead {
  std::string path;
  std::filesystem::path assetsDir;
  DefinitionCache defs;  // the engine's at the start; the worker adds what it reads
  // A plain number is enough although both workers add to it: the decoder starts only after the
  // parser has finished with it.
  long reads = 0;
  std::shared_ptr<const ParsedNodes> parsed;
  std::string error;
  std::vector<std::pair<std::string, std::string>> clipFiles;  // name, path: not yet loaded
  std::map<std::string, AudioClip, std::less<>> clips;        // decoded by the worker
  // Each worker sets its flag as its last act, so a main thread that sees true also sees
  // everything the worker wrote before. Until then the results must not be touched.
  std::atomic<bool> parsedDone{false}, clipsDone{false};
  bool decodeStarted = false;
  std::thread parser, decoder;

  ~BackgroundRead() {
    // Destroying a `std::thread` that is still joinable ends the program, and the workers use this
    // object's members, so both are waited for.
    if (parser.joinable()) parser.join();
    if (decoder.joinable()) decoder.join();
  }

  // Main thread, once the parse is done: the clips the scene names that the engine lacks are
  // decoded on a second worker. Finding them needs the component types, so it runs here.
  void startDecode() {
    // Set first and whatever the outcome, so `ready` starts the decoding only once. After a failed
    // parse there are no clips, `clipsDone` follows at once, and the error comes out in
    // `finishBackgroundRead`.
    decodeStarted = true;
    if (parsed) {
      // The definitions exist by now: the `Context` in `readInBackground` creates them when they
      // are absent.
      EngineState& s = state();
      std::set<std::string> names;
      for (const auto& root : parsed->roots) clipNamesIn(root, *s.definitions, names);
      for (const auto& name : names)
        if (!s.assets.clips.count(name)) clipFiles.emplace_back(name, assets::clipPath(name));
    }
    if (clipFiles.empty()) {
      clipsDone = true;
      return;
    }
    decoder = std::thread([this] {
      for (const auto& [name, file] : clipFiles)
        if (auto bytes = assets::readFile(file)) {
          ++reads;
          // A clip that fails to decode is left to the build, which names the field.
          if (auto clip = assets::decodeClip(name, *bytes, nullptr)) clips.emplace(name, std::move(clip));
        }
      clipsDone = true;
    });
  }
};

namespace scene_data {

std::shared_ptr<BackgroundRead> readInBackground(std::string_view sceneName) {
  Context context;
  auto read = std::make_shared<BackgroundRead>();
  read->path = scenePath(sceneName);
  read->assetsDir = context.assetsDir;
  if (auto it = context.defs->files.find(read->path); it != context.defs->files.end()) {
    read->parsed = it->second;  // loaded before: its files and clips are in the caches
    read->parsedDone = read->clipsDone = read->decodeStarted = true;
    return read;
  }
  // The worker gets its own maps, so the main thread can go on using the engine's meanwhile; the
  // entries are shared pointers, so the definitions are not duplicated. `clipFields` is left out
  // because only `startDecode` needs it, and that uses the engine's.
  read->defs.prefabs = context.defs->prefabs;
  read->defs.files = context.defs->files;
  BackgroundRead* r = read.get();  // outlives the thread: its destructor joins
  read->parser = std::thread([r] {
    Parser p{r->path, r->defs, r->assetsDir, r->reads};
    r->parsed = parseFileWith(p);
    r->error = p.error;
    r->parsedDone = true;
  });
  return read;
}

// Never waits, but does move the load along: the first call after the parse starts the decoding.
// It has to be polled on the main thread, and without it decoding starts only in
// `finishBackgroundRead`.
bool ready(BackgroundRead& read) {
  if (read.parsedDone && !read.decodeStarted) read.startDecode();
  return read.decodeStarted && read.clipsDone;
}

std::shared_ptr<const ParsedNodes> finishBackgroundRead(BackgroundRead& read, std::string* error) {
  // Waits for whatever is still running. The order matters: the clips to decode are known only
  // when the parse has ended, and the results may be read only when the decoder has too.
  if (read.parser.joinable()) read.parser.join();
  if (!read.decodeStarted) read.startDecode();
  if (read.decoder.joinable()) read.decoder.join();
  Context context;  // the engine's caches take what the workers read
  // `insert` keeps an entry the engine gained in the meantime, so definitions already in use on
  // the main thread are not replaced.
  for (auto& entry : read.defs.prefabs) context.defs->prefabs.insert(entry);
  for (auto& entry : read.defs.files) context.defs->files.insert(entry);
  for (auto& entry : read.clips) state().assets.clips.insert(entry);
  *context.reads += std::exchange(read.reads, 0);
  // Tested after the merge, so even a failed load leaves the prefabs it read in the caches and its
  // file reads counted.
  if (!read.parsed) {
    if (error) *error = read.error;
    return nullptr;
  }
  context.defs->files.emplace(read.path, read.parsed);
  return read.parsed;
}

}  // namespace scene_data

}  // namespace platform
