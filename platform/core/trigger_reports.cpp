// Trigger reports: queued by physics during a fixed step, dispatched after it. Physics never
// calls behaviours from inside its step, so a handler may create, destroy or move anything.
#include <exception>

#include "engine_internal.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"

namespace platform {

namespace {
const char* hookName(TriggerPhase phase) {
  switch (phase) {
    case TriggerPhase::Enter: return "onTriggerEnter";
    case TriggerPhase::Stay: return "onTriggerStay";
    case TriggerPhase::Exit: return "onTriggerExit";
  }
  return "onTrigger";
}
}  // namespace

// Calls the hook on the live behaviours of `self`'s node with `other`. Once a handler ran,
// the node and the other collider are looked up again before the next call: a handler may
// destroy either of them.
void Lifecycle::sendTrigger(TriggerPhase phase, Handle self, Handle other) {
  auto* mine = static_cast<Collider*>(ObjectTable::resolve(self));
  if (!mine || !mine->node()) return;
  // Index loop over handles: a handler may add or remove components on this node.
  Node* node = mine->node();
  const Ref<Node> nodeRef(node);
  auto* theirs = static_cast<Collider*>(ObjectTable::resolve(other));
  bool called = false;
  for (size_t i = 0; (!called || nodeRef) && i < node->components_.size(); ++i) {
    Behaviour* b = node->components_[i]->asBehaviour();
    if (!b || !b->live_ || b->destroyPending()) continue;
    if (phase == TriggerPhase::Stay && (b->skipHooks_ & Behaviour::kSkipStay)) continue;
    if (called) theirs = static_cast<Collider*>(ObjectTable::resolve(other));
    if (!theirs) return;
    called = true;
    guarded(b, hookName(phase), [&] {
      switch (phase) {
        case TriggerPhase::Enter: b->onTriggerEnter(*theirs); break;
        case TriggerPhase::Stay: b->onTriggerStay(*theirs); break;
        case TriggerPhase::Exit: b->onTriggerExit(*theirs); break;
      }
    });
  }
}

void Lifecycle::dispatchTriggerReports() {
  EngineState& s = state();
  // Index loop: a handler may queue more reports (they run in this pass).
  for (size_t i = 0; i < s.triggerReports.size(); ++i) {
    const TriggerReport r = s.triggerReports[i];
    if (!ObjectTable::resolve(r.trigger) || !ObjectTable::resolve(r.other)) continue;  // a side died
    sendTrigger(r.phase, r.trigger, r.other);
    sendTrigger(r.phase, r.other, r.trigger);
  }
  s.triggerReports.clear();
}

}  // namespace platform
