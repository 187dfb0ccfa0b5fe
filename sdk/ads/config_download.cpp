#include "sdk/ads/config_download.h"

#include "platform/net/web_request.h"
#include "sdk/ads/config_cache.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/core/config_answer.h"
#include "sdk/core/orin_log_text.h"
#include "sdk/sdk_settings.h"

std::shared_ptr<platform::WebRequest> ConfigDownload::start(const std::string& folder, std::string& baseURL,
                                                            std::string& packagesURL) {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  baseURL = OrinUtils::GetDomainStringFromEnum(host ? host->_domianNameURL : DomainName::NONE);
  if (baseURL.empty()) {
    logNoDomain(host != nullptr);
    return nullptr;
  }
  baseURL += folder;
  packagesURL = sdk::packageName() + ".json";
  const std::string url = baseURL + packagesURL;
  std::vector<std::pair<std::string, std::string>> headers;
  if (auto kept = config_cache::load(cacheName(), url); kept && !kept->etag.empty())
    headers.emplace_back("If-None-Match", kept->etag);
  return request(url + "?random=" + OrinUtils::RandomQueryNumber(), headers);
}

bool ConfigDownload::applyCached(const std::string& url, const std::string& why) {
  auto kept = config_cache::load(cacheName(), url);
  if (!kept) return false;
  platform::JsonNode root = platform::JsonNode::parse(kept->body);
  if (!root.isObject()) return false;
  logCache(why + ": using the configuration downloaded before" +
           (kept->etag.empty() ? std::string() : " (ETag " + orin_log::quoteForLog(kept->etag) + ")"));
  apply(ConfigSource::Cached, root);
  return true;
}

void ConfigDownload::finish(const platform::WebRequest& request, const std::string& packagesURL) {
  const std::string url = request.url();
  switch (orin::classifyAnswer(request.status(), request.isDone() && !request.isError())) {
    case orin::AnswerKind::MissingOnServer:
      logMissingOnServer(request.error(), packagesURL);
      readPackaged();
      return;
    case orin::AnswerKind::Unreachable:
      logUnreachable(request.isError() ? request.error() : "Request did not finish");
      if (!applyCached(url, "Server not reachable")) readPackaged();
      return;
    case orin::AnswerKind::NotModified:
      if (applyCached(url, "Not modified (HTTP 304)")) return;
      // The server revalidated a copy that is gone or broken since: nothing to use but the package.
      logUnreachable("HTTP 304 without a kept copy of the configuration");
      readPackaged();
      return;
    case orin::AnswerKind::Body: break;
  }
  const std::string& body = request.text();
  logBody(body);
  std::string parseError;
  platform::JsonNode root = platform::JsonNode::parse(body, &parseError);
  if (!root.isObject()) {
    logNotAnObject(ConfigSource::Server, root, parseError);
    return;
  }
  config_cache::save(cacheName(), url, {request.header("ETag"), body});
  apply(ConfigSource::Server, root);
}

void ConfigDownload::applyPackaged(const std::string& text) {
  std::string parseError;
  platform::JsonNode root = platform::JsonNode::parse(text, &parseError);
  if (root.isObject()) {
    apply(ConfigSource::Packaged, root);
    return;
  }
  logNotAnObject(ConfigSource::Packaged, root, parseError);
  applyEmpty();
}
