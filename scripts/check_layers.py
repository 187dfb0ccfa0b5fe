"""The layer rules for #include lines, checked over the source tree; the build runs it (cmake's
bd_layer_check, before bd_core) and fails on any include that breaks one.

Each CMake target sees only the headers of the targets it links (cmake/layers.cmake), so most
wrong-way includes already fail to compile. Two kinds slip past a compiler's include path (a
relative include, a system header); this checker refuses them, and states the rules the include
tree keeps (internal headers, directions) once more, so that each refusal is one clear line:

  relative     a quoted include that leaves its folder ("../ui/ui.h", "../../app/x.h", an
               absolute path): the compiler finds those beside the file, whatever the target
               links. A folder is a layer target's folder (platform/<name>, sdk/core, sdk,
               game, app, base/<name>) or tests, bench.
  internal     a *_internal.h header included from outside its own directory.
  direction    platform/ includes nothing of sdk/, game/ or app/; sdk/ nothing of game/ or app/;
               game/ nothing of app/; platform/core no other engine folder; the SDK's core
               (sdk/core, built and installed without the engine) nothing of platform/, game/,
               app/ or the rest of sdk/; base/ (code below every layer, the JSON reader that the
               engine and the SDK's core share) nothing of platform/, sdk/, game/ or app/.
               (Between the other engine folders the link graph decides, through the include
               tree.)
  third party  a library's header outside the folders that own it (THIRD_PARTY below), directly
               or through a project header that includes it. System headers (/usr/include) are on
               every include path, so only this check keeps them to their owners.

glm and nlohmann-json are vocabulary types of the public headers and free to every layer; the
standard and POSIX headers too. The tests and benchmarks may include a library's header to reach
under the layer they exercise (damage a prefs file with SQLite, drive SDL's virtual game
controller): only the relative rule applies to them.

Usage: check_layers.py SOURCE_ROOT   (exit 1 with one line per refused include)
"""

import os
import re
import sys

# A library, the headers that are its (regular expressions over the include's text), and the
# folders that may include them. One row per library.
THIRD_PARTY = [
    ("SQLite", [r"sqlite3(ext)?\.h"], ["platform/prefs"]),
    ("SDL2", [r"SDL2/.*", r"SDL(_\w+)?\.h"],
     ["platform/window", "platform/input", "platform/audio", "platform/devtools"]),
    ("Xlib", [r"X11/.*"], ["platform/window"]),
    ("ALSA", [r"alsa/.*"], ["platform/audio"]),
    ("libcurl", [r"curl/.*"], ["platform/net"]),
    ("Bullet", [r"bt\w*\.h", r"(LinearMath|BulletCollision|BulletDynamics|BulletSoftBody|Bullet3\w*|bullet)/.*"],
     ["platform/physics", "platform/vehicle"]),
    ("Recast/Detour", [r"(Recast|Detour)\w*\.h", r"recastnavigation/.*"], ["platform/nav"]),
    # The window makes the GL context and checks its version; the renderer draws with it.
    ("OpenGL/libepoxy", [r"epoxy/.*", r"GL/.*", r"GLES\d*/.*", r"KHR/.*"], ["platform/render", "platform/window"]),
    ("tinygltf", [r"tiny_gltf\.h", r"tinygltf/.*"], ["platform/render"]),
    ("stb", [r"stb/.*", r"stb_\w+\.h"], ["platform/render"]),
    ("Dear ImGui", [r"imgui\w*\.h", r"imgui/.*", r"backends/imgui\w*\.h"], ["platform/devtools"]),
]

# An includer's folder (ending in / for every folder below it), the roots it may not include, why.
DIRECTIONS = [
    ("base/", ("platform/", "sdk/", "game/", "app/"),
     "base/ sits below every layer (the engine and the SDK's core include it): it includes nothing of "
     "platform/, sdk/, game/ or app/"),
    ("platform/core", ("platform/",), "platform/core includes no other engine folder"),
    ("platform/", ("sdk/", "game/", "app/"), "the engine (platform/) includes nothing of sdk/, game/ or app/"),
    ("sdk/core", ("platform/", "sdk/", "game/", "app/"),
     "the SDK's core (sdk/core) is built without the engine: it includes nothing of platform/, game/, app/ "
     "or the rest of sdk/; reach the game through its host (sdk/core/host.h)"),
    ("sdk", ("game/", "app/"), "sdk/ includes nothing of game/ or app/"),
    ("game", ("app/",), "game/ includes nothing of app/"),
]

LAYER_ROOTS = ("base", "platform", "sdk", "game", "app")
OTHER_ROOTS = ("tests", "bench")
PROJECT_PREFIXES = tuple(r + "/" for r in LAYER_ROOTS + OTHER_ROOTS)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
_COMPILED = [(name, [re.compile(p + "$") for p in patterns], owners) for name, patterns, owners in THIRD_PARTY]


def folder_of(path):
    """The folder a source belongs to: base/<name>, platform/<name>, sdk/core, sdk, game, app, tests
    or bench."""
    parts = path.split("/")
    if parts[0] in ("base", "platform") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if parts[:2] == ["sdk", "core"] and len(parts) > 2:
        return "sdk/core"
    return parts[0]


def is_layer(folder):
    return folder.split("/")[0] in LAYER_ROOTS


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


def library_of(header):
    for name, patterns, owners in _COMPILED:
        if any(p.match(header) for p in patterns):
            return name, owners
    return None


def read_includes(root, path):
    """[(line number, '<' or '"', text)] of the file at root/path."""
    out = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                out.append((number, m.group(1), m.group(2)))
    return out


class Tree:
    """The sources below `root`, their includes, and what each reaches through project headers."""

    def __init__(self, root, files=None):
        self.root = root
        self.files = sorted(files if files is not None else self._walk())
        self.known = set(self.files)
        self.includes = {f: read_includes(root, f) for f in self.files}
        self._reached = {}

    def _walk(self):
        for top in LAYER_ROOTS + OTHER_ROOTS:
            for dirpath, _, names in os.walk(os.path.join(self.root, top)):
                for name in names:
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.relpath(os.path.join(dirpath, name), self.root).replace(os.sep, "/")

    def resolve(self, path, kind, text):
        """(resolved project path or None, relative: whether it was found beside the file)."""
        if kind == '"' and not text.startswith("/"):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), text)).replace(os.sep, "/")
            if ".." in text.split("/") or beside in self.known:
                return beside, True
        if text.startswith("/"):
            return text, True
        if text.startswith(PROJECT_PREFIXES):
            return os.path.normpath(text).replace(os.sep, "/"), False
        return None, False

    def third_party(self, path, seen=None):
        """{header: (library, owners, through)} reached from `path` through project headers of
        the library's owners. A header outside them that reaches one is refused itself, so its
        includers are not blamed again."""
        if path in self._reached:
            return self._reached[path]
        seen = seen if seen is not None else set()
        seen.add(path)
        found = {}
        for _, kind, text in self.includes.get(path, []):
            lib = library_of(text) if kind == "<" or not text.startswith(PROJECT_PREFIXES) else None
            target, _ = self.resolve(path, kind, text)
            if target in self.known:
                if target not in seen:
                    for header, (name, owners, through) in self.third_party(target, seen).items():
                        if folder_of(target) in owners:
                            found.setdefault(header, (name, owners, through or target))
            elif lib:
                found.setdefault(text, (lib[0], lib[1], None))
        self._reached[path] = found
        return found

    def problems(self, path):
        folder = folder_of(path)
        out = []
        for number, kind, text in self.includes[path]:
            shown = f'#include {kind}{text}{">" if kind == "<" else chr(34)}'
            target, relative = self.resolve(path, kind, text)

            def refuse(why):
                out.append(f"{path}:{number}: error: {shown}: {why}")

            if relative and target is not None and not inside(target, folder):
                refuse(f"a relative include leaves its folder ({folder}); write the header's path from the "
                       f"source root, and link the target that owns it")
                continue
            if target is not None and target.endswith("_internal.h") and \
                    os.path.dirname(target) != os.path.dirname(path):
                refuse(f"{target} is internal to {os.path.dirname(target)}/")
                continue
            if not is_layer(folder):
                continue
            if target is not None:
                for includer, roots, why in DIRECTIONS:
                    applies = folder.startswith(includer) if includer.endswith("/") else folder == includer
                    if applies and target.startswith(roots) and not inside(target, folder):
                        refuse(why)
                        break
                if target in self.known:
                    for header, (name, owners, through) in self.third_party(target).items():
                        if folder not in owners and folder_of(target) in owners:
                            refuse(f"it brings <{header}> ({name}) through {through or target}, and {name} is "
                                   f"for {', '.join(owners)} only")
                            break
                continue
            lib = library_of(text) if target is None else None
            if lib and folder not in lib[1]:
                refuse(f"{lib[0]} is for {', '.join(lib[1])} only")
        return out


def check(root, files=None):
    """Every refused include below `root`, one line each ('path:line: error: ...')."""
    tree = Tree(root, files)
    return [p for f in tree.files for p in tree.problems(f)]


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py SOURCE_ROOT", file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) break the layer rules (scripts/check_layers.py says which are allowed)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
