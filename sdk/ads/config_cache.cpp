#include "sdk/ads/config_cache.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/application.h"
#include "platform/core/log.h"

namespace {
std::filesystem::path fileFor(const std::string& folder) {
  std::string name;
  for (char c : folder)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  const auto& data = platform::Application::dataDir();
  if (name.empty() || data.empty()) return {};
  return data / "orin-cache" / (name + ".json");
}
}  // namespace

namespace config_cache {

std::optional<CachedConfig> load(const std::string& folder, const std::string& url) {
  const auto file = fileFor(folder);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return orin::readKeptCopy(text.str(), url);
}

bool save(const std::string& folder, const std::string& url, const CachedConfig& copy) {
  const auto file = fileFor(folder);
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << orin::keptCopyText(url, copy);
    if (!out.flush()) {
      platform::log::error("OrinSDK: could not write the configuration copy " + file.string());
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    platform::log::error("OrinSDK: could not keep the configuration copy " + file.string() + ": " + ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace config_cache
