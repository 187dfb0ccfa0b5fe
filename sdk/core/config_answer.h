// How the SDK acts on the answer to a configuration request, and the kept copy of the last good
// configuration, shared by the engine's binding (sdk/ads/config_download.h, config_cache.h) and
// the core's Session (session.h), so both read the server the same way:
//
//   classifyAnswer   a 4xx status: the server has no file for this game (packaged fallback);
//                    no answer, or a 5xx status: unreachable (kept copy, else packaged);
//                    304: not modified (the kept copy); anything else: a body to read.
//   kept copy        {"url", "etag", "body"} as text: the address without its query, the
//                    answer's ETag (may be empty: nothing to revalidate) and the body. A copy
//                    read back for another address, or a text that is not such an object, is
//                    no copy.
//
// Part of the core; no state, nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where the configuration in force came from: "pending" until it settles; then "server" (the
// server's answer), "cached" (the copy kept from an earlier answer, after a 304 or while the
// server could not be reached), "packaged" (the packaged text, after the server failed),
// "empty" (the packaged text was unusable: everything off), or "scene" (the engine's binding
// applied nothing: the scene's values stand).
enum class ConfigSource : int32_t { Pending, Server, Packaged, Empty, Scene, Cached };
const char* configSourceName(ConfigSource source);

struct CachedConfig {
  std::string etag;  // may be empty: the server sent none, so there is nothing to revalidate
  std::string body;
};

namespace orin {

enum class AnswerKind { MissingOnServer, Unreachable, NotModified, Body };
// `answered`: a status line came back (a network error or a timeout is no answer).
AnswerKind classifyAnswer(long status, bool answered);

std::string withoutQuery(const std::string& url);
std::string keptCopyText(const std::string& url, const CachedConfig& copy);
std::optional<CachedConfig> readKeptCopy(const std::string& text, const std::string& url);

}  // namespace orin
