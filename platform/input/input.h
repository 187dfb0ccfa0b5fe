// Input state read by behaviours: keys by name, named axes (keyboard, on-screen sticks,
// scripted input), the cursor.
//
// Key names are lower case: "escape", "space", "w", "left", "return". `getKeyDown`/`getKeyUp`
// are true during the one frame in which the key went down/up. Axis values are -1..1; "Horizontal"
// and "Vertical" also follow the arrow and WASD keys when nothing set them directly.
// The window backend and the scripted-input runner feed this state between frames; the engine
// ends each frame's edges with `internal::endFrame()`.
#pragma once

#include <string>
#include <string_view>

namespace platform::Input {

bool getKey(std::string_view name);
bool getKeyDown(std::string_view name);
bool getKeyUp(std::string_view name);
float getAxis(std::string_view name);

void setCursorLocked(bool locked);
bool cursorLocked();
void setCursorVisible(bool visible);
bool cursorVisible();

namespace internal {
void setKey(std::string_view name, bool down);
void setAxis(std::string_view name, float value);
void clearAxis(std::string_view name);
void endFrame();  // clears the one-frame edges
void reset();
}  // namespace internal

}  // namespace platform::Input
