#include "sdk/ads/config_download.h"

#include "platform/core/application.h"
#include "platform/net/web_request.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_utils.h"

std::shared_ptr<platform::WebRequest> ConfigDownload::start(const std::string& folder, std::string& baseURL,
                                                            std::string& packagesURL) {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  baseURL = OrinUtils::GetDomainStringFromEnum(host ? host->_domianNameURL : DomainName::NONE);
  if (baseURL.empty()) {
    logNoDomain(host != nullptr);
    return nullptr;
  }
  baseURL += folder;
  packagesURL = platform::Application::identifier() + ".json";
  return request(baseURL + packagesURL + "?random=" + OrinUtils::RandomQueryNumber());
}

void ConfigDownload::finish(const platform::WebRequest& request, const std::string& packagesURL) {
  if (request.status() >= 400) {
    logMissingOnServer(request.error(), packagesURL);
    readPackaged();
    return;
  }
  if (request.isError() || !request.isDone()) {
    logUnreachable(request.isError() ? request.error() : "Request did not finish");
    readPackaged();
    return;
  }
  const std::string& body = request.text();
  logBody(body);
  std::string parseError;
  platform::JsonNode root = platform::JsonNode::parse(body, &parseError);
  if (!root.isObject()) {
    logNotAnObject(ConfigSource::Server, root, parseError);
    return;
  }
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
