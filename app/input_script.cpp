#include "app/input_script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace app {

using platform::Button;
using platform::Node;

namespace {
bool shows(const Node& n, const std::string& label) {
  if (auto* t = n.getComponent<platform::Text>(); t && t->isActiveAndEnabled() && t->text == label) return true;
  for (const auto& c : n.children())
    if (c->activeInHierarchy() && shows(*c, label)) return true;
  return false;
}

Button* findByLabel(const Node& n, const std::string& label) {
  if (!n.activeInHierarchy()) return nullptr;
  if (auto* b = n.getComponent<Button>(); b && b->interactable && b->isActiveAndEnabled() && shows(n, label)) return b;
  for (const auto& c : n.children())
    if (Button* b = findByLabel(*c, label)) return b;
  return nullptr;
}
}  // namespace

Button* findButton(const std::string& selector) {
  if (selector.rfind("text=", 0) == 0) {
    const std::string label = selector.substr(5);
    for (platform::Scene* s : platform::SceneManager::loadedScenes())
      for (const auto& root : s->roots())
        if (Button* b = findByLabel(*root, label)) return b;
    return nullptr;
  }
  Node* n = platform::SceneManager::findNode(selector);
  return n ? n->getComponent<Button>() : nullptr;
}

std::optional<InputScript> InputScript::parse(const std::string& text, const std::string& fileName, std::string* error) {
  InputScript script;
  script.fileName_ = fileName;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) -> std::optional<InputScript> {
    if (error) *error = fileName + ":" + std::to_string(number) + ": " + why + " (line: \"" + line + "\")";
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string timeText, verb;
    if (!(words >> timeText) || timeText[0] == '#') continue;
    InputAction a;
    a.line = number;
    const char* end = timeText.data() + timeText.size();
    auto [ptr, ec] = std::from_chars(timeText.data(), end, a.time);
    if (ec != std::errc() || ptr != end || a.time < 0) return fail("the line must start with a time in seconds");
    if (!(words >> verb)) return fail("missing action: click, key or axis");
    if (verb == "click") {
      a.kind = InputAction::Kind::Click;
      std::getline(words >> std::ws, a.target);
      if (a.target.empty()) return fail("click needs a node path or text=LABEL");
    } else if (verb == "key") {
      a.kind = InputAction::Kind::Key;
      if (!(words >> a.target >> a.keyMode)) return fail("key needs a name and down, up or press");
      if (a.keyMode != "down" && a.keyMode != "up" && a.keyMode != "press")
        return fail("key mode must be down, up or press");
    } else if (verb == "axis") {
      a.kind = InputAction::Kind::Axis;
      std::string v;
      if (!(words >> a.target >> v)) return fail("axis needs a name and a value from -1 to 1");
      const char* vend = v.data() + v.size();
      auto [p2, e2] = std::from_chars(v.data(), vend, a.value);
      if (e2 != std::errc() || p2 != vend) return fail("axis value must be a number from -1 to 1");
    } else {
      return fail("unknown action \"" + verb + "\"; use click, key or axis");
    }
    script.actions_.push_back(std::move(a));
  }
  std::stable_sort(script.actions_.begin(), script.actions_.end(),
                   [](const InputAction& x, const InputAction& y) { return x.time < y.time; });
  return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string* error) {
  auto text = platform::assets::readFile(path);
  if (!text) {
    if (error) *error = path + ": input script not found or unreadable";
    return std::nullopt;
  }
  return parse(*text, path, error);
}

bool InputScript::runDue(double now, std::string* error) {
  for (const auto& key : releaseNextFrame_) platform::Input::internal::setKey(key, false);
  releaseNextFrame_.clear();
  while (next_ < actions_.size() && actions_[next_].time <= now + 1e-9) {
    const InputAction& a = actions_[next_++];
    switch (a.kind) {
      case InputAction::Kind::Click: {
        Button* b = findButton(a.target);
        if (!b || !b->interactable || !b->isActiveAndEnabled()) {
          if (error)
            *error = fileName_ + ":" + std::to_string(a.line) + ": no active, interactable button matches \"" + a.target +
                     "\" at " + std::to_string(a.time) + " s";
          return false;
        }
        auto* ui = platform::Engine::currentModule<platform::UiModule>();
        if (!ui) {
          if (error) *error = fileName_ + ":" + std::to_string(a.line) + ": no UI module runs to take the click";
          return false;
        }
        taps_.push_back({ui->tap(platform::Ref<Node>(b->node())), next_ - 1, b->node()->path()});
        return true;  // what follows a click waits until it has landed
      }
      case InputAction::Kind::Key:
        platform::Input::internal::setKey(a.target, a.keyMode != "up");
        if (a.keyMode == "press") releaseNextFrame_.push_back(a.target);
        break;
      case InputAction::Kind::Axis:
        platform::Input::internal::setAxis(a.target, a.value);
        break;
    }
  }
  return true;
}

bool InputScript::afterFrame(std::string* error) {
  auto* ui = platform::Engine::currentModule<platform::UiModule>();
  if (!ui) return true;
  for (size_t i = 0; i < taps_.size();) {
    platform::TapOutcome outcome;
    if (!ui->takeTapOutcome(taps_[i].id, outcome)) {
      ++i;
      continue;
    }
    const PendingTap tap = std::move(taps_[i]);
    taps_.erase(taps_.begin() + static_cast<std::ptrdiff_t>(i));
    if (outcome.result == platform::TapOutcome::Result::Clicked) continue;
    const InputAction& a = actions_[tap.action];
    if (error)
      *error = fileName_ + ":" + std::to_string(a.line) + ": click \"" + a.target + "\" at " + std::to_string(a.time) +
               " s did not reach the button " + tap.buttonPath + ": " + outcome.describe();
    return false;
  }
  return true;
}

}  // namespace app
