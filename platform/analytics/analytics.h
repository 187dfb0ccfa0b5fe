// Stand-in for the analytics client package: a session builder (crash reporting, the package's
// own log, log level, application key) and logging an event by name.
//
// Nothing leaves the machine. Each event sent while a session runs is appended as one JSON line
// to `<Application::dataDir()>/analytics-events.jsonl`, so a person can read exactly what the
// game sent:
//   {"time":"2024-05-01T12:00:00.123Z","unixSeconds":1714564800,"event":"GameLaunch-...","keyed":true}
// The application key is a secret and is never written or logged; "keyed" only records that the
// session was started with one.
//
// Lifetime: one session per run (the engine's AnalyticsModule holds it), started by the first
// successful `build`; later builds are
// logged and ignored. Events before a session is started are dropped with an info line. A failed
// write logs an error naming the file and the event; later events are still tried, and those
// that fail as well are dropped quietly until a write succeeds again (one info line says so).
// Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/engine.h"

namespace platform::analytics {

class AnalyticsModule final : public Module {
 public:
  AnalyticsModule();
  ~AnalyticsModule() override;
  const char* name() const override { return "analytics"; }
  struct Session;  // analytics.cpp
  Session& session() { return *session_; }

 private:
  std::unique_ptr<Session> session_;
};

enum class LogLevel { Verbose, Debug, Info, Warn, Error, Assert };

class SessionBuilder {
 public:
  SessionBuilder& withCrashReporting(bool enabled);
  // The package's own log: when on, each sent event is also written to the platform log
  // (at levels Verbose, Debug and Info).
  SessionBuilder& withLogEnabled(bool enabled);
  SessionBuilder& withLogLevel(LogLevel level);
  // The app is directed at children: each event line then says "childDirected": true.
  SessionBuilder& withChildDirected(bool childDirected);
  // Starts the session with the application key. Returns false (and logs why) for an empty key
  // or when a session already runs.
  bool build(std::string_view apiKey);

 private:
  bool crashReporting_ = true;
  bool logEnabled_ = false;
  LogLevel logLevel_ = LogLevel::Warn;
  bool childDirected_ = false;
};

bool isStarted();

enum class EventStatus { Recorded, NotStarted, BadName, WriteFailed };
EventStatus logEvent(std::string_view eventName);

// Where events are appended.
std::filesystem::path eventLogPath();

namespace internal {
// Ends the session and restores the default clock (tests).
void reset();
// Replaces the wall clock used for event times; null restores std::chrono::system_clock.
void setClock(std::function<std::chrono::system_clock::time_point()> now);
}  // namespace internal

}  // namespace platform::analytics
