// Scripted input: one timed action a line, T in unscaled seconds since start.
//
//   T click SELECTOR        SELECTOR: a node path (/Canvas/Panel/OK) or text=LABEL, the first
//                           active, interactable button whose own label or a descendant's
//                           label shows LABEL. The click is a tap at the centre of the button's
//                           laid-out rectangle through the canvas's pointer phase (canvas.h): it
//                           lands at the start of the next frame, and the actions after it wait
//                           until it has. A button that something covers is not clicked: the
//                           line fails, naming the topmost node at that point.
//   T key NAME down|up|press   NAME: a-z, 0-9, escape, space, return, enter, tab, backspace,
//                              delete, insert, home, end, up, down, left, right, f1-f12, in
//                              any case ("Escape" is "escape")
//   T axis NAME VALUE          NAME: Horizontal, Vertical, Mouse X, Mouse Y, Joystick Look X or
//                              Joystick Look Y, in any case; VALUE from -1 to 1. Holds the axis
//                              at VALUE over every device until the run ends
//   T pointer down|move|up X Y   a press, a move while held (a drag) or a release at X, Y on
//                              the 1920 x 1080 reference canvas (origin bottom-left, y up; on
//                              another screen size each axis in proportion), through the
//                              canvas's pointer phase as a mouse press or a touch
//   T pad NAME down|up|press   a gamepad button: a, b, x, y, back, start, dpup, dpdown, dpleft,
//                              dpright
//   T pad axis NAME VALUE      a gamepad axis: leftx, lefty, rightx, righty from -1 to 1 (y
//                              down, as a stick reports it), lefttrigger, righttrigger from 0 to 1.
//                              The pad lines move one scripted pad, which takes the same way into
//                              the game as a real controller (InputModule::setPad, gamepad.h)
//   T mouse DX DY              mouse motion in window pixels (right and down positive), which
//                              the next frame reads as "Mouse X"/"Mouse Y"
//   T focus lost               the window lost focus: every held key and pad button is let go
// (the names are platform/input/input_names.h's)
//
// T is a finite number from 0 up; an action runs before the first frame whose start time is T
// or later (within a microsecond, so times written to six decimals land on their frame).
// `--record` writes every kind but click and axis, as a player's devices gave them. Lines
// may end in LF or CRLF; blank lines and lines starting with '#' are skipped. A bad line (an
// unknown name, a value out of range, words left over after the action), or a selector that
// matches nothing when its time comes, is an error naming the line; quoted script text is
// capped and shows control characters as escapes. A script is at most kMaxBytes and a line at
// most kMaxLineBytes: a larger file (or an endless one, /dev/zero) is one error naming it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
}

namespace app {

struct InputAction {
  enum class Kind { Click, Key, Axis, Pointer, PadButton, PadAxis, Mouse, FocusLost } kind;
  double time = 0;
  std::string target;  // selector, key, axis or pad name; pointer: down, move, up
  std::string keyMode; // down, up, press (keys and pad buttons)
  float value = 0;
  float x = 0, y = 0;  // pointer: canvas point; mouse: pixels moved
  int line = 0;
};

class InputScript {
 public:
  static constexpr size_t kMaxBytes = 64u << 20;
  static constexpr size_t kMaxLineBytes = 4096;

  static std::optional<InputScript> parse(const std::string& text, const std::string& fileName, std::string* error);
  static std::optional<InputScript> load(const std::string& path, std::string* error);

  // Runs the actions due by `now` (before a frame). False with *error when one fails.
  bool runDue(double now, std::string* error);
  // Reads what the clicks queued before the frame did (after the frame). False with *error
  // when one did not reach its button.
  bool afterFrame(std::string* error);
  bool finished() const { return next_ >= actions_.size() && taps_.empty(); }

 private:
  std::string fileName_;
  std::vector<InputAction> actions_;
  std::vector<std::string> releaseNextFrame_;  // keys pressed with "press"
  std::vector<std::string> releasePadNextFrame_;  // pad buttons pressed with "press"
  struct PendingTap {
    uint64_t id;
    size_t action;
    std::string buttonPath;
  };
  std::vector<PendingTap> taps_;  // clicks queued, not landed yet
  size_t next_ = 0;
};

// The button a selector names among the loaded scenes, or null.
platform::Button* findButton(const std::string& selector);

}  // namespace app
