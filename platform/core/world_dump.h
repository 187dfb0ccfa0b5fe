// The world dump: a JSON picture of the running game, written by `--dump`.
//
// {"scene", "frame", "time", "timeScale", "prefs": {key: value},
//  "nodes": [{"path", "active", "tag", "position", "rotation", "text", "components": {...}}]}
// over every loaded scene, depth first. `active` is active in the hierarchy, `position` and
// `rotation` are world values (metres, Euler degrees), `text` appears where the node has a text
// label, and `components` maps each component's type to its inspected fields. "overlay" shows
// what covers the scene: the sandbox ad on screen, visible banners, open native alerts and the
// global audio pause.
#pragma once

#include <nlohmann/json.hpp>

namespace platform {
nlohmann::ordered_json dumpWorld();
}
