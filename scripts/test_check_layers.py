"""The layer checker refuses each kind of wrong include (relative out of its folder, an internal
header from elsewhere, a wrong-way layer include, a third-party header outside its owners, also
through a project header) and lets the allowed forms through, on small trees written per case."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_layers  # noqa: E402

# Headers the cases include; each case adds the file under test.
BASE = {
    "platform/core/node.h": "#pragma once\n",
    "platform/ui/ui.h": '#pragma once\n#include "platform/core/node.h"\n',
    "platform/physics/world_internal.h": "#pragma once\n#include <btBulletDynamicsCommon.h>\n",
    "platform/physics/bullet_glm.h": "#pragma once\n#include <LinearMath/btVector3.h>\n#include <glm/vec3.hpp>\n",
    "platform/window/window.h": "#pragma once\n#include <SDL.h>\n",
    "platform/window/window_module.h": '#pragma once\n#include "platform/window/window.h"\n',
    "sdk/devtools_panels.h": "#pragma once\n",
    "sdk/ads/orin_ads_manager.h": "#pragma once\n",
    "sdk/core/host.h": "#pragma once\n#include <functional>\n",
    "base/json/json_node.h": "#pragma once\n#include <nlohmann/json.hpp>\n",
    "game/level/flow.h": "#pragma once\n",
    "app/command_line.h": "#pragma once\n",
}

LEAVES = "a relative include leaves its folder"

# (case, file, its include lines, the refusals expected: one text each, in order; none = allowed)
CASES = [
    # relative includes
    ("into a sibling engine folder", "platform/input/keys.cpp", ['"../ui/ui.h"'], [LEAVES + " (platform/input)"]),
    ("from game/ into app/", "game/level/flow.cpp", ['"../../app/command_line.h"'], [LEAVES + " (game)"]),
    ("an absolute path", "game/level/flow.cpp", ['"/usr/include/sqlite3.h"'], [LEAVES + " (game)"]),
    ("from the tests to an engine internal", "tests/platform/test_prefs.cpp",
     ['"../../platform/physics/world_internal.h"'], [LEAVES + " (tests)"]),
    ("inside its own folder", "sdk/ads/orin_ads_manager.cpp",
     ['"../devtools_panels.h"', '"orin_ads_manager.h"'], []),
    ("the tests' own helpers", "tests/sdk/test_ads.cpp", ['"../platform/helpers.h"'], []),
    # internal headers
    ("an internal header from another folder", "platform/vehicle/vehicle_module.cpp",
     ['"platform/physics/world_internal.h"'], ["platform/physics/world_internal.h is internal to platform/physics/"]),
    ("an internal header by its plain name, beside it", "platform/physics/sync.cpp", ['"world_internal.h"'], []),
    # layer directions
    ("the engine including the game", "platform/ui/canvas.cpp", ['"game/level/flow.h"'],
     ["the engine (platform/) includes nothing of sdk/, game/ or app/"]),
    ("the engine including the SDK and the app", "platform/render/renderer.cpp",
     ['"sdk/devtools_panels.h"', "<app/command_line.h>"],
     ["the engine (platform/) includes nothing", "the engine (platform/) includes nothing"]),
    ("the core including another engine folder", "platform/core/scene.cpp", ['"platform/ui/ui.h"'],
     ["platform/core includes no other engine folder"]),
    ("the SDK including the game and the app", "sdk/ads/orin_ads_manager.cpp",
     ['"game/level/flow.h"', '"app/command_line.h"'],
     ["sdk/ includes nothing of game/ or app/", "sdk/ includes nothing of game/ or app/"]),
    ("the SDK's core including the engine and the binding", "sdk/core/session.cpp",
     ['"platform/core/node.h"', '"sdk/ads/orin_ads_manager.h"', '"sdk/core/host.h"', "<nlohmann/json.hpp>"],
     ["the SDK's core (sdk/core) is built without the engine", "the SDK's core (sdk/core) is built without"]),
    ("the core relative into the binding", "sdk/core/session.cpp", ['"../devtools_panels.h"'], [LEAVES + " (sdk/core)"]),
    ("the binding including the core", "sdk/ads/orin_ads_manager.cpp", ['"sdk/core/host.h"', '"platform/ui/ui.h"'], []),
    ("the engine and the SDK's core including the shared reader", "sdk/core/session.cpp",
     ['"base/json/json_node.h"'], []),
    ("the engine's name for the shared reader", "platform/json/json.h", ['"base/json/json_node.h"'], []),
    ("the shared reader including the engine and the SDK", "base/json/json_node.cpp",
     ['"base/json/json_node.h"', '"platform/core/node.h"', '"sdk/core/host.h"'],
     ["base/ sits below every layer", "base/ sits below every layer"]),
    ("the shared reader relative into the engine", "base/json/json_node.cpp", ['"../../platform/core/node.h"'],
     [LEAVES + " (base/json)"]),
    ("the game including the app", "game/level/flow.cpp", ["<app/command_line.h>"], ["game/ includes nothing of app/"]),
    ("the right way", "app/runner.cpp",
     ['"game/level/flow.h"', '"sdk/devtools_panels.h"', '"platform/ui/ui.h"', '"platform/core/node.h"'], []),
    ("the core including itself", "platform/core/scene.cpp", ['"platform/core/node.h"'], []),
    # third-party headers
    ("SQLite in the game", "game/level/flow.cpp", ["<sqlite3.h>"], ["SQLite is for platform/prefs only"]),
    ("SQLite named in quotes", "game/level/flow.cpp", ['"sqlite3.h"'], ["SQLite is for platform/prefs only"]),
    ("SDL in the SDK", "sdk/ads/orin_ads_manager.cpp", ["<SDL2/SDL.h>"], ["SDL2 is for platform/window"]),
    ("curl in the app", "app/runner.cpp", ["<curl/curl.h>"], ["libcurl is for platform/net only"]),
    ("ImGui in the renderer", "platform/render/renderer.cpp", ["<backends/imgui_impl_sdl.h>"],
     ["Dear ImGui is for platform/devtools only"]),
    ("Bullet in the UI", "platform/ui/canvas.cpp", ["<btBulletDynamicsCommon.h>"], ["Bullet is for"]),
    ("GL in the physics", "platform/physics/sync.cpp", ["<epoxy/gl.h>"], ["OpenGL/libepoxy is for platform/render, platform/window only"]),
    ("Detour in the game", "game/people/walker.cpp", ["<DetourCrowd.h>"], ["Recast/Detour is for platform/nav only"]),
    ("each library in a folder that owns it", "platform/vehicle/vehicle_module.cpp",
     ["<BulletDynamics/Vehicle/btRaycastVehicle.h>", "<glm/vec3.hpp>", "<nlohmann/json.hpp>", "<unistd.h>"], []),
    ("SDL in the input devices", "platform/input/sdl_devices.cpp", ["<SDL.h>"], []),
    ("a test reaching under its layer", "tests/platform/test_prefs.cpp", ["<sqlite3.h>", "<SDL.h>"], []),
    ("Bullet through a physics header", "game/world/props.cpp", ['"platform/physics/bullet_glm.h"'],
     ["it brings <LinearMath/btVector3.h> (Bullet) through platform/physics/bullet_glm.h"]),
    ("SDL through two window headers", "platform/runtime/runtime.cpp", ['"platform/window/window_module.h"'],
     ["it brings <SDL.h> (SDL2) through platform/window/window.h"]),
    ("a physics header in the vehicles, which own Bullet too", "platform/vehicle/vehicle_module.cpp",
     ['"platform/physics/bullet_glm.h"'], []),
]


def write_tree(root, files):
    for rel, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
        with open(os.path.join(root, rel), "w") as f:
            f.write(text)


class Check(unittest.TestCase):
    def test_cases(self):
        for name, path, includes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**BASE, path: "".join(f"#include {i}\n" for i in includes) + "int x;\n"})
                found = [p for p in check_layers.check(root) if p.startswith(path + ":")]
                self.assertEqual(len(found), len(expected), "\n".join(found))
                for line, text in zip(found, expected):
                    self.assertIn(text, line)
                    self.assertIn(": error: #include ", line)

    def test_the_base_tree_keeps_the_rules(self):
        # The cases blame only the file they add: the headers they stand on are allowed.
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, BASE)
            self.assertEqual(check_layers.check(root), [])

    def test_a_header_that_brings_a_library_is_blamed_and_not_its_includers(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**BASE, "sdk/ads/ad_attempts.h": "#pragma once\n#include <SDL2/SDL.h>\n",
                              "sdk/ads/orin_ads_manager.h": '#pragma once\n#include "sdk/ads/ad_attempts.h"\n',
                              "game/level/flow.cpp": '#include "sdk/ads/orin_ads_manager.h"\n'})
            problems = check_layers.check(root)
            self.assertEqual(len(problems), 1, "\n".join(problems))
            self.assertTrue(problems[0].startswith("sdk/ads/ad_attempts.h:2: error: #include <SDL2/SDL.h>"))

    def test_the_command_fails_naming_file_line_and_rule(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**BASE, "game/level/flow.cpp": '#include "platform/core/node.h"\n#include <sqlite3.h>\n'})
            run = subprocess.run([sys.executable, check_layers.__file__, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("game/level/flow.cpp:2: error: #include <sqlite3.h>: SQLite is for platform/prefs only",
                          run.stderr)
            self.assertIn("1 include(s) break the layer rules", run.stderr)


if __name__ == "__main__":
    unittest.main()
