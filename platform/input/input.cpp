#include "platform/input/input.h"

#include <algorithm>
#include <map>

namespace platform::Input {
namespace {
struct KeyState {
  bool down = false, pressedThisFrame = false, releasedThisFrame = false;
};
std::map<std::string, KeyState, std::less<>> g_keys;
std::map<std::string, float, std::less<>> g_axes;
bool g_locked = false, g_visible = true;

float keyAxis(std::string_view neg1, std::string_view neg2, std::string_view pos1, std::string_view pos2) {
  float v = 0;
  if (getKey(pos1) || getKey(pos2)) v += 1;
  if (getKey(neg1) || getKey(neg2)) v -= 1;
  return v;
}
}  // namespace

bool getKey(std::string_view name) {
  auto it = g_keys.find(name);
  return it != g_keys.end() && it->second.down;
}
bool getKeyDown(std::string_view name) {
  auto it = g_keys.find(name);
  return it != g_keys.end() && it->second.pressedThisFrame;
}
bool getKeyUp(std::string_view name) {
  auto it = g_keys.find(name);
  return it != g_keys.end() && it->second.releasedThisFrame;
}

float getAxis(std::string_view name) {
  if (auto it = g_axes.find(name); it != g_axes.end()) return it->second;
  if (name == "Horizontal") return keyAxis("left", "a", "right", "d");
  if (name == "Vertical") return keyAxis("down", "s", "up", "w");
  return 0;
}

void setCursorLocked(bool locked) { g_locked = locked; }
bool cursorLocked() { return g_locked; }
void setCursorVisible(bool visible) { g_visible = visible; }
bool cursorVisible() { return g_visible; }

namespace internal {
void setKey(std::string_view name, bool down) {
  auto it = g_keys.find(name);
  if (it == g_keys.end()) it = g_keys.emplace(std::string(name), KeyState{}).first;
  KeyState& k = it->second;
  if (down && !k.down) k.pressedThisFrame = true;
  if (!down && k.down) k.releasedThisFrame = true;
  k.down = down;
}
void setAxis(std::string_view name, float value) {
  auto it = g_axes.find(name);
  if (it == g_axes.end()) it = g_axes.emplace(std::string(name), 0.0f).first;
  it->second = std::clamp(value, -1.0f, 1.0f);
}
void clearAxis(std::string_view name) {
  if (auto it = g_axes.find(name); it != g_axes.end()) g_axes.erase(it);
}
void endFrame() {
  for (auto& [name, k] : g_keys) k.pressedThisFrame = k.releasedThisFrame = false;
}
void reset() {
  g_keys.clear();
  g_axes.clear();
  g_locked = false;
  g_visible = true;
}
}  // namespace internal

}  // namespace platform::Input
