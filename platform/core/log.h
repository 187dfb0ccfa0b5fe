// Platform log: information and error entries, one line each.
//
// Entries go to stderr and, once `setFile` was called, to that file as well (appended, flushed per
// entry so a crash loses nothing). Tests install a capture sink to read what was written.
// Callable from any thread; entries are whole lines.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { Info, Error };

void info(std::string_view message);
void error(std::string_view message);
void write(Level level, std::string_view message);

// Also append every entry to `file`. Returns false (and logs why) when the file can't be opened.
bool setFile(const std::filesystem::path& file);
void closeFile();

// Keep entries off stderr (the file and capture sinks still get them). Used by quiet test runs.
void setStderrEnabled(bool enabled);

// A capture sink sees every entry while it lives; when several live, the newest gets them, and
// captures may end in any order.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  struct Entry {
    Level level;
    std::string text;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  bool contains(std::string_view fragment) const;
  size_t count(std::string_view fragment) const;
  void clear() { entries_.clear(); }

 private:
  friend void write(Level, std::string_view);
  std::vector<Entry> entries_;
  Capture* previous_ = nullptr;
};

}  // namespace platform::log
