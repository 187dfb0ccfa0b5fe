// The command line of `busduty`.
//
//   busduty [--headless] [--level I] [--seconds S | --frames N] [--data-dir DIR]
//           [--input FILE | --record FILE] [--dump FILE] [--log-file FILE] [--ads-base-url URL]
//           [--ads-sandbox KEY=VALUE,...] [--screenshot FILE] [--autopilot]
//   busduty --bake-navmesh SCENE [--data-dir DIR]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::optional<int> level;        // start in "Gameplay" at this level index
  std::optional<double> seconds;   // stop after this much unscaled time
  std::optional<long> frames;      // or after this many frames
  std::string dataDir;
  std::string inputFile;
  std::string recordFile;          // write the player's input as an input script
  std::string dumpFile;
  std::string logFile;
  std::string adsBaseUrl;
  std::string adsSandbox;
  std::string consent;             // "granted" or "denied": the first start's answer, given up front
  std::string screenshotFile;  // the last frame as PNG, written at exit
  std::string bakeNavMesh;         // bake this scene's navigation mesh and exit
  bool autopilot = false;          // play the level as a person would (autopilot.h)
  bool help = false;
};

// Parses argv. On a bad argument (unknown, missing or empty value, given twice) returns nullopt
// with one clear message in *error; the caller adds the pointer to --help.
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string* error);
// The --help text: the synopsis, one line per option, the exit codes.
std::string usage();

}  // namespace app
