// ConfigDownload: the one way both remote configurations (the ads', AdMediationServerController,
// and the analytics', OrinAnalyticsServerController) are fetched and applied.
//
//   fetch     base address of the host's domain + folder + "<app id>.json?random=N" (N a fresh
//             number so no cache answers), a GET with the configuration's timeout. No domain
//             chosen: no request, no fallback, no event. With a kept copy of an earlier answer
//             (config_cache.h) that had an ETag, the GET carries If-None-Match.
//   outcome   304 Not Modified -> the kept copy, applied as Cached; a network error, a timeout
//             or a 5xx status (the server, or the CDN's origin, is down) -> the kept copy when
//             there is one, else the packaged fallback; a 4xx status (the server has no file
//             for this game) -> the packaged fallback; a body that is no JSON object -> logged,
//             nothing applied and no fallback (the server did answer, its answer is what must
//             be fixed); a JSON object -> applied as the server's, and kept with its ETag.
//   packaged  the packaged text parsed the same way: a JSON object is applied as packaged,
//             anything else is logged and the empty configuration applied.
//
// What differs between the two configurations is what they write (their lines name different
// classes, and integrators search for them) and what they apply: those are the hooks below. A
// ConfigDownload lives for one call on the main thread; nothing here throws or keeps state.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "sdk/ads/ad_attempts.h"

namespace platform {
class WebRequest;
}

class ConfigDownload {
 public:
  virtual ~ConfigDownload() = default;

  // Builds the address (`baseURL` = base + folder, `packagesURL` = "<app id>.json", as the
  // controllers show them) and starts the request. Null when the host chose no domain.
  std::shared_ptr<platform::WebRequest> start(const std::string& folder, std::string& baseURL,
                                              std::string& packagesURL);
  // Acts on the finished request: applies the body, or falls back to the packaged text.
  void finish(const platform::WebRequest& request, const std::string& packagesURL);
  // Parses and applies a packaged text; no JSON object: logged, then the empty configuration.
  void applyPackaged(const std::string& text);

 private:
  // Applies the kept copy of the answer at `url`; false when there is none usable.
  bool applyCached(const std::string& url, const std::string& why);

 protected:
  virtual void logNoDomain(bool hostFound) = 0;
  virtual std::shared_ptr<platform::WebRequest> request(const std::string& url,
                                                       const std::vector<std::pair<std::string, std::string>>& headers) = 0;
  // The name of this configuration's kept copy (config_cache.h).
  virtual const char* cacheName() const = 0;
  // A line about the kept copy (revalidated, used while the server is away).
  virtual void logCache(const std::string& text) = 0;
  // The server has no file for this game (HTTP status >= 400).
  virtual void logMissingOnServer(const std::string& error, const std::string& packagesURL) = 0;
  virtual void logUnreachable(const std::string& error) = 0;
  virtual void logBody(const std::string& body) = 0;
  // `from` is Server (a body) or Packaged; `parseError` is empty when the text parsed.
  virtual void logNotAnObject(ConfigSource from, const platform::JsonNode& root, const std::string& parseError) = 0;
  virtual void readPackaged() = 0;
  virtual void apply(ConfigSource from, const platform::JsonNode& root) = 0;
  virtual void applyEmpty() = 0;
};
