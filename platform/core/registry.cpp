/*
 * Keeps component types in a name-keyed map whose entries stay put as it grows, so TypeInfo
 * references and pointers handed out earlier remain valid.
 */
#include "platform/core/registry.h"

#include <map>

namespace platform::registry {
namespace {
std::map<std::string, TypeInfo, std::less<>>& types() {
  static std::map<std::string, TypeInfo, std::less<>> t;
  return t;
}
}  // namespace

TypeInfo& add(std::string name, std::function<std::unique_ptr<Component>()> create) {
  auto& t = types();
  auto it = t.find(name);
  // A repeated name returns the first entry and drops the new create function.
  if (it == t.end()) it = t.emplace(name, TypeInfo{name, std::move(create), {}}).first;
  return it->second;
}

const TypeInfo* find(std::string_view name) {
  auto& t = types();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace platform::registry
