#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"

namespace platform {

namespace {
// A key's edge is seen during one frame: the frame after the one in which it was set (between
// frames, that is the next frame to run), so scripted input fed before a step is seen by it.
uint64_t edgeFrame() { return Time::frameCount() + 1; }
}  // namespace

bool InputModule::key(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.down;
}
bool InputModule::keyDown(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.pressedFrame == Time::frameCount() &&
         it->second.consumedFrame != Time::frameCount();
}

void InputModule::consumeKeyDown(std::string_view name) {
  if (auto it = keys_.find(name); it != keys_.end()) it->second.consumedFrame = Time::frameCount();
}
bool InputModule::keyUp(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.releasedFrame == Time::frameCount();
}

float InputModule::axis(std::string_view name) const {
  if (auto it = axes_.find(name); it != axes_.end()) return it->second;
  auto keyAxis = [this](std::string_view neg1, std::string_view neg2, std::string_view pos1, std::string_view pos2) {
    float v = 0;
    if (key(pos1) || key(pos2)) v += 1;
    if (key(neg1) || key(neg2)) v -= 1;
    return v;
  };
  float v = 0;
  if (name == "Horizontal") v = keyAxis("left", "a", "right", "d");
  else if (name == "Vertical") v = keyAxis("down", "s", "up", "w");
  for (const auto& source : deviceAxes_)
    if (auto it = source.find(name); it != source.end() && std::abs(it->second) > std::abs(v)) v = it->second;
  return v;
}

void InputModule::setDeviceAxis(Source source, std::string_view name, float value) {
  auto& axes = deviceAxes_[static_cast<size_t>(source)];
  auto it = axes.find(name);
  if (it == axes.end()) {
    if (value == 0) return;
    it = axes.emplace(std::string(name), 0.0f).first;
  }
  it->second = source == Source::Mouse ? value : std::clamp(value, -1.0f, 1.0f);
}

float InputModule::deviceAxis(Source source, std::string_view name) const {
  const auto& axes = deviceAxes_[static_cast<size_t>(source)];
  auto it = axes.find(name);
  return it == axes.end() ? 0.0f : it->second;
}

void InputModule::setKey(std::string_view name, bool down, Device from) {
  auto it = keys_.find(name);
  if (it == keys_.end()) it = keys_.emplace(std::string(name), KeyState{}).first;
  KeyState& k = it->second;
  if (down && !k.down) {
    k.pressedFrame = edgeFrame();
    lastDevice_ = from;
  }
  if (!down && k.down) k.releasedFrame = edgeFrame();
  k.down = down;
}

void InputModule::setAxis(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), 0.0f).first;
  it->second = std::clamp(value, -1.0f, 1.0f);
}

void InputModule::clearAxis(std::string_view name) {
  if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

namespace Input {
namespace {
InputModule* input() { return Engine::currentModule<InputModule>(); }
}  // namespace

bool getKey(std::string_view name) {
  const InputModule* m = input();
  return m && m->key(name);
}
bool getKeyDown(std::string_view name) {
  const InputModule* m = input();
  return m && m->keyDown(name);
}
bool getKeyUp(std::string_view name) {
  const InputModule* m = input();
  return m && m->keyUp(name);
}
float getAxis(std::string_view name) {
  const InputModule* m = input();
  return m ? m->axis(name) : 0.0f;
}

void setCursorLocked(bool locked) {
  if (input()) input()->cursorLocked = locked;
}
bool cursorLocked() { return input() && input()->cursorLocked; }
void setCursorVisible(bool visible) {
  if (input()) input()->cursorVisible = visible;
}
bool cursorVisible() { return !input() || input()->cursorVisible; }

InputModule::Device lastDevice() { return input() ? input()->lastDevice() : InputModule::Device::None; }

namespace internal {
void setKey(std::string_view name, bool down) {
  if (input()) input()->setKey(name, down);
}
void setAxis(std::string_view name, float value) {
  if (input()) input()->setAxis(name, value);
}
void clearAxis(std::string_view name) {
  if (input()) input()->clearAxis(name);
}
}  // namespace internal
}  // namespace Input

}  // namespace platform
