// ConfigDownload: the one way both remote configurations (the ads', AdMediationServerController,
// and the analytics', OrinAnalyticsServerController) are fetched on this engine. What is done
// with the answer is the SDK core's (orin::ConfigSteps, sdk/core/config_steps.h: the outcomes,
// the kept copy, the packaged fallback), shared with orin::Session.
//
//   fetch     base address of the host's domain + folder + "<app id>.json?random=N" (N a fresh
//             number so no cache answers), a GET with the configuration's timeout. No domain
//             chosen: no request, no fallback, no event. With a kept copy of an earlier answer
//             (config_cache.h) that had an ETag, the GET carries If-None-Match.
//
// What differs between the two configurations is what they write (their lines name different
// classes, and integrators search for them) and what they apply: those are the hooks below and
// ConfigSteps'. A ConfigDownload lives for one call on the main thread; nothing here throws or
// keeps state.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "sdk/ads/ad_attempts.h"
#include "sdk/core/config_steps.h"

namespace platform {
class WebRequest;
}

class ConfigDownload : public orin::ConfigSteps {
 public:
  // Builds the address (`baseURL` = base + folder, `packagesURL` = "<app id>.json", as the
  // controllers show them) and starts the request. Null when the host chose no domain.
  std::shared_ptr<platform::WebRequest> start(const std::string& folder, std::string& baseURL,
                                              std::string& packagesURL);
  // Acts on the finished request (orin::ConfigSteps::finish).
  void finish(const platform::WebRequest& request, const std::string& packagesURL);

 protected:
  virtual void logNoDomain(bool hostFound) = 0;
  virtual std::shared_ptr<platform::WebRequest> request(const std::string& url,
                                                       const std::vector<std::pair<std::string, std::string>>& headers) = 0;
  // The name of this configuration's kept copy (config_cache.h).
  virtual const char* cacheName() const = 0;

 private:
  std::optional<CachedConfig> loadKept(const std::string& url) override;
  void saveKept(const std::string& url, const CachedConfig& copy) override;
};
