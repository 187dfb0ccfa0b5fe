// Web requests against a real HTTP server on loopback: answers, failures, limits, cancelling.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/frame_services.h"
#include "platform/core/log.h"
#include "platform/net/web_request.h"
#include "platform/runtime/runtime.h"
#include "tests/support/http_server.h"

using platform::WebRequest;
using platform::test::HttpServer;

namespace {

using Clock = std::chrono::steady_clock;

// Gives each test an engine and a server of its own, and checks after each one that no request is
// left over and that the count of real-time holds is back where it began.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    // Taken after the engine member exists, so holds of its own are part of the baseline and only
    // those of the requests show as a difference.
    holdsBefore_ = platform::realtimeHolds();
  }
  void TearDown() override {
    // The cap is static and outlasts the test, so one that lowered it would otherwise affect those
    // that follow.
    WebRequest::setMaxBodyBytes(16u * 1024u * 1024u);
    // The test body has returned by now and its local requests are destroyed, so anything still
    // counted is a leak.
    EXPECT_EQ(WebRequest::outstandingCount(), 0u);
    EXPECT_EQ(platform::realtimeHolds(), holdsBefore_);
    platform::log::setStderrEnabled(true);
  }

  // Starts a request and blocks until it ends. The default timeout of 5 s is shorter than the 15 s
  // of pumping, so a silent server ends in the request's own error and not in a request that is
  // still open.
  std::shared_ptr<WebRequest> fetch(const std::string& url, double timeout = 5) {
    auto r = WebRequest::get(url, timeout);
    WebRequest::pumpUntilDone(*r, 15);
    EXPECT_TRUE(r->isDone()) << url;
    return r;
  }

  platform::StandardEngine engine_{{.headless = true}, {.persistentPrefs = false}};
  HttpServer server_;
  int holdsBefore_ = 0;
};

TEST_F(WebRequestTest, AnswerBodyArrivesAsTextAndBytes) {
  const std::string json = R"({"AllEnabled": true})";
  server_.setRoute("/AdsMediation/com.orin.busduty.json", 200, json, "application/json");
  // The length is given because the bytes contain a zero, at which a plain string constructor
  // would stop after four.
  const std::string binary("\x89PNG\0\x01\xff", 7);
  server_.setRoute("/Icons/a.png", 200, binary, "image/png");

  // The route was registered without the query: the server matches on the path alone, while the
  // recorded target and the request's url keep the query.
  auto r = fetch(server_.url("AdsMediation/com.orin.busduty.json?random=4711"));
  EXPECT_FALSE(r->isError()) << r->error();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->text(), json);
  EXPECT_EQ(r->url(), server_.url("AdsMediation/com.orin.busduty.json?random=4711"));

  auto img = fetch(server_.url("Icons/a.png"));
  EXPECT_EQ(img->bytes(), std::vector<uint8_t>(binary.begin(), binary.end()));
  EXPECT_EQ(server_.requestTargets(),
            (std::vector<std::string>{"/AdsMediation/com.orin.busduty.json?random=4711", "/Icons/a.png"}));
}

TEST_F(WebRequestTest, HeadersGoOutAndComeBackAndA304IsASuccess) {
  HttpServer::Route notModified;
  notModified.status = 304;
  notModified.headers = {{"ETag", "\"v1\""}, {"Cache-Control", "max-age=300"}};
  server_.setRoute("/c.json", notModified);

  // Sent without the helper, which has no parameter for headers.
  auto r = WebRequest::get(server_.url("c.json"), 5, {{"If-None-Match", "\"v1\""}});
  WebRequest::pumpUntilDone(*r, 15);
  EXPECT_FALSE(r->isError()) << r->error();
  EXPECT_EQ(r->status(), 304);
  EXPECT_EQ(r->text(), "");
  EXPECT_EQ(r->header("etag"), "\"v1\"") << "names compare without case";
  EXPECT_EQ(r->header("Cache-Control"), "max-age=300");
  // A header the server did not send reads as an empty string, the same as one sent with no value.
  EXPECT_EQ(r->header("X-Not-Sent"), "");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("If-None-Match"), "\"v1\"");

  // A header that would smuggle a line of its own is refused before anything is sent.
  for (const WebRequest::Headers& bad :
       {WebRequest::Headers{{"If-None-Match", "x\r\nX-Evil: 1"}}, WebRequest::Headers{{"Bad:Name", "x"}},
        WebRequest::Headers{{"", "x"}}}) {
    auto refused = WebRequest::get(server_.url("c.json"), 5, bad);
    // Done on return, with no pumping: the refusal happens inside get.
    EXPECT_TRUE(refused->isDone());
    EXPECT_NE(refused->error().find("refused"), std::string::npos) << refused->error();
  }
  // Still the one request from above, so none of the three refused ones reached the server.
  EXPECT_EQ(server_.requests().size(), 1u);
}

// A status of 400 or above is an error, but the status and the body stay readable, unlike after a
// failed connection. A 204 with nothing in it is a success.
TEST_F(WebRequestTest, ErrorStatusesAreErrorsAndKeepTheirBody) {
  for (int status : {400, 403, 404, 500, 503}) {
    server_.setRoute("/e", status, "error page");
    auto r = fetch(server_.url("e"));
    EXPECT_TRUE(r->isError()) << status;
    EXPECT_EQ(r->status(), status);
    EXPECT_EQ(r->error(), "HTTP " + std::to_string(status));
    EXPECT_EQ(r->text(), "error page");
  }
  server_.setRoute("/empty", 204, "");
  auto ok = fetch(server_.url("empty"));
  EXPECT_FALSE(ok->isError()) << ok->error();
  EXPECT_EQ(ok->status(), 204);
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToWebAddressesAndNotForEver) {
  HttpServer::Route moved;
  moved.status = 302;
  moved.headers = {{"Location", "/new"}};
  server_.setRoute("/old", moved);
  server_.setRoute("/new", 200, "arrived");
  auto r = fetch(server_.url("old"));
  EXPECT_FALSE(r->isError()) << r->error();
  EXPECT_EQ(r->text(), "arrived");

  // Reuses the 302 route with only its target changed; this one points at itself.
  moved.headers = {{"Location", "/loop"}};
  server_.setRoute("/loop", moved);
  auto loop = fetch(server_.url("loop"));
  EXPECT_TRUE(loop->isError());
  EXPECT_LE(server_.requestCount("/loop"), 6u);  // the first request and at most 5 redirects

  moved.headers = {{"Location", "file:///etc/passwd"}};
  server_.setRoute("/escape", moved);
  auto escape = fetch(server_.url("escape"));
  EXPECT_TRUE(escape->isError());
  // The redirect must fail without reading the local file, so none of its text may turn up in the
  // body.
  EXPECT_EQ(escape->text().find("root:"), std::string::npos);
}

TEST_F(WebRequestTest, RefusedAndDroppedConnectionsAreErrorsWithoutStatus) {
  server_.setRoute("/drop", HttpServer::Route{.mode = HttpServer::Mode::CloseImmediately});
  struct Case {
    const char* name;
    std::string url;
    const char* errorPart;
  } const cases[] = {
      {"nothing listening", "http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/x",
       "Couldn't connect to server"},
      {"closed without answer", server_.url("drop"), "Server returned nothing"},
      {"TLS to a plain server", "https://127.0.0.1:" + std::to_string(server_.port()) + "/drop", "SSL"},
  };
  for (const auto& c : cases) {
    auto r = fetch(c.url);
    EXPECT_TRUE(r->isError()) << c.name;
    // 0 stands for no HTTP answer at all, which sets these failures apart from the error statuses.
    EXPECT_EQ(r->status(), 0) << c.name;
    // Compares only part of the message, as the rest may differ between systems and library
    // builds.
    EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << c.name << ": " << r->error();
    EXPECT_TRUE(r->text().empty()) << c.name;
  }
}

TEST_F(WebRequestTest, SilentServerTimesOutAfterTheGivenTime) {
  server_.setRoute("/silent", HttpServer::Route{.mode = HttpServer::Mode::NeverAnswer});
  // A steady clock, so a change of the system time during the wait cannot distort the result.
  const auto start = Clock::now();
  auto r = fetch(server_.url("silent"), 0.5);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(r->isError());
  EXPECT_EQ(r->status(), 0);
  EXPECT_EQ(r->error(), "Timeout was reached after 0.5 s");
  // A little under the 0.5 s asked for, to allow for coarse timers. The upper bound is well below
  // the 15 s of pumping and shows that the request's own timeout ended the wait.
  EXPECT_GE(elapsed, 0.45);
  EXPECT_LT(elapsed, 5.0);
}

TEST_F(WebRequestTest, SlowAnswerWithinTheTimeoutSucceeds) {
  server_.setRoute("/slow", HttpServer::Route{.body = "late", .delay = std::chrono::milliseconds(300)});
  std::vector<std::shared_ptr<WebRequest>> requests;
  // All four are started before any is waited for, so they are open side by side. The query tells
  // them apart while the route stays the same.
  for (int i = 0; i < 4; ++i) requests.push_back(WebRequest::get(server_.url("slow?n=" + std::to_string(i)), 5));
  for (auto& r : requests) WebRequest::pumpUntilDone(*r, 10);
  for (auto& r : requests) {
    EXPECT_FALSE(r->isError()) << r->error();
    EXPECT_EQ(r->text(), "late");
  }
}

TEST_F(WebRequestTest, OnlyWebSchemesAreFetched) {
  const std::string cases[] = {
      "file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/",
      "javascript:alert(1)", "not a url", "", "127.0.0.1/x",
  };
  for (const auto& url : cases) {
    auto r = WebRequest::get(url, 5);
    EXPECT_TRUE(r->isDone()) << url;  // at once, no poll needed
    EXPECT_TRUE(r->isError()) << url;
    EXPECT_FALSE(r->error().empty()) << url;
    EXPECT_TRUE(r->text().empty()) << url;
    // A refused address must not count as an open request, or it would hold real time with nothing
    // left to end it.
    EXPECT_EQ(WebRequest::outstandingCount(), 0u) << url;
  }
  EXPECT_NE(WebRequest::get("file:///etc/passwd")->error().find("not allowed"), std::string::npos);
  server_.setRoute("/x", 200, "upper case scheme is fine");
  // Schemes compare without case: the list of allowed ones must not turn away a valid address for
  // its spelling.
  EXPECT_FALSE(fetch("HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/x")->isError());
}

TEST_F(WebRequestTest, BodiesOverTheCapFail) {
  WebRequest::setMaxBodyBytes(1000);
  // Exactly at the cap, which is still allowed; the limit is broken only by byte 1001.
  server_.setRoute("/fits", 200, std::string(1000, 'a'));
  server_.setRoute("/big", 200, std::string(5000, 'b'));
  // Sent without a Content-Length, so the size cannot be refused up front and has to be noticed
  // while the body arrives.
  HttpServer::Route unannounced{.body = std::string(200000, 'c'), .contentLength = false};
  server_.setRoute("/big-unannounced", unannounced);

  auto fits = fetch(server_.url("fits"));
  EXPECT_FALSE(fits->isError()) << fits->error();
  EXPECT_EQ(fits->text().size(), 1000u);
  for (const char* path : {"big", "big-unannounced"}) {
    auto r = fetch(server_.url(path));
    EXPECT_TRUE(r->isError()) << path;
    EXPECT_EQ(r->error(), "Response body is larger than the limit of 1000 bytes") << path;
    // What had arrived before the limit was hit is dropped, so a caller cannot take a cut body for
    // a whole one.
    EXPECT_TRUE(r->text().empty()) << path;
  }
}

TEST_F(WebRequestTest, OutstandingRequestHoldsRealTimeUntilAbortedOrDestroyed) {
  server_.setRoute("/silent", HttpServer::Route{.mode = HttpServer::Mode::NeverAnswer});
  auto a = WebRequest::get(server_.url("silent?a"), 30);
  auto b = WebRequest::get(server_.url("silent?b"), 30);
  EXPECT_FALSE(a->isDone());
  // Each open request adds one hold of its own, so ending one leaves the other's in place.
  EXPECT_EQ(platform::realtimeHolds(), holdsBefore_ + 2);
  EXPECT_EQ(WebRequest::outstandingCount(), 2u);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // Polls until the server has seen both, so that the abort and the destruction below hit requests
  // in flight and not ones still waiting to be sent.
  while (server_.requestCount("/silent") < 2 && Clock::now() < deadline) {
    WebRequest::pollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(server_.requestCount("/silent"), 2u);

  a->abort();
  EXPECT_TRUE(a->isDone());
  EXPECT_EQ(a->error(), "Request aborted");
  a->abort();  // twice is harmless
  // One hold is given back although abort ran twice; a second release would also have taken the
  // one of the other request.
  EXPECT_EQ(platform::realtimeHolds(), holdsBefore_ + 1);

  b.reset();  // destroyed while in flight
  EXPECT_EQ(platform::realtimeHolds(), holdsBefore_);
  EXPECT_EQ(WebRequest::outstandingCount(), 0u);
  // Polling after the destruction must not reach for the request that is gone.
  WebRequest::pollAll();

  server_.setRoute("/after", 200, "still works");
  EXPECT_EQ(fetch(server_.url("after"))->text(), "still works");
}

TEST_F(WebRequestTest, EngineFramesDriveRequests) {
  server_.setRoute("/frame", 200, "via frames");
  // Does not use the helper, whose pumping would finish the request by itself. Here only the
  // engine's steps can move it on.
  auto r = WebRequest::get(server_.url("frame"), 5);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!r->isDone() && Clock::now() < deadline) {
    engine_.step();
    // Gives the server's side time to answer between frames, and keeps the loop from spinning
    // until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->text(), "via frames");
}

}  // namespace
