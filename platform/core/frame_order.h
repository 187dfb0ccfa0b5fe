// The frame order as data: every module a run attaches, in the order a standard run attaches
// them, with the modules each one must come after and why.
//
// A module's place in the frame is its attach order (module.h), so "comes after" means all of:
// its frame, fixedStep and render calls run after the other's, it is attached after it (and
// may look it up in `attach`) and detached before it (and may still use it in `detach`). The
// rules are the ones something rests on; modules without one keep the standard place only
// for a fixed, documented order.
//
// CHECKED AT ATTACH
//   `Engine::addModule` asks `frameOrderFault` before attaching: a module attached after one
//   that must come after it is one error in the log naming both, the rule's reason and the fix
//   (the module is attached where it was asked for, so the run goes on as it was written). A
//   module the table does not name (a test's stand-in, a layer's own) has no rule. An error
//   rather than a quiet reorder: a module that looks another up in `attach` needs that one
//   attached first, which only the code adding them can arrange.
//
// The table names modules by `Module::name()`: the core knows no leaf's class, only where its
// calls fall. docs/engine.md lists the same rows (tests/platform/test_frame_order.cpp keeps the
// two equal), and platform/runtime attaches the standard ones in this order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FrameOrderRule {
  std::string_view module;             // Module::name()
  std::vector<std::string_view> after;  // modules that, when attached, must be attached first
  std::string_view why;                 // what rests on it; empty when nothing does
};

// The rows, in the standard attach order: the standard modules (platform/runtime), then those
// of a drawing run (platform/render/render_module.h: render, input devices, window).
const std::vector<FrameOrderRule>& frameOrder();

// Why attaching `module` now breaks a rule of `table`, given the modules already `attached`
// (in attach order); empty when it breaks none.
std::string frameOrderFault(std::span<const FrameOrderRule> table, std::span<const std::string_view> attached,
                            std::string_view module);

}  // namespace platform
