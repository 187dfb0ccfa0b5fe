// sdk_host: runs the Orin SDK's core for a few seconds in a loop of its own, as a game on another
// engine would: start the session, tick it every frame, and once the ad configuration has
// settled show an interstitial and then a rewarded video at their placements, logging analytics
// events along the way. Run it for 3.5 s or more to see both ads close.
//
//   sdk_host --seconds S --ads-base-url URL --data-dir DIR [--consent granted|denied]
//
// Exit status 0 after S seconds; 2 with one message on a bad argument or a missing packaged
// configuration. The SDK's log goes to standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "example_host.h"
#include "sdk/core/session.h"

namespace {

struct Arguments {
  double seconds = 4;
  std::string adsBaseUrl;
  std::filesystem::path dataDir;
  ConsentState consent = ConsentState::Granted;  // a game asks the player once; the example takes the answer
};

int usage(const std::string& why) {
  std::fprintf(stderr, "sdk_host: %s\nusage: sdk_host --seconds S --ads-base-url URL --data-dir DIR "
                       "[--consent granted|denied]\n", why.c_str());
  return 2;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--seconds") {
      char* end = nullptr;
      args.seconds = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(args.seconds > 0) || args.seconds > 3600)
        return usage("--seconds takes a number of seconds above 0 (at most 3600), not \"" + value + "\"");
    } else if (name == "--ads-base-url") {
      args.adsBaseUrl = value;
    } else if (name == "--data-dir") {
      args.dataDir = value;
    } else if (name == "--consent") {
      if (value != "granted" && value != "denied") return usage("--consent takes granted or denied");
      args.consent = value == "granted" ? ConsentState::Granted : ConsentState::Denied;
    } else {
      return usage("unknown option " + name);
    }
  }
  if (args.adsBaseUrl.empty() || args.dataDir.empty()) return usage("--ads-base-url and --data-dir are needed");

  const std::filesystem::path data = ORIN_SDK_DATA_DIR;
  const auto ads = readFile(data / "resources" / "AdsData.json");
  const auto analytics = readFile(data / "resources" / "AnalyticsData.json");
  if (!ads || !analytics) return usage("the packaged configurations are missing under " + data.string());

  ExampleHost host(args.dataDir);
  orin::Session session(host, {"com.orin.busduty", "1.0.0", args.adsBaseUrl, *ads, *analytics, {}});
  session.setConsent(args.consent);
  session.start();

  // The "game": a level ends at 1 s (an interstitial at its placement), and at 2.2 s the player
  // asks for a rewarded video. Each is asked once, as a game does; a network without an ad ready
  // is passed over by the SDK, which logs why.
  constexpr double kLevelEnds = 1.0, kPlayerAsksForReward = 2.2;
  bool levelEnded = false, rewardAsked = false, interstitialShown = false, rewarded = false;
  const auto frame = std::chrono::milliseconds(16);
  while (host.monotonicSeconds() < args.seconds) {
    host.pump();
    session.tick();
    const double now = host.monotonicSeconds();
    if (!levelEnded && now >= kLevelEnds) {
      levelEnded = true;
      session.LogEvent("LevelComplete");
      interstitialShown = session.ShowInterstitial(PlaceholderName::GamePlayComplete);
    }
    if (!rewardAsked && now >= kPlayerAsksForReward) {
      rewardAsked = true;
      session.ShowRewardedVideo(PlaceholderName::RewardedLocation2, [&](const std::string& state, const std::string&) {
        rewarded = state == kRewardedCompleteState;
        session.LogEvent("RewardGranted");
      });
    }
    std::this_thread::sleep_for(frame);
  }
  session.quit();
  host.pump();
  std::printf("sdk_host: interstitial shown: %s, rewarded video watched: %s, analytics events sent: %zu\n",
              interstitialShown ? "yes" : "no", rewarded ? "yes" : "no", session.sentEvents().size());
  return 0;
}
