/*
 * Maps a folder name to one JSON file through fileFor, which load and save both call first, and
 * moves whole texts between that file and the kept-copy helpers of sdk/core.
 */
#include "sdk/ads/config_cache.h"

#include <cctype>
#include <filesystem>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "sdk/core/key_files.h"

namespace {
std::filesystem::path fileFor(const std::string& folder) {
  std::string name;
  // Other characters are dropped, not replaced: "Ads/Mediation" and "AdsMediation" share
  // AdsMediation.json. The cast matters because isalnum is undefined for negative char values.
  for (char c : folder)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  const auto& data = platform::Application::dataDir();
  // The empty path tells both callers that there is nowhere to keep a copy.
  if (name.empty() || data.empty()) return {};
  return data / "orin-cache" / (name + ".json");
}
}  // namespace

namespace config_cache {

std::optional<CachedConfig> load(const std::string& folder, const std::string& url) {
  const auto file = fileFor(folder);
  if (file.empty()) return std::nullopt;
  const auto text = orin::readWholeFile(file);
  if (!text) return std::nullopt;
  return orin::readKeptCopy(*text, url);
}

bool save(const std::string& folder, const std::string& url, const CachedConfig& copy) {
  const auto file = fileFor(folder);
  if (file.empty()) return false;
  const std::string why = orin::replaceFile(file, orin::keptCopyText(url, copy));
  if (!why.empty()) {
    platform::log::error("OrinSDK: the configuration copy was not kept: " + why);
    return false;
  }
  return true;
}

}  // namespace config_cache
