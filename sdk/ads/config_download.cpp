/*
 * Builds a configuration's address and starts a GET for it, then turns the finished request into
 * the plain reply that ConfigSteps::finish acts on. start returns without waiting; its caller
 * passes the request to finish later, with the same packagesURL. Copies are kept under
 * cacheName(), and the ETag of one lets the server answer that nothing changed.
 */
#include "sdk/ads/config_download.h"

#include "platform/net/web_request.h"
#include "sdk/ads/config_cache.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/core/config_answer.h"
#include "sdk/sdk_settings.h"

std::shared_ptr<platform::WebRequest> ConfigDownload::start(const std::string& folder, std::string& baseURL,
                                                            std::string& packagesURL) {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  baseURL = OrinUtils::GetDomainStringFromEnum(host ? host->_domianNameURL : DomainName::NONE);
  if (baseURL.empty()) {
    logNoDomain(host != nullptr);
    return nullptr;
  }
  // Nothing adds a slash between the parts, so the domain string and the folder must bring their
  // own.
  baseURL += folder;
  packagesURL = sdk::packageName() + ".json";
  const std::string url = baseURL + packagesURL;
  std::vector<std::pair<std::string, std::string>> headers;
  // A copy without an ETag gives the server nothing to compare, so the GET then goes out
  // unconditional.
  if (auto kept = config_cache::load(cacheName(), url); kept && !kept->etag.empty())
    headers.emplace_back("If-None-Match", kept->etag);
  return request(url + "?random=" + OrinUtils::RandomQueryNumber(), headers);
}

std::optional<CachedConfig> ConfigDownload::loadKept(const std::string& url) {
  return config_cache::load(cacheName(), url);
}

void ConfigDownload::saveKept(const std::string& url, const CachedConfig& copy) {
  config_cache::save(cacheName(), url, copy);
}

void ConfigDownload::finish(const platform::WebRequest& request, const std::string& packagesURL) {
  // A request still running counts as unanswered, just like a failed one.
  const bool answered = request.isDone() && !request.isError();
  const orin::AnswerKind kind = orin::classifyAnswer(request.status(), answered);
  orin::ConfigReply reply{request.url(), request.status(), answered, {}, {}, {}};
  if (kind == orin::AnswerKind::MissingOnServer) reply.error = request.error();
  else reply.error = request.isError() ? request.error() : "Request did not finish";
  if (kind == orin::AnswerKind::Body) {
    reply.body = request.text();
    reply.etag = request.header("ETag");
  }
  ConfigSteps::finish(reply, packagesURL);
}
