/*
 * Holds the attach-order table and checks a module about to be attached against it. The check
 * reads nothing but its arguments, so it works on whatever rows it is given, and it reports the
 * first conflict in attach order.
 */
#include "platform/core/frame_order.h"

#include <algorithm>

namespace platform {

const std::vector<FrameOrderRule>& frameOrder() {
  // Built once, on the first call, then shared by reference. A row with an empty `after` demands
  // nothing itself, though other rows may name it.
  static const std::vector<FrameOrderRule> table = {
      {"prefs", {}, ""},
      {"input", {}, ""},
      {"devtools", {}, ""},
      {"web", {}, ""},
      {"ads", {}, ""},
      {"analytics", {}, ""},
      {"alerts", {}, ""},
      {"audio", {}, ""},
      {"audio-device", {}, ""},
      {"ui", {}, ""},
      {"anim", {"ui"}, "a state that a click of the canvas's pointer phase plays is posed in the same frame"},
      {"materials", {}, ""},
      {"physics", {}, ""},
      {"vehicle", {"physics"}, "steps every vehicle right after the physics world's step, on that world"},
      {"nav", {"physics"}, "the crowd steps after the physics step, so agents' poses are the step's last word"},
      {"render",
       {"ui", "physics"},
       "looks up the canvas when attached, and draws the poses physics publishes in its render call"},
      {"input devices", {"input"}, "looks up the input module when attached and feeds it every device event"},
      {"window",
       {"prefs", "input", "ui", "render", "input devices"},
       "looks up input, its devices and the canvas when attached, swaps the picture the renderer drew in its "
       "render call and then reads the events, and keeps the window size in the prefs store when detached"},
  };
  return table;
}

std::string frameOrderFault(std::span<const FrameOrderRule> table, std::span<const std::string_view> attached,
                            std::string_view module) {
  // Looks backwards: does something already attached list `module` in its `after`? A prerequisite
  // that is simply absent is therefore no fault. With physics and render attached, adding ui
  // passes the physics row and stops at render's, whose `after` holds ui.
  for (std::string_view earlier : attached) {
    auto rule = std::find_if(table.begin(), table.end(), [&](const FrameOrderRule& r) { return r.module == earlier; });
    if (rule == table.end() || std::find(rule->after.begin(), rule->after.end(), module) == rule->after.end())
      continue;
    const std::string a(module), b(earlier);
    return "module order: \"" + a + "\" is attached after \"" + b + "\", but \"" + b + "\" must come after \"" + a +
           "\" (" + std::string(rule->why) + "); attach \"" + a + "\" first";
  }
  return {};
}

}  // namespace platform
