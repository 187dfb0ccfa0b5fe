/*
 * Runs a loopback HTTP server in which one thread accepts connections and gives each a thread of
 * its own. A connection thread reads one request head, logs it, resolves the path to a route or a
 * file, then answers, holds or drops the connection. Routes, folder, log and connection list are
 * shared under mutex_, and changed_ wakes both tests waiting for requests and connections being
 * held or delayed. Socket waits run in short slices and the others watch changed_, so setting
 * stopping_ ends them and lets stop() join the threads.
 */
#include "tests/support/http_server.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform::test {

namespace {
// The longest a socket wait runs before stopping_ is looked at again.
constexpr int kPollMs = 20;
// Compared before each recv, so a head can pass it by up to one 4096-byte buffer.
constexpr size_t kMaxHead = 64 * 1024;
// Covers the whole head, not each recv.
constexpr auto kReadTimeout = std::chrono::seconds(5);

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string contentTypeFor(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".html" || ext == ".htm") return "text/html";
  return "application/octet-stream";
}

// Waits until `fd` is readable, `stopping` is set, or `deadline` passes.
bool waitReadable(int fd, const std::atomic<bool>& stopping, std::chrono::steady_clock::time_point deadline) {
  while (!stopping && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, kPollMs);
    // Errors and hang-ups land here too; the recv that follows reports them.
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}
}  // namespace

HttpServer::HttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("HttpServer: socket() failed");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads the choice back for port_.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("HttpServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started in the body, once the socket listens: acceptThread_ is declared before mutex_ and
  // connections_, which the loop uses, so the initialiser list would be too early.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() { stop(); }

// The order matters. The accept thread is joined first, so no connection can be added after
// reapFinished(true) has emptied the list, and the listening socket is closed only when nothing
// polls it any more. A later call finds nothing left to join or close, so the destructor may
// follow an explicit stop().
void HttpServer::stop() {
  {
    // Set under the lock so a connection about to wait cannot miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  reapFinished(true);
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

std::string HttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string HttpServer::url(std::string_view path) const {
  // baseUrl() already ends in a slash, so "/a.json" and "a.json" give the same URL.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return baseUrl() + std::string(path);
}

void HttpServer::setRoute(std::string path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = std::move(route);
}

// Leaves the locking to the other overload; mutex_ is not recursive, so taking it here as well
// would deadlock.
void HttpServer::setRoute(std::string path, int status, std::string body, std::string contentType) {
  Route r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  setRoute(std::move(path), std::move(r));
}

void HttpServer::removeRoute(const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_.erase(path);
}

void HttpServer::serveFolder(std::filesystem::path root) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(root);
}

std::vector<HttpServer::Request> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> HttpServer::requestTargets() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : log_) out.push_back(r.target);
  return out;
}

size_t HttpServer::requestCount(std::string_view path) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& r : log_) n += r.path == path;
  return n;
}

// Counts what the log holds now, so clearRequests() starts the count again. Returns false when the
// time runs out first.
bool HttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

void HttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Returns 0 when no socket could be bound.
uint16_t HttpServer::unusedPort() {
  // Bind a free port and give it back; nothing listens on it afterwards.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// Moves the entries out under the lock but joins them without it, because a connection thread may
// still need mutex_ to finish. With `all` it also waits for threads that are still running, which
// relies on stopping_ being set.
void HttpServer::reapFinished(bool all) {
  std::vector<Connection> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || it->finished->load()) {
        done.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : done) c.thread.join();
}

void HttpServer::acceptLoop() {
  while (!stopping_) {
    reapFinished(false);
    pollfd p{listenFd_, POLLIN, 0};
    // A timeout or an error goes round again, to check stopping_ and reap finished threads.
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Shared by the thread and its list entry, since the entry moves when the vector grows or is
    // reaped. The thread sets it last, after closing the socket, so joining a finished one hardly
    // waits.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    connections_.push_back({std::thread([this, fd, finished] {
                              serve(fd);
                              ::close(fd);
                              *finished = true;
                            }),
                            finished});
  }
}

// True only when every byte was handed to the socket. A send may take part of the data: if 4000 of
// 10000 bytes go, the loop continues with the other 6000.
bool HttpServer::sendAll(int fd, std::string_view data) const {
  while (!data.empty() && !stopping_) {
    pollfd p{fd, POLLOUT, 0};
    int rc = ::poll(&p, 1, kPollMs);
    if (rc < 0 && errno != EINTR) return false;
    if (rc <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process; MSG_DONTWAIT keeps a full buffer from blocking beyond the reach of
    // stopping_.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return data.empty();
}

void HttpServer::setAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  answerDelay_ = delay;
}

// A route wins over a file of the same path. The result is a copy, so a connection can go on using
// it while a test changes or removes the route.
HttpServer::Route HttpServer::resolve(const std::string& path) const {
  std::filesystem::path folder;
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(path); it != routes_.end()) return it->second;
    folder = folder_;
  }
  Route r;
  r.status = 404;
  r.body = "not found";
  if (folder.empty()) return r;
  std::filesystem::path relative = path.size() > 1 ? path.substr(1) : std::string();
  bool unsafe = path.find('\\') != std::string::npos || path.find('\0') != std::string::npos;
  for (const auto& part : relative) unsafe = unsafe || part == "..";
  if (unsafe) {
    r.status = 403;
    r.body = "forbidden";
    return r;
  }
  const std::filesystem::path file = folder / relative;
  std::error_code ec;
  // With an error_code a file system error ends in the prepared 404, not in an exception that
  // would escape the connection's thread.
  if (!std::filesystem::is_regular_file(file, ec)) return r;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  r.status = 200;
  r.body = content.str();
  r.contentType = contentTypeFor(file);
  return r;
}

// Stored names are already in lower case, so only `name` is lowered: "Content-Type" finds
// "content-type". The first of several equal headers wins. Sizes are compared first because
// std::equal gets no end for `name`.
std::string HttpServer::Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return v;
  return {};
}

// The caller closes `fd`, so every plain return here drops the connection. Returns before the log
// entry leave no trace of the request.
void HttpServer::serve(int fd) {
  // Read the request head (requests carry no body: GET and HEAD only).
  std::string head;
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > kMaxHead || !waitReadable(fd, stopping_, deadline)) return;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
    // Not HTTP (a TLS hello, say): hang up at once instead of waiting for a head that never comes.
    if (!std::isupper(static_cast<unsigned char>(head[0]))) return;
  }
  std::istringstream line(head.substr(0, head.find("\r\n")));
  Request req;
  std::string version;
  line >> req.method >> req.target >> version;
  if (req.method.empty() || req.target.empty()) return;
  const size_t q = req.target.find('?');
  // "/a.json?x=1" gives path "/a.json" and query "x=1". Without a '?', q is npos and the path is
  // the whole target.
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  // `at` stands on the line break before a header, so the header starts at at + 2. In "GET /
  // HTTP/1.1\r\nHost: a\r\n\r\n" it goes from 14 to 23 to 25; the empty line read from 23 has no
  // colon and is skipped, and 25 + 2 reaches the size, 27.
  for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
    const size_t end = head.find("\r\n", at + 2);
    const std::string headerLine = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    at = end;
    const size_t colon = headerLine.find(':');
    if (colon == std::string::npos) continue;
    std::string name = headerLine.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = headerLine.substr(colon + 1);
    // A value of blanks only gives npos, which erases all of it.
    value.erase(0, value.find_first_not_of(" \t"));
    req.headers.emplace_back(std::move(name), std::move(value));
  }
  {
    std::lock_guard lock(mutex_);
    // Logged before the route is resolved or any delay starts, so waitForRequests also sees
    // requests that get no answer.
    log_.push_back(req);
  }
  changed_.notify_all();

  Route route = resolve(req.path);
  {
    std::lock_guard lock(mutex_);
    // A route delay of 50 ms under a server delay of 200 ms waits 200 ms.
    route.delay = std::max(route.delay, answerDelay_);
  }
  if (route.mode == Mode::CloseImmediately) return;
  if (route.mode == Mode::NeverAnswer) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_.load(); });
    return;
  }
  if (route.delay.count() > 0) {
    std::unique_lock lock(mutex_);
    // Each new request notifies changed_ too; the predicate sends such wake-ups back to wait out
    // the remaining time. True therefore means the server is stopping.
    if (changed_.wait_for(lock, route.delay, [this] { return stopping_.load(); })) return;
  }
  std::string answer = "HTTP/1.1 " + std::to_string(route.status) + " " + reasonPhrase(route.status) + "\r\n";
  answer += "Content-Type: " + route.contentType + "\r\n";
  // A HEAD answer states the size of the body it leaves out.
  if (route.contentLength) answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
  answer += "Connection: close\r\n";
  for (const auto& [name, value] : route.headers) answer += name + ": " + value + "\r\n";
  answer += "\r\n";
  if (req.method != "HEAD") answer += route.body;
  // Ends the stream after the queued bytes, which is how a client without a Content-Length knows
  // the body is complete.
  if (sendAll(fd, answer)) ::shutdown(fd, SHUT_WR);
}

}  // namespace platform::test
