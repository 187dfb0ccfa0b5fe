#include "sdk/ads/config_cache.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/json/json.h"

namespace {
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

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
  const platform::JsonNode root = platform::JsonNode::parse(text.str());
  if (!root.isObject() || !root["body"].isString() || root["url"].asText() != withoutQuery(url)) return std::nullopt;
  return CachedConfig{root["etag"].isString() ? root["etag"].asText() : "", root["body"].asText()};
}

bool save(const std::string& folder, const std::string& url, const CachedConfig& copy) {
  const auto file = fileFor(folder);
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Bodies are checked as JSON objects before they get here, but dump() must not throw on
    // invalid UTF-8 whatever a caller passes.
    out << nlohmann::json{{"url", withoutQuery(url)}, {"etag", copy.etag}, {"body", copy.body}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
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
