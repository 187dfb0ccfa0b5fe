// Engine modules: the seam through which the engine's leaves (input devices, the web pump, the
// ad sandbox, audio, UI and its canvas, physics, navigation, rendering, the GUI) join the frame.
//
// A module is a plain object owned by one Engine (Engine::addModule). The engine calls it at
// fixed points of every frame, always in the order the modules were added (detach: reverse).
// Which module must come after which is data, in frame_order.h: one table of every module a
// run attaches with the modules it must follow and why. Attaching a module after one that must
// follow it is an error in the log naming both (the engine attaches it where asked, so a run
// does as its code says; the order is fixed where the modules are added):
//
//   Engine::step(dt)
//     1. module.frame(dt)            mouse motion lands, web requests and ads are pumped, the
//                                    canvas is laid out and its pointer phase clicks what it
//                                    hits, animators advance (after the clicks)
//     2. the functions posted to the main thread in earlier frames
//     3. the clock advances by dt
//     4. start()                     of behaviours enabled since the last frame
//     5. 0..8 fixed steps, each:
//          behaviours' fixedUpdate()
//          module.fixedStep(0.02)    physics steps its world and queues trigger reports
//          trigger reports dispatched to behaviours (onTriggerEnter/Stay/Exit); a report whose
//          either side died during the step is dropped
//          module.afterFixedStep()
//     6. update(), routines, lateUpdate(), onGUI()
//     7. module.render(alpha)        alpha = how far game time is past the last fixed step,
//                                    0..1, for drawing poses between the last two steps:
//                                    physics publishes its drawn poses, the renderer draws the
//                                    world, the UI and the developer tools, then the window swaps
//                                    and reads its events (keys land between steps)
//     8. deferred destroys, then a requested scene load
//
// Threads: every call is on the main thread. A module that starts worker threads joins them in
// `detach` (or its destructor); workers reach the main thread through Engine::post.
//
// Lookup: `engine.module<T>()` finds a module by its exact type, null when it was not added.
// Leaves use it to reach their state through the current engine (for example Input::getKey
// finds the engine's InputModule), so no leaf keeps mutable state at namespace scope.
#pragma once

namespace platform {

class Engine;
class Component;

class Module {
 public:
  virtual ~Module() = default;
  // A short name for logs and the dump ("input", "web", "ui").
  virtual const char* name() const = 0;

  // Once, when added to `engine`. Register component types, dump sections and load checks here.
  virtual void attach(Engine&) {}
  virtual void frame(double /*unscaledDelta*/) {}
  virtual void fixedStep(double /*fixedDelta*/) {}
  virtual void afterFixedStep() {}
  virtual void render(double /*alpha*/) {}

  // The live tree, for modules that keep lists of components instead of looking for them.
  // `componentAdded`: the component's node became active in the hierarchy, or the component
  // was added to an active node. `componentRemoved`: its node stopped being active, or it was
  // destroyed while on an active node (called before its onDestroy; the object still
  // resolves). `componentEnabledChanged`: a behaviour on an active node was enabled or
  // disabled, a collider's `enabled` or `isTrigger` changed (collider.h), or the layer of its
  // active node did (every component of the node is told). Every component type is told, in
  // attach order of the modules, on the main thread, from the lifecycle points of node.h;
  // nothing is allocated. A hook run by a hook may leave a component removed that was never
  // added (a node deactivated by an onEnable half-way through its components): take the calls
  // as marks to look again, not as counts. A module attached while components are live gets
  // `componentAdded` for each of them right after its `attach`, so whether it or they came
  // first makes no difference.
  virtual void componentAdded(Component&) {}
  virtual void componentRemoved(Component&) {}
  virtual void componentEnabledChanged(Component&) {}
  // Nodes changed scene: a subtree moved into another scene (dontDestroyOnLoad, setParent under
  // a node of another scene), or a load replaced the active scene. Said once per change, after
  // it; a module that keeps what lives in which scene looks again then, not every frame.
  virtual void scenesChanged() {}
  // Once, when the engine goes away: after every scene was unloaded (their onDestroy ran), in
  // reverse order of attach.
  virtual void detach(Engine&) {}
};

// Identifies a module type without RTTI: the address of a per-type constant.
template <class T>
struct ModuleKey {
  static constexpr char key = 0;
};

}  // namespace platform
