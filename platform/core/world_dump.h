// The world dump: a JSON picture of the running game, written by `--dump`.
//
// {"scene", "frame", "time", "timeScale", "prefs": {key: value},
//  "nodes": [{"path", "active", "tag", "position", "rotation", "text", "components": {...}}]}
// over every loaded scene, depth first. `active` is active in the hierarchy, `position` and
// `rotation` are world values (metres, Euler degrees), `text` appears where the node has a text
// label, and `components` maps each component's type to its inspected fields. Between the clock
// fields and "nodes" come the sections the engine's modules add (Engine::addDumpSection), in
// the order they were added: "prefs" from the prefs module, "overlay" (what covers the scene:
// the sandbox ad, banners, native alerts, the audio pause) from the standard modules.
#pragma once

#include <nlohmann/json.hpp>

namespace platform {
nlohmann::ordered_json dumpWorld();
}
