#include "platform/ui/focus.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/input/bindings.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace platform {

namespace {
constexpr float kAxisThreshold = 0.5f;
constexpr double kRepeatDelay = 0.4, kRepeatInterval = 0.15;
constexpr size_t kRemembered = 8;

bool contains(const std::vector<FocusNavigator::Candidate>& list, const Button* b) {
  return std::any_of(list.begin(), list.end(), [b](const FocusNavigator::Candidate& c) { return c.button.get() == b; });
}

bool contains(const std::vector<Ref<Button>>& list, const Button* b) {
  return std::any_of(list.begin(), list.end(), [b](const Ref<Button>& r) { return r.get() == b; });
}

Button* buttonOf(Node* node) {
  for (Node* n = node; n; n = n->parent())
    if (auto* b = n->getComponent<Button>()) return b;
  return nullptr;
}

// A rectangle's extent along the unit direction `d` (one of the four): {near edge, far edge}.
glm::vec2 span(const Rect& r, glm::vec2 d) {
  const float p = glm::dot(r.min, d), q = glm::dot(r.max, d);
  return {std::min(p, q), std::max(p, q)};
}

// The gap between two spans [a0, a1] and [b0, b1]; 0 when they overlap.
float gap(float a0, float a1, float b0, float b1) { return std::max({0.0f, b0 - a1, a0 - b1}); }

glm::ivec2 keyDirection(std::string_view key) {
  if (key == "up") return {0, 1};
  if (key == "down") return {0, -1};
  if (key == "left") return {-1, 0};
  if (key == "right") return {1, 0};
  return {0, 0};
}

// The pressed key of `action`, if any this frame.
const char* pressedKey(const InputModule& input, Input::Action action) {
  for (const char* k : Input::binding(action).keys)
    if (k && input.keyDown(k)) return k;
  return nullptr;
}
}  // namespace

FocusNavigator::FocusNavigator() {
  candidates_.reserve(64);
  previous_.reserve(64);
  remembered_.reserve(kRemembered + 1);
}

Button* FocusNavigator::focused() const { return engaged() ? focused_.get() : nullptr; }

bool FocusNavigator::isCandidate(const Button* b) const { return b && contains(candidates_, b); }

bool FocusNavigator::rectOf(const Button* b, Rect& out) const {
  for (const Candidate& c : candidates_)
    if (c.button.get() == b) {
      out = c.rect;
      return true;
    }
  return false;
}

void FocusNavigator::frame(UiModule& ui, InputModule* input, double unscaledDelta) {
  gather(ui);
  refocus();
  if (input) readKeys(*input, unscaledDelta);
}

void FocusNavigator::gather(const UiModule& ui) {
  previous_.swap(candidates_);
  candidates_.clear();
  for (const DrawItem& item : ui.drawList()) {
    Button* b = buttonOf(item.node.get());
    if (!b || !b->focusable || !b->interactable || !b->isActiveAndEnabled() || contains(candidates_, b)) continue;
    Rect r;
    if (!ui.rectOf(*b->node(), r) || ui.buttonAt(r.center()) != b) continue;
    candidates_.push_back({Ref<Button>(b), r});
  }
}

void FocusNavigator::refocus() {
  if (Button* c = clicked_.get(); c && isCandidate(c)) focused_ = c;
  clicked_.reset();
  Button* current = focused_.get();
  if (isCandidate(current)) return;
  // Covered: still shown and pressable, only something is drawn over it now.
  if (current && current->interactable && current->isActiveAndEnabled() && current->node()->activeInHierarchy() &&
      !contains(remembered_, current)) {
    remembered_.emplace_back(current);
    if (remembered_.size() > kRemembered) remembered_.erase(remembered_.begin());
  }
  focused_.reset();
  if (candidates_.empty()) return;
  for (size_t i = remembered_.size(); i-- > 0;)
    if (Button* r = remembered_[i].get(); isCandidate(r)) {
      focused_ = r;
      remembered_.resize(i);  // what was covered above it is gone with the panel
      return;
    }
  auto pick = [&](bool onlyNew, bool onlyFirst) -> Button* {
    for (const Candidate& c : candidates_)
      if ((!onlyNew || !contains(previous_, c.button.get())) && (!onlyFirst || c.button->focusFirst))
        return c.button.get();
    return nullptr;
  };
  Button* chosen = pick(true, true);
  if (!chosen) chosen = pick(true, false);
  if (!chosen) chosen = pick(false, true);
  if (!chosen) chosen = candidates_.front().button.get();
  focused_ = chosen;
}

bool FocusNavigator::focus(Button* button) {
  if (!isCandidate(button)) return false;
  focused_ = button;
  return true;
}

bool FocusNavigator::move(glm::vec2 d) {
  Rect from;
  if (!rectOf(focused(), from)) return false;
  Button* best = nullptr;
  float bestScore = 0;
  for (const Candidate& c : candidates_) {
    if (c.button.get() == focused_.get()) continue;
    // Ahead: both its edges lie further along the direction than the focused button's, so a
    // wide button below-left of a small one is not to its right.
    const glm::vec2 a = span(from, d), b = span(c.rect, d);
    if (!(b.x > a.x && b.y > a.y)) continue;
    const float ahead = glm::dot(c.rect.center() - from.center(), d);
    // Sideways gap between the spans across the direction of the move.
    const bool horizontal = std::abs(d.x) > std::abs(d.y);
    const float across = horizontal ? gap(from.min.y, from.max.y, c.rect.min.y, c.rect.max.y)
                                    : gap(from.min.x, from.max.x, c.rect.min.x, c.rect.max.x);
    const float score = ahead + 2.0f * across;
    if (!best || score < bestScore) {
      best = c.button.get();
      bestScore = score;
    }
  }
  if (!best) return false;
  focused_ = best;
  return true;
}

bool FocusNavigator::next(int step) {
  if (candidates_.empty()) return false;
  const auto n = static_cast<int>(candidates_.size());
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (candidates_[static_cast<size_t>(i)].button.get() == focused_.get()) at = i;
  focused_ = candidates_[static_cast<size_t>(((at + step) % n + n) % n)].button;
  return true;
}

bool FocusNavigator::press() {
  Button* b = focused();
  return b && b->click();
}

bool FocusNavigator::back() {
  // The topmost: the last drawn.
  for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
    if (Button* b = it->button.get(); b && b->back) return b->click();
  return false;
}

void FocusNavigator::readKeys(InputModule& input, double dt) {
  // The held direction is followed even while not engaged, so a key already held (driving)
  // when a panel opens does not move the focus.
  const float x = input.axis("Horizontal"), y = input.axis("Vertical");
  glm::ivec2 dir{0, 0};
  if (std::max(std::abs(x), std::abs(y)) >= kAxisThreshold) {
    if (std::abs(x) >= std::abs(y)) dir.x = x > 0 ? 1 : -1;
    else dir.y = y > 0 ? 1 : -1;
  }
  // A tap shorter than a frame never shows on the axis: the arrow keys' presses count too.
  glm::ivec2 tapped{0, 0};
  for (const char* k : Input::binding(Input::Action::MoveFocus).keys)
    if (k && input.keyDown(k)) tapped = keyDirection(k);
  bool step = false;
  if (tapped != glm::ivec2(0, 0) || dir != heldDirection_) {
    step = tapped != glm::ivec2(0, 0) || dir != glm::ivec2(0, 0);
    if (tapped != glm::ivec2(0, 0)) dir = tapped;
    heldDirection_ = dir;
    heldFor_ = 0;
    nextRepeat_ = kRepeatDelay;
  } else if (dir != glm::ivec2(0, 0)) {
    heldFor_ += dt;
    if (heldFor_ >= nextRepeat_) {
      nextRepeat_ += kRepeatInterval;
      step = true;
    }
  }
  if (!engaged()) return;
  if (step) move(glm::vec2(dir));
  for (const char* k : Input::binding(Input::Action::NextButton).keys)
    if (k && input.keyDown(k)) next(input.key("left shift") || input.key("right shift") ? -1 : 1);
  if (const char* k = pressedKey(input, Input::Action::Press); k && press()) input.consumeKeyDown(k);
  if (const char* k = pressedKey(input, Input::Action::Back); k && back()) input.consumeKeyDown(k);
}

}  // namespace platform
