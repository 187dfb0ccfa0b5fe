// orin::ConfigSteps: what is done with the answer to a configuration request, the one way both
// remote configurations (the ads', the analytics') are applied, by the engine's binding
// (sdk/ads/config_download.h, over WebRequest and the data folder) and by orin::Session (over
// Host::fetch and Host::store):
//
//   outcome   304 Not Modified -> the kept copy, applied as Cached; a network error, a timeout
//             or a 5xx status (the server, or the CDN's origin, is down) -> the kept copy when
//             there is one, else the packaged fallback; a 4xx status (the server has no file
//             for this game) -> the packaged fallback; a body that is no JSON object -> logged,
//             nothing applied and no fallback (the server did answer, its answer is what must
//             be fixed); a JSON object -> applied as the server's, and kept with its ETag.
//   packaged  the packaged text parsed the same way: a JSON object is applied as packaged,
//             anything else is logged and the empty configuration applied.
//
// What differs between the two configurations and the two callers is what they write, where
// they keep the copy and what they apply: the hooks below. Lives for one call on the main
// thread; nothing here throws or keeps state.
#pragma once

#include <optional>
#include <string>

#include "base/json/json_node.h"
#include "sdk/core/config_answer.h"

namespace orin {

// A finished configuration request, whatever the web stack.
struct ConfigReply {
  std::string url;    // as requested; the query is ignored
  long status = 0;
  bool answered = false;  // a status line came back
  std::string error;  // for the log: why there was no answer, or the failing status
  std::string body;
  std::string etag;
};

class ConfigSteps {
 public:
  virtual ~ConfigSteps() = default;

  // Acts on the finished request: applies the body, or falls back to the kept copy or the
  // packaged text.
  void finish(const ConfigReply& reply, const std::string& packagesURL);
  // Parses and applies a packaged text; no JSON object: logged, then the empty configuration.
  void applyPackaged(const std::string& text);

 protected:
  // The kept copy of the answer at `url` (the query ignored), and keeping a new one.
  virtual std::optional<CachedConfig> loadKept(const std::string& url) = 0;
  virtual void saveKept(const std::string& url, const CachedConfig& copy) = 0;
  // A line about the kept copy (revalidated, used while the server is away).
  virtual void logCache(const std::string& text) = 0;
  // The server has no file for this game (HTTP status >= 400).
  virtual void logMissingOnServer(const std::string& error, const std::string& packagesURL) = 0;
  virtual void logUnreachable(const std::string& error) = 0;
  virtual void logBody(const std::string& body) = 0;
  // `from` is Server (a body) or Packaged; `parseError` is empty when the text parsed.
  virtual void logNotAnObject(ConfigSource from, const base::JsonNode& root, const std::string& parseError) = 0;
  virtual void readPackaged() = 0;
  virtual void apply(ConfigSource from, const base::JsonNode& root) = 0;
  virtual void applyEmpty() = 0;

 private:
  // Applies the kept copy of the answer at `url`; false when there is none usable.
  bool applyCached(const std::string& url, const std::string& why);
};

}  // namespace orin
