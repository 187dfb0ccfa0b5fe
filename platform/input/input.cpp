/*
 * Stores the state of keys, axes and pads and answers reads from it. Key edges are kept as frame
 * numbers, so no pass has to clear them after each frame. Pad states go through setPad to
 * publishPads, which merges the pads and writes into the same key and device axis stores as other
 * input. Mouse motion adds up until frame publishes it. The functions in Input forward to the
 * current engine's module and fall back to a default without one.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cstring>
#include <cmath>

#include "platform/core/time.h"
#include "platform/input/input_names.h"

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
  // A press for frame 41 is seen only while the count is 41, and not after consumeKeyDown has
  // stamped 41 too.
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.pressedFrame == Time::frameCount() &&
         it->second.consumedFrame != Time::frameCount();
}

void InputModule::consumeKeyDown(std::string_view name) {
  // Hides the press from keyDown only; key and pressedSince still report it. It has to run before
  // the readers it should keep out.
  if (auto it = keys_.find(name); it != keys_.end()) it->second.consumedFrame = Time::frameCount();
}
bool InputModule::keyUp(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.releasedFrame == Time::frameCount();
}

bool InputModule::pressedSince(std::string_view name, uint64_t frame) const {
  auto it = keys_.find(name);
  // The upper bound keeps out an edge meant for the next frame: a press fed at count 10 is stamped
  // 11, so pressedSince(name, 8) is false at 10 and true at 11.
  return it != keys_.end() && it->second.pressedFrame > frame && it->second.pressedFrame <= Time::frameCount();
}

float InputModule::axis(std::string_view name) const {
  // A directly set value wins even when it is 0, until clearAxis erases the entry.
  if (auto it = axes_.find(name); it != axes_.end()) return it->second;
  // Opposite keys held together cancel to 0.
  auto keyAxis = [this](std::string_view neg1, std::string_view neg2, std::string_view pos1, std::string_view pos2) {
    float v = 0;
    if (key(pos1) || key(pos2)) v += 1;
    if (key(neg1) || key(neg2)) v -= 1;
    return v;
  };
  float v = 0;
  if (name == "Horizontal") v = keyAxis("left", "a", "right", "d");
  else if (name == "Vertical") v = keyAxis("down", "s", "up", "w");
  // The comparison is strict, so the keyboard wins a tie: "d" held against a stick at -1 gives 1.
  for (const auto& source : deviceAxes_)
    if (auto it = source.find(name); it != source.end() && std::abs(it->second) > std::abs(v)) v = it->second;
  return v;
}

void InputModule::setDeviceAxis(Source source, std::string_view name, float value) {
  auto& axes = deviceAxes_[static_cast<size_t>(source)];
  auto it = axes.find(name);
  if (it == axes.end()) {
    // A missing entry already reads as 0, so a device at rest creates none.
    if (value == 0) return;
    it = axes.emplace(std::string(name), 0.0f).first;
  }
  // Mouse motion is not bounded: 25 pixels in a frame give 2.5.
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
  // Compares with the stored state, so a repeated down makes no second edge. A release leaves the
  // last device as it was.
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

void InputModule::frame(double) {
  // Records raw pixels, before the scale and the flip of y, which is the form addMouseMotion
  // takes.
  if (recorder_ && mouseMotion_ != glm::vec2(0, 0))
    record({.kind = DeviceInput::Kind::Mouse, .point = mouseMotion_});
  setDeviceAxis(Source::Mouse, "Mouse X", mouseMotion_.x * kMouseScale);
  setDeviceAxis(Source::Mouse, "Mouse Y", -mouseMotion_.y * kMouseScale);
  // Without this reset the motion would be published again in the next frame.
  mouseMotion_ = {0, 0};
}

// The pointer leads into pads_, so adding or removing a pad can invalidate it.
const Input::PadState* InputModule::pad(int32_t id) const {
  for (const Pad& p : pads_)
    if (p.id == id) return &p.state;
  return nullptr;
}

void InputModule::setPad(int32_t id, const Input::PadState& state) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) it = pads_.insert(pads_.end(), {id, {}});
  // Must run before the new state is stored, since it records only the differences from the old
  // one. A pad seen for the first time is compared with one at rest.
  if (recorder_) {
    using Input::PadButton;
    for (size_t i = 0; i < state.buttons.size(); ++i)
      if (state.buttons[i] != it->state.buttons[i])
        record({.kind = DeviceInput::Kind::PadButton,
                .name = Input::padButtonName(static_cast<PadButton>(i)),
                .down = state.buttons[i]});
    for (const Input::PadAxisName& a : Input::padAxisNames())
      if (state.*a.field != it->state.*a.field)
        record({.kind = DeviceInput::Kind::PadAxis, .name = a.name, .value = state.*a.field});
  }
  it->state = state;
  publishPads();
}

void InputModule::removePad(int32_t id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  setPad(id, {});  // at rest first (published, and a recording shows the buttons let go)
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
}

void InputModule::focusLost() {
  record({.kind = DeviceInput::Kind::FocusLost});
  // Silently: the recording's one line stands for all of it, and a replay does the same.
  InputRecorder recorder = std::move(recorder_);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly to make sure
  // nothing is recorded below.
  recorder_ = nullptr;
  // These names are already in the map, so setKey inserts nothing while the loop runs. Each
  // release still stamps an edge, so keyUp reports it in the next frame.
  for (auto& [name, k] : keys_)
    if (k.down) setKey(name, false);
  // The pads stay in the list at rest, and the next setPad brings their real state back.
  for (Pad& p : pads_) p.state = {};
  publishPads();
  recorder_ = std::move(recorder);
}

// Every pad together: on each axis the strongest, each key held while any pad holds it.
void InputModule::publishPads() {
  using Input::PadButton;
  Input::PadAxes a;
  std::array<bool, static_cast<size_t>(PadButton::Count)> held{};
  auto stronger = [](float x, float y) { return std::abs(y) > std::abs(x) ? y : x; };
  for (const Pad& p : pads_) {
    const Input::PadAxes m = Input::mapPadAxes(p.state);
    a.horizontal = stronger(a.horizontal, m.horizontal);
    a.vertical = stronger(a.vertical, m.vertical);
    a.lookX = stronger(a.lookX, m.lookX);
    a.lookY = stronger(a.lookY, m.lookY);
    for (size_t i = 0; i < held.size(); ++i) held[i] = held[i] || p.state.buttons[i];
  }
  setDeviceAxis(Source::Gamepad, "Horizontal", a.horizontal);
  setDeviceAxis(Source::Gamepad, "Vertical", a.vertical);
  setDeviceAxis(Source::Gamepad, "Joystick Look X", a.lookX);
  setDeviceAxis(Source::Gamepad, "Joystick Look Y", a.lookY);
  // A key is held while any button pressing it is (B and Start both press Esc).
  for (size_t i = 0; i < held.size(); ++i) {
    const char* key = Input::padButtonKey(static_cast<PadButton>(i));
    // Only a changed button reaches setKey. Otherwise a pad at rest would let go of a key held on
    // the keyboard each time it published.
    if (!key || held[i] == padKeysHeld_[i]) continue;
    padKeysHeld_[i] = held[i];
    bool any = false;
    // With B and Start both held, letting go of B still finds Start, so "escape" stays down and
    // setKey sees no change.
    for (size_t j = 0; j < held.size(); ++j) {
      const char* other = Input::padButtonKey(static_cast<PadButton>(j));
      any = any || (held[j] && other && std::strcmp(other, key) == 0);
    }
    setKey(key, any, Device::Gamepad);
  }
  // Uses the merged axes, so a trigger past half-way counts as well, through the vertical axis.
  if (std::max({std::abs(a.horizontal), std::abs(a.vertical), std::abs(a.lookX), std::abs(a.lookY)}) > 0.5f)
    noteDevice(Device::Gamepad);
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
// Without a module the cursor counts as visible, matching the field's default.
bool cursorVisible() { return !input() || input()->cursorVisible; }

InputModule::Device lastDevice() { return input() ? input()->lastDevice() : InputModule::Device::None; }

namespace internal {
void setKey(std::string_view name, bool down) {
  InputModule* m = input();
  if (!m) return;
  // Only keys the game and the input script know are written; others reach no behaviour.
  if (m->recording() && m->key(name) != down)
    if (auto known = canonicalKey(name); known && *known == name)
      m->record({.kind = DeviceInput::Kind::Key, .name = name, .down = down});
  m->setKey(name, down);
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
