// --record FILE: what the player's devices did, written as an input script (input_script.h)
// that `busduty --headless --input FILE` with the same level and options replays to the same
// state.
//
// Each line carries the time of the step it takes effect in: devices are read between steps,
// and what they give lands at the start of the next one, whose start time is the game clock's
// unscaled time at that moment (six decimals; the script lands it within a microsecond). The
// game runs fixed 60 Hz steps in a window as headless, and input lands only at step
// boundaries, so the replay sees every key, press and pad move in the same step.
//
// Written: key down/up (keys the script knows), pointer down/move/up in reference-canvas
// coordinates, pad buttons and axes as they change, mouse motion, focus loss. Every line is
// flushed as it is written, so a run that crashes keeps its recording up to that step. A
// write that fails is said once in the log; the run goes on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/input/input.h"

namespace app {

class InputRecording {
 public:
  // Opens (truncates) `path` and writes `header` as comment lines; null with *error naming the
  // file when it can't be written.
  static std::unique_ptr<InputRecording> open(const std::string& path, const std::string& header, std::string* error);
  ~InputRecording();
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;

  // Writes `input` at game time `time`.
  void write(double time, const platform::DeviceInput& input);

  // The script line for `input` at `time`, without its line end.
  static std::string line(double time, const platform::DeviceInput& input);

 private:
  InputRecording(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  std::FILE* file_;
  std::string path_;
  bool failed_ = false;
};

}  // namespace app
