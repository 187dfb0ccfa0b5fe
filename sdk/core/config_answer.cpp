/*
 * Sorts the result of a configuration request into one of four kinds, and converts the kept copy
 * to and from JSON text. keptCopyText and readKeptCopy are a pair: both drop the query from the
 * address, so a copy saved for "x?a=1" is accepted for "x?a=2".
 */
#include "sdk/core/config_answer.h"

#include <nlohmann/json.hpp>

const char* configSourceName(ConfigSource source) {
  switch (source) {
    case ConfigSource::Pending: return "pending";
    case ConfigSource::Server: return "server";
    case ConfigSource::Packaged: return "packaged";
    case ConfigSource::Empty: return "empty";
    case ConfigSource::Scene: return "scene";
    case ConfigSource::Cached: return "cached";
  }
  return "?";
}

namespace orin {

AnswerKind classifyAnswer(long status, bool answered) {
  // Tested before the answered flag, so a 404 counts as a missing file whatever that flag says.
  if (status >= 400 && status < 500) return AnswerKind::MissingOnServer;
  if (!answered || status >= 500) return AnswerKind::Unreachable;
  if (status == 304) return AnswerKind::NotModified;
  return AnswerKind::Body;
}

std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

std::string keptCopyText(const std::string& url, const CachedConfig& copy) {
  // Bodies are checked as JSON objects before they get here, but dump() must not throw on
  // invalid UTF-8 whatever a caller passes.
  return nlohmann::json{{"url", withoutQuery(url)}, {"etag", copy.etag}, {"body", copy.body}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CachedConfig> readKeptCopy(const std::string& text, const std::string& url) {
  // With exceptions turned off, broken text yields a discarded value, which the object check
  // rejects.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  const auto body = root.find("body"), kept = root.find("url"), etag = root.find("etag");
  if (body == root.end() || !body->is_string() || kept == root.end() || !kept->is_string() ||
      kept->get<std::string>() != withoutQuery(url))
    return std::nullopt;
  // A missing or non-string ETag does not reject the copy; it becomes empty.
  return CachedConfig{etag != root.end() && etag->is_string() ? etag->get<std::string>() : "",
                      body->get<std::string>()};
}

}  // namespace orin
