// Web requests: HTTP(S) GET on libcurl's multi interface, advanced once per frame (no threads).
//
// What it offers
// - `WebRequest::get(url, timeoutSeconds)` starts a GET at once and returns the request. It is
//   an `AsyncOperation`, so a routine can `co_await WaitFor{request}`; when `isDone()` the
//   outcome is in `isError()`, `status()`, `error()`, `text()` / `bytes()`.
// - Headers: `get` takes extra request headers (name, value), e.g. {"If-None-Match", etag}
//   for a conditional GET; `header(name)` reads one of the final answer's headers (names
//   compared without case). A 304 Not Modified is a success with an empty body. A name or
//   value holding a line break or a control character is refused, so no caller can add a
//   header line of its own.
// - Failure counts: no connection, timeout, TLS failure, a body over the size cap, an abort,
//   a refused URL, and any HTTP status >= 400 (the body of such an answer is still kept).
// - Safety: only http and https URLs are fetched (also for redirects, at most 5 are followed);
//   any other scheme fails at once with a clear error. Certificates and host names are
//   verified. The body is capped (`setMaxBodyBytes`, 16 MiB by default). `timeoutSeconds`
//   bounds the whole request, connecting included; a value that is not positive and finite
//   means the default 10 s, so no request can hang for ever.
// - Pumping: the engine's WebModule owns the run's transfer set and advances every
//   outstanding request at the start of each frame, so game code never calls `pollAll()`.
//   `pumpUntilDone()` drives one request to its end without stepping frames (tests, start-up
//   waits on the main thread). Without an engine carrying the module a request fails at once.
// - While any request is outstanding the request keeps a real-time hold, so a headless run
//   does not race past a timeout.
//
// Ownership and lifetime: callers own requests through the shared_ptr. Destroying (or
// aborting) an outstanding request cancels its transfer cleanly. The pump never keeps a request
// alive; a request still outstanding when its engine goes away is aborted then. All calls
// belong to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/frame_services.h"

namespace platform {

class WebRequest;

// The run's web requests: the libcurl transfer set, what is outstanding, the body cap.
class WebModule final : public Module {
 public:
  WebModule();
  ~WebModule() override;
  const char* name() const override { return "web"; }
  void attach(Engine&) override;
  void frame(double unscaledDelta) override;
  void detach(Engine&) override;

  size_t maxBodyBytes = 16u * 1024u * 1024u;  // for requests started afterwards

 private:
  friend class WebRequest;
  friend struct WebRequestPump;
  void* multi_ = nullptr;  // libcurl's CURLM
  std::vector<WebRequest*> outstanding_;
};

class WebRequest : public AsyncOperation {
 public:
  static constexpr double kDefaultTimeoutSeconds = 10.0;

  using Headers = std::vector<std::pair<std::string, std::string>>;

  static std::shared_ptr<WebRequest> get(std::string url, double timeoutSeconds = kDefaultTimeoutSeconds,
                                         const Headers& headers = {});

  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  bool isDone() const override { return done_; }
  bool isError() const { return !error_.empty(); }
  // HTTP status of the (last) answer; 0 when no answer arrived.
  long status() const { return status_; }
  // Empty on success; otherwise one line such as "Timeout was reached after 10 s",
  // "Couldn't connect to server (...)" or "HTTP 404".
  std::string error() const { return error_; }
  const std::string& text() const { return text_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string url() const { return url_; }
  // The value of the answer's header `name` (no case), empty when it did not send one.
  std::string header(std::string_view name) const;
  // Every header of the final answer, as sent (for hosts that hand the answer on whole).
  const Headers& headers() const { return answerHeaders_; }
  double timeoutSeconds() const { return timeoutSeconds_; }

  // Cancels an outstanding request: it becomes done with the error "Request aborted".
  void abort();

  // Advances every outstanding request and completes the finished ones.
  static void pollAll();
  // Polls (waiting on the sockets in between) until `request` is done or `maxSeconds` passed.
  static void pumpUntilDone(const WebRequest& request, double maxSeconds);

  // Largest accepted body of this run's requests; affects requests started afterwards.
  static void setMaxBodyBytes(size_t bytes);
  static size_t maxBodyBytes();
  // Requests started and not yet done.
  static size_t outstandingCount();

  struct Transfer;  // libcurl state, private to web_request.cpp

 private:
  WebRequest(std::string url, double timeoutSeconds);
  void finish(std::string error);
  void complete(int curlCode);

  std::string url_;
  double timeoutSeconds_;
  bool done_ = false;
  long status_ = 0;
  std::string error_;
  std::string text_;
  std::vector<uint8_t> bytes_;
  Headers answerHeaders_;
  std::unique_ptr<Transfer> transfer_;

  friend struct WebRequestPump;
};

}  // namespace platform
