/*
 * Carries HTTP GETs on one libcurl multi handle per module, advanced by pollAll on the calling
 * thread. WebRequest::get checks the URL and headers, sets up an easy handle that points back at
 * the request, and lists the request in outstanding_. While pollAll drives libcurl, the callbacks
 * fill the Transfer; complete then turns it into status, error and body. Completion, abort and
 * destruction all go through WebRequestPump::release, so neither libcurl nor the module keeps a
 * pointer to a request that has ended.
 */
#include "platform/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/core/log.h"

namespace platform {

// What libcurl writes into during a request. It lives on the heap behind a unique_ptr, so the
// addresses handed to the callbacks stay put.
struct WebRequest::Transfer {
  WebModule* module = nullptr;  // the run that carries it; null once released
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::vector<uint8_t> body;
  curl_slist* requestHeaders = nullptr;
  WebRequest::Headers answerHeaders;
  size_t maxBody = 0;
  // Set by onBody so that complete can tell the cap from other write errors.
  bool overCap = false;
  // True while a real-time hold is owed back, so release returns it exactly once.
  bool holding = false;
  ~Transfer() { curl_slist_free_all(requestHeaders); }
};

namespace {
constexpr int kMaxRedirects = 5;
// The answer of maxBodyBytes() when no module runs. It equals the module's initial cap; change
// both together.
constexpr size_t kDefaultMaxBody = 16u * 1024u * 1024u;

// libcurl's own start-up is once per process (its documented rule), before any transfer set.
void startCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    // A failure does not throw, so call_once counts it as done: it is logged once and not tried
    // again on a later attach.
    if (rc != CURLE_OK) log::error(std::string("Web requests: libcurl could not start: ") + curl_easy_strerror(rc));
  });
}

WebModule* web() { return Engine::currentModule<WebModule>(); }

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<WebRequest::Transfer*>(user);
  const size_t n = size * count;
  // Room left under the cap: with a cap of 100 and 90 bytes held, a chunk of 11 stops the
  // transfer. The min keeps the subtraction from wrapping. Counting what arrives also covers
  // answers that announce no length.
  if (n > t->maxBody - std::min(t->maxBody, t->body.size())) {
    t->overCap = true;
    return 0;  // makes libcurl stop the transfer with a write error
  }
  t->body.insert(t->body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
  return n;
}

bool sameNoCase(std::string_view a, std::string_view b) {
  // Taken as unsigned char because std::tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The result is a view into the argument's storage. Header lines arrive with their "\r\n", which
// is cut off here.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// One header line of an answer. A status line starts the headers of the next answer (after a
// redirect or a "100 Continue"), so only the final answer's headers are kept.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<WebRequest::Transfer*>(user);
  const size_t n = size * count;
  // libcurl does not end the line with a null, so its length must come from n.
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t->answerHeaders.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos && t->answerHeaders.size() < 100) {
    // Split at the first colon, so "Date: 10:30" gives "Date" and "10:30". Lines beyond 100 are
    // dropped.
    t->answerHeaders.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
  }
  // Dropped lines count as taken too: any other number would make libcurl fail the transfer.
  return n;
}

bool headerTextIsClean(std::string_view s) {
  // Bytes from 0x80 up pass, which depends on the unsigned parameter; tab is refused along with
  // line breaks.
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string seconds(double s) {
  char buf[32];
  // "%g" drops needless zeros: 10.0 prints as "10", 2.5 as "2.5".
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

// Only http and https reach libcurl; anything else is refused with a message that says why.
std::string checkUrl(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return "Out of memory";
  std::string problem;
  // The flag lets the parser accept schemes libcurl does not know, so they reach the scheme test
  // below and get its clearer message.
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    problem = std::string("Malformed URL (") + curl_url_strerror(rc) + "): " + url;
  } else {
    char* scheme = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
      problem = "URL without a scheme: " + url;
    } else {
      std::string s = scheme;
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (s != "http" && s != "https")
        problem = "URL scheme \"" + s + "\" is not allowed (only http and https): " + url;
    }
    curl_free(scheme);
  }
  curl_url_cleanup(u);
  return problem;
}
}  // namespace

struct WebRequestPump {
  // Detaches the transfer from libcurl and its run and gives back the real-time hold.
  static void release(WebRequest& r) {
    // A null module means the request never joined the set or was already released. That makes a
    // second call harmless, such as the destructor's after finish.
    if (!r.transfer_ || !r.transfer_->module) return;
    WebModule& m = *r.transfer_->module;
    if (r.transfer_->easy) {
      // libcurl wants a handle taken out of its multi set before it is cleaned up.
      if (m.multi_) curl_multi_remove_handle(m.multi_, r.transfer_->easy);
      curl_easy_cleanup(r.transfer_->easy);
      r.transfer_->easy = nullptr;
    }
    // Freed after the easy handle, because libcurl uses the list without copying it. The null then
    // keeps ~Transfer from freeing it again.
    curl_slist_free_all(r.transfer_->requestHeaders);
    r.transfer_->requestHeaders = nullptr;
    if (r.transfer_->holding) {
      releaseRealtime();
      r.transfer_->holding = false;
    }
    std::erase(m.outstanding_, &r);
    r.transfer_->module = nullptr;
  }
};

WebModule::WebModule() = default;
WebModule::~WebModule() = default;

void WebModule::attach(Engine&) {
  startCurl();
  multi_ = curl_multi_init();
  // multi_ stays null, and get then ends each request with "libcurl is not available".
  if (!multi_) log::error("Web requests: libcurl could not create its transfer set; every request will fail");
}

void WebModule::frame(double) { WebRequest::pollAll(); }

void WebModule::detach(Engine&) {
  // A request that outlives its run ends here, aborted: nothing of it points into the next run.
  while (!outstanding_.empty()) outstanding_.back()->abort();
  // Comes after the loop because no easy handle may still be in the set. The loop ends since a
  // listed request is not yet done, so abort reaches release, which takes it off the list.
  if (multi_) curl_multi_cleanup(multi_);
  multi_ = nullptr;
}

WebRequest::WebRequest(std::string url, double timeoutSeconds) : url_(std::move(url)) {
  timeoutSeconds_ = (std::isfinite(timeoutSeconds) && timeoutSeconds > 0) ? timeoutSeconds : kDefaultTimeoutSeconds;
}

std::shared_ptr<WebRequest> WebRequest::get(std::string url, double timeoutSeconds, const Headers& headers) {
  // The caller gets a request even on refusal: one already done, with its error set.
  std::shared_ptr<WebRequest> r(new WebRequest(std::move(url), timeoutSeconds));
  if (std::string problem = checkUrl(r->url_); !problem.empty()) {
    r->finish(std::move(problem));
    return r;
  }
  for (const auto& [name, value] : headers) {
    if (name.empty() || name.find(':') != std::string::npos || !headerTextIsClean(name) || !headerTextIsClean(value)) {
      // A name with control characters is shown as "?" so that the error stays on one line.
      r->finish("Request header \"" + std::string(headerTextIsClean(name) ? name : "?") +
                "\" refused: a name without ':' and no control characters in name or value");
      return r;
    }
  }
  WebModule* module = web();
  if (!module) {
    r->finish("No engine with the web module runs; requests belong to a run");
    return r;
  }
  CURLM* m = module->multi_;
  CURL* easy = m ? curl_easy_init() : nullptr;
  if (!easy) {
    r->finish("libcurl is not available");
    return r;
  }
  r->transfer_ = std::make_unique<Transfer>();
  Transfer& t = *r->transfer_;
  t.easy = easy;
  t.maxBody = module->maxBodyBytes;

  // Rounded up because libcurl reads 0 as no limit: 0.0004 s becomes 1 ms.
  const long timeoutMs = static_cast<long>(std::ceil(r->timeoutSeconds_ * 1000.0));
  curl_easy_setopt(easy, CURLOPT_URL, r->url_.c_str());
  // A plain pointer that does not keep the request alive; pollAll uses it to find the request of a
  // finished handle.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirect targets never pass through checkUrl, so libcurl has to apply the same scheme rule to
  // them.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 is the value that demands a matching host name.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // Stops early when the announced length is over the cap. A cap of 0 switches this option off,
  // but onBody still stops at the first byte.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBody));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "BusDuty/1.0.0");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  for (const auto& [name, value] : headers) t.requestHeaders = curl_slist_append(t.requestHeaders, (name + ": " + value).c_str());
  if (t.requestHeaders) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.requestHeaders);

  if (CURLMcode rc = curl_multi_add_handle(m, easy); rc != CURLM_OK) {
    // Cleaned up by hand: module is still null, so the release inside finish would return without
    // touching the handle.
    curl_easy_cleanup(easy);
    t.easy = nullptr;
    r->finish(std::string("Request could not start: ") + curl_multi_strerror(rc));
    return r;
  }
  // Reached only once libcurl has accepted the handle. Setting module below is what gives release
  // something to undo.
  holdRealtime();
  t.holding = true;
  t.module = module;
  module->outstanding_.push_back(r.get());
  return r;
}

// Must run before the members go, as libcurl still holds pointers into the Transfer.
WebRequest::~WebRequest() { WebRequestPump::release(*this); }

void WebRequest::finish(std::string error) {
  // Released before done_ is set, so a done request is no longer listed. The Transfer object
  // itself stays allocated until the request is destroyed.
  WebRequestPump::release(*this);
  error_ = std::move(error);
  done_ = true;
}

void WebRequest::complete(int curlCode) {
  Transfer& t = *transfer_;
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  // Has to be read before finish, which frees the handle.
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  status_ = status;

  std::string error;
  // Tested first because a stop by onBody reaches here as a plain write error, whose text would
  // hide the real reason.
  if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    error = "Response body is larger than the limit of " + std::to_string(t.maxBody) + " bytes";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    error = "Timeout was reached after " + seconds(timeoutSeconds_) + " s";
  } else if (code != CURLE_OK) {
    error = curl_easy_strerror(code);
    // libcurl's detailed message is added only when it says more than the general one.
    if (t.errorBuffer[0] && error != t.errorBuffer) error += std::string(" (") + t.errorBuffer + ")";
  } else if (status >= 400) {
    error = "HTTP " + std::to_string(status);
  }
  // A partial body after a failed transfer would read as a whole one; an error page is kept.
  if (code == CURLE_OK) {
    bytes_ = std::move(t.body);
    text_.assign(bytes_.begin(), bytes_.end());
    answerHeaders_ = std::move(t.answerHeaders);
  }
  // Gives the memory back now, also after a failure, since the Transfer lives as long as the
  // request.
  t.body = {};
  t.answerHeaders = {};
  finish(std::move(error));
}

std::string WebRequest::header(std::string_view name) const {
  // Searched from the end, so the last of several headers with the same name wins.
  for (auto it = answerHeaders_.rbegin(); it != answerHeaders_.rend(); ++it)
    if (sameNoCase(it->first, name)) return it->second;
  return {};
}

void WebRequest::abort() {
  // A finished request keeps its result and error.
  if (done_) return;
  finish("Request aborted");
}

void WebRequest::pollAll() {
  WebModule* m = web();
  if (!m || !m->multi_ || m->outstanding_.empty()) return;
  int running = 0;
  if (CURLMcode rc = curl_multi_perform(m->multi_, &running); rc != CURLM_OK)
    log::error(std::string("Web requests: libcurl failed to advance transfers: ") + curl_multi_strerror(rc));
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m->multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Copy out before the handle is removed: the message dies with it.
    CURL* easy = msg->easy_handle;
    const CURLcode result = msg->data.result;
    WebRequest* r = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &r);
    // The handle must still be the one this request owns. complete frees it, so easy is not to be
    // used afterwards.
    if (r && r->transfer_ && r->transfer_->easy == easy) r->complete(result);
  }
}

void WebRequest::pumpUntilDone(const WebRequest& request, double maxSeconds) {
  using Clock = std::chrono::steady_clock;
  // A negative maxSeconds counts as 0, and the loop still polls once. When time runs out the
  // request stays outstanding.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::max(0.0, maxSeconds)));
  while (!request.isDone()) {
    pollAll();
    WebModule* m = web();
    if (request.isDone() || Clock::now() >= deadline || !m || !m->multi_) break;
    // Waits at most 10 ms for socket activity, so the deadline is checked again soon even when
    // nothing arrives.
    curl_multi_poll(m->multi_, nullptr, 0, 10, nullptr);
  }
}

void WebRequest::setMaxBodyBytes(size_t bytes) {
  // Without a running module the value is dropped.
  if (WebModule* m = web()) m->maxBodyBytes = bytes;
}
size_t WebRequest::maxBodyBytes() { return web() ? web()->maxBodyBytes : kDefaultMaxBody; }
size_t WebRequest::outstandingCount() { return web() ? web()->outstanding_.size() : 0; }

}  // namespace platform
