// ConfigCache: the last good copy of a remote configuration, kept so that the next start can
// revalidate it with the server (If-None-Match) and use it when the answer is 304 Not Modified
// or the server can't be reached, before falling back to the packaged text.
//
// One file per configuration folder ("AdsMediation", "OrinAnalytics") under
// <data folder>/orin-cache/, holding the kept-copy text of sdk/core/config_answer.h ({"url",
// "etag", "body"}). The url is the configuration's address without its query; a copy made for another address (another server or package name)
// is not used. The folder name comes from the SDK's own constants and is reduced to letters,
// digits, '-' and '_', so no outside text chooses a path. Written to a temporary file and renamed,
// so a crash mid-write leaves the old copy. A missing, unreadable or malformed file reads as no
// copy. Main thread only; nothing here throws.
#pragma once

#include <optional>
#include <string>

#include "sdk/core/config_answer.h"

namespace config_cache {
// `url` may carry a query; it is ignored.
std::optional<CachedConfig> load(const std::string& folder, const std::string& url);
// Returns false (after one log line) when the copy could not be written.
bool save(const std::string& folder, const std::string& url, const CachedConfig& copy);
}  // namespace config_cache
