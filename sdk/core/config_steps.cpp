/*
 * Takes a finished configuration request to its end through the virtual hooks, choosing the route
 * with classifyAnswer. A kept copy passes the same parse and object check as a fresh body before
 * apply is called. The packaged route has two halves: finish only calls readPackaged, and
 * applyPackaged is the separate entry that takes the text.
 */
#include "sdk/core/config_steps.h"

#include "sdk/core/orin_log_text.h"

namespace orin {

bool ConfigSteps::applyCached(const std::string& url, const std::string& why) {
  const auto kept = loadKept(url);
  if (!kept) return false;
  const base::JsonNode root = base::JsonNode::parse(kept->body);
  // Returning false before anything is logged or applied leaves the caller free to fall back to
  // the packaged text.
  if (!root.isObject()) return false;
  logCache(why + ": using the configuration downloaded before" +
           (kept->etag.empty() ? std::string() : " (ETag " + orin_log::quoteForLog(kept->etag) + ")"));
  apply(ConfigSource::Cached, root);
  return true;
}

void ConfigSteps::finish(const ConfigReply& reply, const std::string& packagesURL) {
  switch (classifyAnswer(reply.status, reply.answered)) {
    case AnswerKind::MissingOnServer:
      logMissingOnServer(reply.error, packagesURL);
      readPackaged();
      return;
    case AnswerKind::Unreachable:
      logUnreachable(reply.error);
      if (!applyCached(reply.url, "Server not reachable")) readPackaged();
      return;
    case AnswerKind::NotModified:
      if (applyCached(reply.url, "Not modified (HTTP 304)")) return;
      // The server revalidated a copy that is gone or broken since: nothing to use but the package.
      logUnreachable("HTTP 304 without a kept copy of the configuration");
      readPackaged();
      return;
    case AnswerKind::Body: break;
  }
  logBody(reply.body);
  std::string parseError;
  const base::JsonNode root = base::JsonNode::parse(reply.body, &parseError);
  if (!root.isObject()) {
    logNotAnObject(ConfigSource::Server, root, parseError);
    return;
  }
  // Saved only after the object check, so an unusable body never replaces the last good copy.
  saveKept(reply.url, {reply.etag, reply.body});
  apply(ConfigSource::Server, root);
}

void ConfigSteps::applyPackaged(const std::string& text) {
  std::string parseError;
  const base::JsonNode root = base::JsonNode::parse(text, &parseError);
  if (root.isObject()) {
    apply(ConfigSource::Packaged, root);
    return;
  }
  logNotAnObject(ConfigSource::Packaged, root, parseError);
  applyEmpty();
}

}  // namespace orin
