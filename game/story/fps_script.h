// FpsScript: the frame-rate overlay. Each drawn frame it folds the real (unscaled) frame time
// into `deltaTime` (in a window: the wall time between drawn frames, however many fixed steps
// each one ran; an exponential average, a tenth of the gap per frame: pauses and slow motion
// don't show, a new frame rate settles in about ten frames). On the GUI pass it lays out one
// label in the top-left corner: "16.7 ms (60 fps)" in dark blue (0, 0, 0.5, 1), font size 2 %
// of the screen height rounded down, in the rectangle (0, 0, screen width, font size). Before
// the first frame the average is 0 and the rate reads "inf".
//
// It draws through the UI module's immediate-mode labels (canvas.h), above every canvas, and
// keeps what it drew as its state (`label`, `fontSize`, `labelRect`) for the dump. The label's
// buffer is kept, so a pass allocates nothing once it has been long enough.
#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "platform/core/node.h"

class FpsScript final : public platform::Behaviour {
  BD_TYPE(FpsScript)
 public:
  float deltaTime = 0.0f;

  // The last GUI pass's label.
  std::string label;
  int32_t fontSize = 0;
  glm::vec4 labelRect{0.0f};  // x, y (from the top-left), width, height in screen pixels
  static constexpr platform::Color kColor{0.0f, 0.0f, 0.5f, 1.0f};

  // The label's text and font size for an average frame time and a screen height.
  static void format(float deltaTime, std::string& out);
  static int32_t fontSizeFor(int32_t screenHeight) { return (2 * screenHeight) / 100; }

  void inspect(platform::FieldVisitor& v) override;

 protected:
  void update() override;
  void onGUI() override;

 private:
  uint64_t lastDrawn_ = 0;  // Engine::framesDrawn() when the last window sample was taken
};
