// The developer tools' data: what the window's developer tools (F1, devtools_gui.h) show, built
// the same way in every run so that tests read it headless.
//
// PANELS
//   Layers above the engine publish what they want shown through a panel: a title and a field
//   visitor function, the same `fields(FieldVisitor&)` form components use, so a panel is
//   written once and read as JSON by tests and drawn by the GUI. `addPanel` replaces a panel of
//   the same title. A panel's function is called only while the tools read it (when it is
//   open, a few times a second, or when `snapshot()` is asked for), on the main thread; it must
//   reach what it shows through Refs (it outlives no engine, but may outlive the object that
//   added it) and show nothing secret: no keys, no passwords.
//
// SNAPSHOT
//   `snapshot()` is the whole picture:
//     {"frame":  {"fps", "frameMs", "updateMs", "physicsMs", "renderMs", "stepsPerFrame",
//                 "steps", "framesDrawn"}   (averages over drawn frames, frame_timing.h; fps
//                 from the frames' intervals, frameMs the work: the three parts together;
//                 then the fixed steps run and the frames drawn since the start)
//      "scenes": [{"name", "nodes": [{"name", "path", "active", "components": {Type: fields},
//                                      "children": [...]}]}],
//      "panels": {title: {field: value}}}
//   Component fields are their `inspect()` view, as `--dump` writes them (a behaviour also has
//   "enabled"). Building it allocates; the GUI builds only the frame and panel parts, a few
//   times a second while it is open, and walks the live scene tree itself, writing the fields
//   of the components it has open (a city of thousands of nodes is not written out each time).
//
// The state belongs to the engine's DevToolsModule (a standard module); without one, adding
// and removing panels does nothing and snapshots have no panels. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace platform {

using DevToolsPanel = std::function<void(FieldVisitor&)>;

class DevToolsModule final : public Module {
 public:
  const char* name() const override { return "devtools"; }
  void addPanel(std::string title, DevToolsPanel panel);
  void removePanel(std::string_view title);
  const std::vector<std::pair<std::string, DevToolsPanel>>& panels() const { return panels_; }

 private:
  std::vector<std::pair<std::string, DevToolsPanel>> panels_;
};

namespace devtools {
void addPanel(std::string title, DevToolsPanel panel);
void removePanel(std::string_view title);

// The panel `title` as JSON; null when there is no such panel.
nlohmann::ordered_json panel(std::string_view title);
// The parts of the snapshot, and the whole of it.
nlohmann::ordered_json frame();
nlohmann::ordered_json scenes();
nlohmann::ordered_json panels();
nlohmann::ordered_json snapshot();
}  // namespace devtools

}  // namespace platform
