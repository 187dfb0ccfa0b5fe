// The world dump: a JSON picture of the running game, written by `--dump`.
//
// {"scene", "frame", "steps", "framesDrawn", "time", "timeScale", "prefs": {key: value},
//  "nodes": [{"path", "active", "tag", "position", "rotation", "text", "components": {...}}]}
// over every loaded scene, depth first. "steps" are the fixed 60 Hz steps run ("frame" is the
// same count, the older name) and "framesDrawn" the frames drawn: equal headless, where each
// step is drawn; in a window fewer steps than frames at a high frame rate, more at a low one. `active` is active in the hierarchy, `position` and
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
