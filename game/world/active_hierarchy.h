// Walking a node and its active descendants, for the set-up behaviours that act on a whole
// hierarchy. It reads each node's own active flag, so it gives the same answer while the
// hierarchy is being activated (from awake) as afterwards; an inactive node's subtree is skipped.
// Also the one null-safe "show or hide this node" the behaviours share.
#pragma once

#include "platform/core/node.h"

namespace world {

// Calls `fn(node)` on `node` and on every descendant whose own active flag (and its parents') is set.
template <class Fn>
void eachActive(platform::Node& node, Fn&& fn) {
  fn(node);
  for (const auto& child : node.children())
    if (child->activeSelf()) eachActive(*child, fn);
}

// Sets the node's own active flag; nothing when the node is gone (or was never set).
inline void setActive(const platform::Ref<platform::Node>& node, bool active) {
  if (auto* n = node.get()) n->setActive(active);
}

}  // namespace world
