/*
 * Runs button clicks and checks the bindings behind them, and finds the button or label that goes
 * with a node. A click resolves each call bound in scene data by type and method name through the
 * registry, then runs the listeners added in code. The binding check walks the same lookups
 * without calling anything, so a broken name can be reported before a click meets it.
 */
#include "platform/ui/ui.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"

namespace platform {

namespace {
// Matches the exact type name and returns the first hit in component order, so a second component
// of the same type is never the target.
Component* findByTypeName(Node& node, const std::string& type) {
  for (const auto& c : node.components())
    if (type == c->typeName()) return c.get();
  return nullptr;
}
}  // namespace

Button* buttonAbove(Node* node) {
  for (Node* n = node; n; n = n->parent())
    if (auto* b = n->getComponent<Button>()) return b;
  return nullptr;
}

// The button's state is tested once, on entry: a handler that clears `interactable` doesn't stop
// the calls after it.
bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  const Ref<Button> self(this);
  // The size is read again on each pass, so a call that a handler appends to `onClick` still runs
  // in this click.
  for (size_t i = 0; i < onClick.size(); ++i) {
    const PersistentCall call = onClick[i];  // a call may reconfigure this button
    Node* target = call.target.get();
    Component* component = target ? findByTypeName(*target, call.component) : nullptr;
    const TypeInfo* info = registry::find(call.component);
    auto method = info ? info->methods.find(call.method) : decltype(info->methods.end()){};
    // `!info` has to be tested before the iterator comparison, which would otherwise dereference a
    // null `info`.
    if (!component || !info || method == info->methods.end()) {
      log::error("Button " + node()->path() + ": the bound call " + call.component + "." + call.method +
                 " has no live target; check the button's onClick in the scene");
      continue;
    }
    CallArgument arg;
    arg.kind = method->second.argument;
    // An argument missing from the scene data becomes 0, false or an empty string here;
    // checkBindings() is what reports it.
    arg.intValue = call.intArgument.value_or(0);
    arg.boolValue = call.boolArgument.value_or(false);
    arg.stringValue = call.stringArgument.value_or("");
    arg.node = call.nodeArgument.get();
    try {
      method->second.call(*component, arg);
    } catch (const std::exception& e) {
      log::error("Exception in " + call.component + "." + call.method + " (button " + node()->path() + "): " + e.what());
    } catch (...) {
      log::error("Exception in " + call.component + "." + call.method + " (button " + node()->path() + ")");
    }
    if (!self) return true;  // the handler destroyed this button
  }
  // Copy: a listener may rebind the button.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) {
    try {
      listener();
    } catch (const std::exception& e) {
      log::error("Exception in a click listener of button " + node()->path() + ": " + e.what());
    } catch (...) {
      log::error("Exception in a click listener of button " + node()->path());
    }
  }
  // True means the click was accepted, even if bound calls were skipped or handlers threw.
  return true;
}

void Button::inspect(FieldVisitor& v) {
  fields(v);
  const auto* ui = Engine::currentModule<UiModule>();
  bool focused = ui && ui->focus().focused() == this;
  v("focused", focused);
}

// Stops at the first problem, so a second broken call shows up only once the first is mended.
std::string Button::checkBindings() const {
  for (const auto& call : onClick) {
    const TypeInfo* info = registry::find(call.component);
    if (!info) return "onClick names the unknown component type \"" + call.component + "\"";
    auto m = info->methods.find(call.method);
    if (m == info->methods.end())
      return "onClick names \"" + call.method + "\", which " + call.component + " doesn't offer to buttons";
    if (!call.target.get()) return "onClick's target node for " + call.component + "." + call.method + " is missing";
    if (!findByTypeName(*call.target.get(), call.component))
      return "onClick's target " + call.target->path() + " has no " + call.component;
    using K = CallArgument::Kind;
    const K kind = m->second.argument;
    // A method without an argument accepts a call that carries one; an Int method bound with only
    // a string fails.
    const bool ok = (kind == K::None) || (kind == K::Int && call.intArgument) || (kind == K::Bool && call.boolArgument) ||
                    (kind == K::String && call.stringArgument) || (kind == K::Node && call.nodeArgument.isSet());
    if (!ok) return call.component + "." + call.method + " needs an argument of another kind";
  }
  return {};
}

Text* buttonLabel(const Node& buttonNode) {
  if (auto* t = buttonNode.getComponent<Text>()) return t;
  return buttonNode.getComponentInChildren<Text>(true);
}

}  // namespace platform
