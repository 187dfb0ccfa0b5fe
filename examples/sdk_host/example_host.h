// ExampleHost: one implementation of orin::Host for a program with its own loop.
//   web       libcurl's multi interface, polled from pump(); answers are delivered on the
//             main thread through the task queue, never inside fetch().
//   storage   one file per key under <data dir>/store/ (the SDK's keys only ever hold letters,
//             digits, '.' and '_'; anything else is refused rather than turned into a path).
//   time      std::chrono's steady and system clocks.
//   log       standard output, one line each, with the seconds since start.
//   drawing   a line saying what would be on screen (this host has no window).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sdk/core/host.h"

class ExampleHost final : public orin::Host {
 public:
  explicit ExampleHost(std::filesystem::path dataDir);
  ~ExampleHost() override;

  // Runs the web transfers that can progress and the queued tasks; once per loop iteration.
  void pump();
  bool busy() const { return !transfers_.empty() || !tasks_.empty(); }

  double monotonicSeconds() override;
  int64_t unixSeconds() override;
  void runOnMainThread(std::function<void()> task) override;
  void fetch(const orin::HttpRequest& request, std::function<void(const orin::HttpResponse&)> done) override;
  std::optional<std::string> load(const std::string& key) override;
  void store(const std::string& key, const std::string& value) override;
  void log(orin::LogLevel level, const std::string& line) override;
  void showStandIn(const orin::StandIn& ad) override;
  void hideStandIn(const orin::StandIn& ad) override;
  void openStorePage(const std::string& url) override;

 private:
  struct Transfer;

  std::filesystem::path dataDir_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  void* multi_ = nullptr;  // CURLM*, kept out of the header
  std::map<void*, Transfer*> transfers_;
  std::vector<std::function<void()>> tasks_;
};
