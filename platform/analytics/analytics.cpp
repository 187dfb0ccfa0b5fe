/*
 * Keeps one analytics session per engine and appends each accepted event as a JSON line to a local
 * file. A builder collects options and copies them into the session held by the engine's module,
 * and event logging then reads that shared state for the clock, the child-directed mark and the
 * log settings. A session has to be started before events are accepted. The session also remembers
 * whether a write failure was already reported, which links the outcome of one event to the
 * logging of the next.
 */
#include "platform/analytics/analytics.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform::analytics {

struct AnalyticsModule::Session {
  bool started = false;
  bool crashReporting = true;
  bool logEnabled = false;
  LogLevel logLevel = LogLevel::Warn;
  bool childDirected = false;
  std::function<std::chrono::system_clock::time_point()> clock;
  // An unwritable data folder fails every event the same way: say it once, not once an event.
  bool writeFailureReported = false;
};

AnalyticsModule::AnalyticsModule() : session_(std::make_unique<Session>()) {}
// Defined here because destroying the unique_ptr needs the complete Session type, which the header
// only declares.
AnalyticsModule::~AnalyticsModule() = default;

namespace {
using Session = AnalyticsModule::Session;

// The session of the current engine; null without one (no session can start).
Session* session() {
  // Looked up on each call rather than cached, so the pointer follows whichever engine is current.
  auto* m = Engine::currentModule<AnalyticsModule>();
  return m ? &m->session() : nullptr;
}

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Verbose: return "Verbose";
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Warn: return "Warn";
    case LogLevel::Error: return "Error";
    case LogLevel::Assert: return "Assert";
  }
  return "Unknown";
}

std::string isoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  long millis = static_cast<long>(ms % 1000);
  // Division truncates toward zero, so -1 ms gives secs 0 and millis -1; the adjustment makes that
  // 999 and -1, printed as 1969-12-31T23:59:59.999Z.
  if (millis < 0) {  // times before 1970 round toward the earlier second
    millis += 1000;
    --secs;
  }
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%.*s.%03ldZ", static_cast<int>(n), buf, millis);
  return out;
}

// Log lines show event names on one line whatever they hold.
std::string printable(std::string_view s) {
  std::string out(s);
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative and
  // be blanked too.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}
}  // namespace

// Options stay in the builder until a successful build copies them, so changing them afterwards
// does not alter the running session.
SessionBuilder& SessionBuilder::withCrashReporting(bool enabled) {
  crashReporting_ = enabled;
  return *this;
}
SessionBuilder& SessionBuilder::withLogEnabled(bool enabled) {
  logEnabled_ = enabled;
  return *this;
}
SessionBuilder& SessionBuilder::withLogLevel(LogLevel level) {
  logLevel_ = level;
  return *this;
}

SessionBuilder& SessionBuilder::withChildDirected(bool childDirected) {
  childDirected_ = childDirected;
  return *this;
}

bool SessionBuilder::build(std::string_view apiKey) {
  // The qualified name is required, since the local variable hides the function of the same name.
  Session* session = analytics::session();
  if (!session) {
    log::error("AnalyticsSandbox: build refused: no engine with the analytics module runs");
    return false;
  }
  Session& s = *session;
  if (s.started) {
    log::info("AnalyticsSandbox: build ignored: a session already runs (it starts once per run)");
    return false;
  }
  // All refusals come before the first write to the session, so a refused build leaves it
  // unchanged and a later one can still succeed.
  if (apiKey.empty()) {
    log::error("AnalyticsSandbox: build refused: the application key is empty; pass the key issued for this game");
    return false;
  }
  s.started = true;
  s.crashReporting = crashReporting_;
  s.logEnabled = logEnabled_;
  s.logLevel = logLevel_;
  s.childDirected = childDirected_;
  log::info(std::string("AnalyticsSandbox: session started (key set, ") + (childDirected_ ? "child-directed, " : "") +
            "crash reporting " +
            (crashReporting_ ? "on" : "off") + ", log " + (logEnabled_ ? "on" : "off") + ", level " +
            std::string(levelName(logLevel_)) + "); events go to " + eventLogPath().string());
  return true;
}

bool isStarted() { return session() && session()->started; }

std::filesystem::path eventLogPath() { return Application::dataDir() / "analytics-events.jsonl"; }

EventStatus logEvent(std::string_view eventName) {
  Session* running = session();
  if (!running || !running->started) {
    log::info("AnalyticsSandbox: event \"" + printable(eventName) +
              "\" dropped: no session was started (build the session with its key first)");
    return EventStatus::NotStarted;
  }
  Session& s = *running;
  // Checked after the session test, so an empty name without a session reports NotStarted, not
  // BadName.
  if (eventName.empty()) {
    log::error("AnalyticsSandbox: an event without a name was dropped; give every event a name");
    return EventStatus::BadName;
  }
  // The clock is read once so that both time fields describe the same instant.
  const auto t = s.clock ? s.clock() : std::chrono::system_clock::now();
  nlohmann::ordered_json line;
  line["time"] = isoTime(t);
  line["unixSeconds"] = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  line["event"] = std::string(eventName);
  line["keyed"] = true;
  if (s.childDirected) line["childDirected"] = true;
  // Names come from callers and servers; invalid UTF-8 is replaced rather than thrown on.
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  const auto path = eventLogPath();
  // Binary mode keeps the line ending a bare newline on every platform.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (out) {
    out << text << '\n';
    // Flushing brings a buffered write error out before the stream is tested below; otherwise it
    // would surface only when the stream closes, after Recorded was returned.
    out.flush();
  }
  if (!out) {
    // Saved at once, because building the message and logging may overwrite errno.
    const int err = errno;
    if (!s.writeFailureReported)
      log::error("AnalyticsSandbox: could not append event \"" + printable(eventName) + "\" to " + path.string() +
                 ": " + std::strerror(err) +
                 "; check that the data folder is writable (later events are still tried; those that fail too "
                 "are dropped without another message)");
    s.writeFailureReported = true;
    return EventStatus::WriteFailed;
  }
  // Clearing the flag on recovery lets a later run of failures be reported again.
  if (s.writeFailureReported) {
    s.writeFailureReported = false;
    log::info("AnalyticsSandbox: events are written to " + path.string() + " again");
  }
  // Relies on the enumerators' order: Verbose, Debug and Info pass, while the default Warn prints
  // nothing even with the log on.
  if (s.logEnabled && s.logLevel <= LogLevel::Info)
    log::info("AnalyticsSandbox: event \"" + printable(eventName) + "\" sent");
  return EventStatus::Recorded;
}

namespace internal {
void reset() {
  // Assigning a fresh Session also drops a replaced clock and the failure flag; the event file
  // stays as it is.
  if (Session* s = session()) *s = Session{};
}
void setClock(std::function<std::chrono::system_clock::time_point()> now) {
  if (Session* s = session()) s->clock = std::move(now);
}
}  // namespace internal

}  // namespace platform::analytics
