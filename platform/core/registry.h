// The component registry: creates components by type name for the scene loader and calls
// their operations by name for buttons bound in scene data.
//
//     registerType<GTObjectiveControl>()
//         .method("OKButtonClick", &GTObjectiveControl::OKButtonClick);   // void(int)
//
// Operations take no argument, an int, a bool, a string or a `Node*` (the pressed button's
// node). Registration is idempotent and happens once at start-up (each layer has a
// registerTypes() function), before scenes load.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/node.h"

namespace platform {

// The argument a bound call passes.
struct CallArgument {
  enum class Kind { None, Int, Bool, String, Node } kind = Kind::None;
  int32_t intValue = 0;
  bool boolValue = false;
  std::string stringValue;
  Node* node = nullptr;
};

using MethodFn = std::function<void(Component&, const CallArgument&)>;

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  struct Method {
    CallArgument::Kind argument;
    MethodFn call;
  };
  std::unordered_map<std::string, Method> methods;
};

class TypeRegistration {
 public:
  explicit TypeRegistration(TypeInfo& info) : info_(info) {}
  template <class T>
  TypeRegistration& method(const char* name, void (T::*fn)()) {
    info_.methods[name] = {CallArgument::Kind::None, [fn](Component& c, const CallArgument&) {
                             (static_cast<T&>(c).*fn)();
                           }};
    return *this;
  }
  template <class T>
  TypeRegistration& method(const char* name, void (T::*fn)(int)) {
    info_.methods[name] = {CallArgument::Kind::Int, [fn](Component& c, const CallArgument& a) {
                             (static_cast<T&>(c).*fn)(a.intValue);
                           }};
    return *this;
  }
  template <class T>
  TypeRegistration& method(const char* name, void (T::*fn)(bool)) {
    info_.methods[name] = {CallArgument::Kind::Bool, [fn](Component& c, const CallArgument& a) {
                             (static_cast<T&>(c).*fn)(a.boolValue);
                           }};
    return *this;
  }
  template <class T>
  TypeRegistration& method(const char* name, void (T::*fn)(const std::string&)) {
    info_.methods[name] = {CallArgument::Kind::String, [fn](Component& c, const CallArgument& a) {
                             (static_cast<T&>(c).*fn)(a.stringValue);
                           }};
    return *this;
  }
  template <class T>
  TypeRegistration& method(const char* name, void (T::*fn)(Node*)) {
    info_.methods[name] = {CallArgument::Kind::Node, [fn](Component& c, const CallArgument& a) {
                             (static_cast<T&>(c).*fn)(a.node);
                           }};
    return *this;
  }

 private:
  TypeInfo& info_;
};

namespace registry {
TypeInfo& add(std::string name, std::function<std::unique_ptr<Component>()> create);
const TypeInfo* find(std::string_view name);
}  // namespace registry

template <class T>
TypeRegistration registerType() {
  return TypeRegistration(registry::add(T::kTypeName, [] { return std::make_unique<T>(); }));
}

}  // namespace platform
