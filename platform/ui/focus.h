// Focus navigation: keyboard and gamepad reach every button a pointer can. It belongs to the
// UiModule (canvas.h), which runs it each frame right after the pointer phase.
//
// CANDIDATES
//   A button can take the focus when it is active and enabled, interactable, `focusable` (the
//   default; the HUD's PAUSE, OBJECTIVE and CAMERA clear it) and reachable: a press at the
//   centre of its laid-out rectangle would reach it (canvas.h's hit test). So a panel drawn
//   over a screen takes the focus from the buttons below it, and a full-screen ad leaves only
//   its Close button.
//
// WHEN IT APPLIES
//   Navigation is engaged while at least one candidate exists: menus, dialogs, panels and ads.
//   While only HUD buttons show (driving, walking) it is not: the arrows, Space and the d-pad
//   drive, nothing is focused and nothing is drawn focused. The arrows drive on a panel too, but
//   a panel pauses the level (time scale 0), so nothing moves.
//
// WHICH BUTTON HAS IT
//   The focused button stays focused while it is a candidate. When it is covered (still there,
//   under something new) it is remembered; when the focus has to move (the focused button was
//   covered, hidden or destroyed) it goes to the most recently remembered button that can be
//   reached again (closing a panel gives the focus back to the button that opened it), else to
//   a newly reachable button marked `focusFirst`, else the first newly reachable one in draw
//   order, else a `focusFirst` one, else the first candidate. A pointer click focuses the
//   button it clicked.
//
// KEYS (bindings.h's rows, read through the input module)
//   - Move: the "Horizontal" / "Vertical" axes past half-way (arrows, WASD, the d-pad, the left
//     stick) move to the nearest candidate in that direction: both its edges must lie further
//     that way than the focused button's (as Android's focus finder asks), and the score is the
//     distance between centres along the move plus twice the sideways gap between the two
//     rectangles' spans (0 when they overlap), so a move stays in its row or column. Nothing ahead: it
//     stays. Holding repeats after 0.4 s, every 0.15 s (unscaled time).
//   - Tab (Shift+Tab): the next (previous) candidate in draw order, wrapping.
//   - Press (Return, Space, the pad's A): clicks the focused button.
//   - Back (Esc, the pad's B): clicks the topmost reachable candidate marked `back` (a
//     screen's BACK or CLOSE, the ad's Close). Without one the key is left to the game (on the
//     pause panel the HUD's Esc means CONTINUE; during play Esc and start press PAUSE).
//   A press or back that clicked something consumes its key for the frame (input.h), so a
//   behaviour reading the same key does not act again.
//
// Main thread only; nothing is allocated per frame once the lists have grown.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {

class UiModule;
class InputModule;

class FocusNavigator {
 public:
  FocusNavigator();

  // One frame: the candidates from the UI's draw list, then the keys.
  void frame(UiModule& ui, InputModule* input, double unscaledDelta);

  struct Candidate {
    Ref<Button> button;
    Rect rect;  // from this frame's layout
  };
  bool engaged() const { return !candidates_.empty(); }
  // The focused button; null while not engaged.
  Button* focused() const;
  // This frame's candidates, in draw order.
  const std::vector<Candidate>& candidates() const { return candidates_; }

  // What the keys do, for code and tests (each returns whether something happened).
  bool focus(Button* button);             // false when it is not a candidate
  bool move(glm::vec2 direction);         // a unit vector, y up
  bool next(int step);                    // +1 Tab, -1 Shift+Tab
  bool press();
  bool back();
  // A pointer clicked `button`: it takes the focus when it is still a candidate next frame.
  void clicked(Button* button) { clicked_ = button; }

 private:
  void gather(const UiModule& ui);
  void refocus();
  bool isCandidate(const Button* b) const;
  bool rectOf(const Button* b, Rect& out) const;
  void readKeys(InputModule& input, double unscaledDelta);

  std::vector<Candidate> candidates_, previous_;
  std::vector<Ref<Button>> remembered_;  // covered focus, most recent last
  Ref<Button> focused_, clicked_;
  glm::ivec2 heldDirection_{0, 0};
  double heldFor_ = 0, nextRepeat_ = 0;
};

}  // namespace platform
