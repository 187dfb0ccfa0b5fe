/*
 * Writes device input to a text file as script lines, one line for each event. Opening the file
 * writes the header as comments; after that each event is formatted and flushed on its own. The
 * recording object owns the file from the moment it is open until it is destroyed, and the first
 * failed write ends the recording but not the run.
 */
#include "app/input_record.h"

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"

namespace app {

namespace {
// Shortest text that reads back as the same float.
std::string number(float v) {
  // Nine significant digits are enough to bring back any 32-bit float exactly: 0.1f is written as
  // 0.100000001 and reads back as the same value.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}
}  // namespace

std::unique_ptr<InputRecording> InputRecording::open(const std::string& path, const std::string& header,
                                                     std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    if (error) *error = "cannot write the recording " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // From here the object owns f, so the early return below closes the file through the destructor.
  std::unique_ptr<InputRecording> r(new InputRecording(f, path));
  std::string start;
  // Puts "# " before each header line so that the script parser skips it. "a\nb\n" gives two
  // comment lines; the last line end adds no empty third one, and an empty header writes nothing.
  for (size_t at = 0; at < header.size();) {
    const size_t end = header.find('\n', at);
    start += "# " + header.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
    at = end == std::string::npos ? header.size() : end + 1;
  }
  // Flushing now makes a write error show at open, before play begins, as fputs may only fill a
  // buffer.
  if (std::fputs(start.c_str(), f) < 0 || std::fflush(f) != 0) {
    if (error) *error = "cannot write the recording " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return r;
}

InputRecording::~InputRecording() { std::fclose(file_); }

std::string InputRecording::line(double time, const platform::DeviceInput& in) {
  using Kind = platform::DeviceInput::Kind;
  char t[32];
  // Six decimals can round a time up past its step: 1/60 becomes 0.016667, about 0.0000003 late.
  // The script's runDue allows 0.000001, so the line is still due in that step.
  std::snprintf(t, sizeof t, "%.6f ", time);
  std::string out = t;
  const std::string name(in.name);
  switch (in.kind) {
    case Kind::Key: return out + "key " + name + (in.down ? " down" : " up");
    case Kind::Pointer: return out + "pointer " + name + " " + number(in.point.x) + " " + number(in.point.y);
    case Kind::PadButton: return out + "pad " + name + (in.down ? " down" : " up");
    case Kind::PadAxis: return out + "pad axis " + name + " " + number(in.value);
    case Kind::Mouse: return out + "mouse " + number(in.point.x) + " " + number(in.point.y);
    case Kind::FocusLost: return out + "focus lost";
  }
  return out;
}

void InputRecording::write(double time, const platform::DeviceInput& input) {
  // After one failure nothing more is tried, so the log gets a single message and the file no
  // lines after a gap.
  if (failed_) return;
  const std::string text = line(time, input) + "\n";
  if (std::fputs(text.c_str(), file_) < 0 || std::fflush(file_) != 0) {
    failed_ = true;
    platform::log::error("cannot write the recording " + path_ + ": " + std::strerror(errno) +
                         "; the rest of this run is not recorded");
  }
}

}  // namespace app
