// A small HTTP/1.1 server on loopback for tests of code that makes web requests.
//
// What it offers
// - `HttpServer server;` listens on 127.0.0.1 on a free port as soon as it is constructed;
//   `server.baseUrl()` is "http://127.0.0.1:PORT/" and `server.url("a/b.json")` appends a path.
// - Routes by exact path (the part before '?'): status, body, content type, extra headers, and
//   how to behave:
//     Mode::Answer            answer (after `delay`, if set)
//     Mode::NeverAnswer       read the request, then hold the connection open without a byte of
//                             answer until the server stops (for timeout tests)
//     Mode::CloseImmediately  read the request, then close without answering
//   Routes may be set or changed at any time, also while requests run.
// - `setAnswerDelay(d)`: every answer (routes and folder files alike) waits at least `d`, as a
//   slow network would; a route's own `delay` counts when it is longer.
// - `serveFolder(root)`: paths without a route are served as files under `root` (for a copy of
//   the ads server's document root). ".." segments, backslashes and NUL are refused (403);
//   missing files and folders answer 404. Without a folder, unknown paths answer 404.
// - Request log: every request whose head was read, in arrival order, with its full target
//   (path and query string), also those that are never answered. `waitForRequests` lets a test
//   wait for the server side of an exchange. Each entry keeps the request's headers too.
// - `HttpServer::unusedPort()`: a port nothing listens on (for "connection refused" cases).
//
// Threads and lifetime: one accepting thread plus one thread per connection; every answer says
// "Connection: close". The destructor (or `stop()`) wakes every held or delayed connection,
// closes it and joins all threads; it returns promptly even with connections held open.
// The public calls are safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform::test {

class HttpServer {
 public:
  enum class Mode { Answer, NeverAnswer, CloseImmediately };

  struct Route {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Location", "/other"}
    Mode mode = Mode::Answer;
    std::chrono::milliseconds delay{0};  // wait before answering (interrupted by stop)
    bool contentLength = true;  // false: no Content-Length; the body ends when the connection closes
  };

  struct Request {
    std::string method;
    std::string target;  // as sent: path plus "?query" when there is one
    std::string path;
    std::string query;   // without the '?'
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, names in lower case
    std::string header(std::string_view name) const;          // "" when not sent
  };

  HttpServer();  // throws std::runtime_error when no socket can be bound (tests fail loudly)
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void stop();

  uint16_t port() const { return port_; }
  std::string baseUrl() const;
  std::string url(std::string_view path) const;  // baseUrl() + path (a leading '/' is dropped)

  void setRoute(std::string path, Route route);  // path starts with '/'
  void setRoute(std::string path, int status, std::string body, std::string contentType = "text/plain");
  void removeRoute(const std::string& path);
  void serveFolder(std::filesystem::path root);
  void setAnswerDelay(std::chrono::milliseconds delay);

  std::vector<Request> requests() const;
  std::vector<std::string> requestTargets() const;
  size_t requestCount(std::string_view path) const;  // requests whose path equals `path`
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();

  static uint16_t unusedPort();

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void acceptLoop();
  void serve(int fd);
  bool sendAll(int fd, std::string_view data) const;
  Route resolve(const std::string& path) const;
  void reapFinished(bool all);

  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // stop, new requests
  std::map<std::string, Route, std::less<>> routes_;
  std::filesystem::path folder_;
  std::chrono::milliseconds answerDelay_{0};
  std::vector<Request> log_;
  std::vector<Connection> connections_;
};

}  // namespace platform::test
