/*
 * Sends each log entry to up to three sinks: stderr, an append-mode file and the newest live
 * capture. Both info and error go through write, which holds g_mutex across all the sinks so that
 * lines from different threads don't interleave. The same mutex guards the sink settings and the
 * capture chain, so code that holds it must not log.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace platform::log {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
bool g_stderr = true;
Capture* g_capture = nullptr;
}  // namespace

void write(Level level, std::string_view message) {
  std::lock_guard lock(g_mutex);
  const char* prefix = level == Level::Error ? "ERROR: " : "";
  if (g_stderr) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
  }
  if (g_file) {
    std::fprintf(g_file, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
    std::fflush(g_file);
  }
  if (g_capture) g_capture->entries_.push_back({level, std::string(message)});
}

void info(std::string_view message) { write(Level::Info, message); }
void error(std::string_view message) { write(Level::Error, message); }

bool setFile(const std::filesystem::path& file) {
  FILE* f = std::fopen(file.c_str(), "a");
  if (!f) {
    // Logged before g_mutex is taken: error() ends in write(), which locks the same non-recursive
    // mutex. A file opened earlier stays in use.
    error("Cannot open the log file " + file.string() + ": check that its folder exists and is writable");
    return false;
  }
  std::lock_guard lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = f;
  return true;
}

void closeFile() {
  std::lock_guard lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void setStderrEnabled(bool enabled) {
  std::lock_guard lock(g_mutex);
  g_stderr = enabled;
}

Capture::Capture() {
  std::lock_guard lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}

Capture::~Capture() {
  std::lock_guard lock(g_mutex);
  // Captures nest; one may go before a newer one (a fixture replacing its capture), so it is
  // taken out of the chain wherever it sits and no newer capture is left pointing at it.
  for (Capture** link = &g_capture; *link; link = &(*link)->previous_)
    if (*link == this) {
      *link = previous_;
      break;
    }
}

bool Capture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts entries, not occurrences: one entry holding the fragment twice adds 1.
size_t Capture::count(std::string_view fragment) const {
  size_t n = 0;
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace platform::log
