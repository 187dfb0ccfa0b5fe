// The real binary for the game tests: one headless run with its own data folder, an ads server
// that refuses at once (so the packaged ad and analytics configurations apply, and the sandbox
// ad networks serve), an optional input script, and the dump read back.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace gametest {

struct BinaryRun {
  bdtest::TempDir dir{"busduty-session-run"};
  bdtest::RunResult result;
  nlohmann::json dump;

  explicit BinaryRun(std::vector<std::string> args, const std::string& script = "") {
    // A closed loopback port for the ads server: the downloads fail at once and the packaged
    // configurations apply, whatever the machine's name lookups do.
    // The player answered the first start's consent question, so the menus open at once.
    args.insert(args.end(), {"--headless", "--consent", "granted", "--ads-base-url", "http://127.0.0.1:1/", "--data-dir",
                             (dir / "data").string(), "--dump", (dir / "dump.json").string()});
    if (!script.empty()) {
      bdtest::writeFile(dir / "in.txt", script);
      args.insert(args.end(), {"--input", (dir / "in.txt").string()});
    }
    result = bdtest::runBusduty(args);
    auto text = platform::assets::readFile((dir / "dump.json").string());
    dump = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }

  const nlohmann::json& components(const std::string& path) const {
    static const nlohmann::json none;
    for (const auto& n : dump["nodes"])
      if (n["path"] == path) return n["components"];
    return none;
  }

  // The stored value of `key` in the dump's prefs, or `absent` when the run never wrote it.
  int pref(const std::string& key, int absent = -1) const {
    const auto& prefs = dump["prefs"];
    return prefs.contains(key) ? prefs[key].get<int>() : absent;
  }

  // The label text of the node at `path`, or "<none>".
  std::string text(const std::string& path) const {
    for (const auto& n : dump["nodes"])
      if (n["path"] == path && n.contains("text")) return n["text"];
    return "<none>";
  }
};

}  // namespace gametest
