#include "example_host.h"

#include <curl/curl.h>

#include <cstdio>

#include "sdk/core/key_files.h"

// Lives on the heap because libcurl keeps the address of answer while the transfer runs.
// transfers_ holds it until completion, then the queued task deletes it.
struct ExampleHost::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  orin::HttpResponse answer;
  std::function<void(const orin::HttpResponse&)> done;
};

namespace {
size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<orin::HttpResponse*>(user)->body.append(data, size * count);
  // A body can come in several pieces, hence the append; returning any other count makes libcurl
  // abort the transfer.
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  const std::string line(data, size * count);
  const size_t colon = line.find(':');
  // The status line and the closing blank line normally have no colon and are skipped.
  // "Retry-After: 5\r\n" becomes "Retry-After" and "5"; repeated names stay separate entries.
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of("\r\n \t") + 1);
    static_cast<orin::HttpResponse*>(user)->headers.emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}
}  // namespace

ExampleHost::ExampleHost(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

ExampleHost::~ExampleHost() {
  // Transfers still in flight are dropped without calling done.
  for (auto& [easy, transfer] : transfers_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
    curl_easy_cleanup(transfer->easy);
    curl_slist_free_all(transfer->headers);
    delete transfer;
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_global_cleanup();
}

double ExampleHost::monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

int64_t ExampleHost::unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void ExampleHost::runOnMainThread(std::function<void()> task) { tasks_.push_back(std::move(task)); }

void ExampleHost::fetch(const orin::HttpRequest& request, std::function<void(const orin::HttpResponse&)> done) {
  auto* t = new Transfer{curl_easy_init(), nullptr, {}, std::move(done)};
  curl_easy_setopt(t->easy, CURLOPT_URL, request.url.c_str());
  // Only web addresses: a configuration must never make this host read a local file.
  curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // 2 seconds become 2000 ms; 0 turns libcurl's time limit off.
  curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->answer);
  curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, &t->answer);
  for (const auto& [name, value] : request.headers) t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  // libcurl does not copy this list, so it is freed only after the easy handle is cleaned up.
  curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
  transfers_[t->easy] = t;
}

void ExampleHost::pump() {
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = transfers_.at(msg->easy_handle);
    transfers_.erase(msg->easy_handle);
    // An HTTP status such as 404 still counts as CURLE_OK: it arrives in status, with error left
    // unset. Only a failed transfer, such as a timeout, fills error.
    if (msg->data.result == CURLE_OK) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->answer.status);
    else t->answer.error = curl_easy_strerror(msg->data.result);
    // Removing the handle invalidates msg, so its result has to be read before this.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    // Queued rather than called here, so a callback that calls fetch() cannot change transfers_ in
    // mid-loop. It still runs in this same pump().
    runOnMainThread([t] {
      t->done(t->answer);
      delete t;
    });
  }
  // Tasks queued by the tasks run at the next pump, so one call always ends.
  auto tasks = std::move(tasks_);
  // A moved-from container has unspecified contents; clearing makes it surely empty before tasks
  // add to it.
  tasks_.clear();
  for (auto& task : tasks) task();
}

std::optional<std::string> ExampleHost::load(const std::string& key) {
  return orin::readWholeFile(orin::keyFile(dataDir_ / "store", key));
}

void ExampleHost::store(const std::string& key, const std::string& value) {
  const auto file = orin::keyFile(dataDir_ / "store", key);
  if (file.empty()) {
    log(orin::LogLevel::Error, "sdk_host: refused a storage key that is no plain name");
    return;
  }
  // Written beside and renamed, so a crash keeps the old value.
  const std::string why = orin::replaceFile(file, value);
  if (!why.empty()) log(orin::LogLevel::Error, "sdk_host: could not store " + key + ": " + why);
}

void ExampleHost::log(orin::LogLevel level, const std::string& line) {
  // A warning at 12.5 s starts with "[ 12.500 warning]"; other levels get no tag.
  const char* tag = level == orin::LogLevel::Error ? " error" : level == orin::LogLevel::Warning ? " warning" : "";
  std::printf("[%7.3f%s] %s\n", monotonicSeconds(), tag, line.c_str());
  std::fflush(stdout);
}

void ExampleHost::showStandIn(const orin::StandIn& ad) {
  log(orin::LogLevel::Info, std::string("sdk_host: on screen: ") + orin::standInKindName(ad.kind) + " of " + ad.network +
                                " (" + ad.unit + ")");
}

void ExampleHost::hideStandIn(const orin::StandIn& ad) {
  log(orin::LogLevel::Info, std::string("sdk_host: off screen: ") + orin::standInKindName(ad.kind) + " of " + ad.network);
}

void ExampleHost::openStorePage(const std::string& url) { log(orin::LogLevel::Info, "sdk_host: would open " + url); }
