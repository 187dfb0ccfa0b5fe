/*
 * Reads a text script of timed actions and plays it into the running game. The whole script is
 * checked and sorted by time before anything runs, so the playing code relies on names and values
 * being valid. On each call runDue first lets go of what the last call pressed, then carries out
 * the actions that have come due, stopping after a click. A click only queues a tap with the UI;
 * afterFrame collects the outcome later and reports a tap that did not reach its button. The
 * position in the sorted list, the pending taps and the pending releases are kept between calls.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/core/scene.h"
#include "platform/core/text.h"
#include "platform/input/input.h"
#include "platform/input/input_names.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace app {

using platform::Button;
using platform::Node;

namespace {
// Looks for an enabled Text on n or below it whose text equals the label exactly. Inactive
// children are skipped with all they contain; n itself is not checked for being active, which the
// caller has done.
bool shows(const Node& n, const std::string& label) {
  if (auto* t = n.getComponent<platform::Text>(); t && t->isActiveAndEnabled() && t->text == label) return true;
  for (const auto& c : n.children())
    if (c->activeInHierarchy() && shows(*c, label)) return true;
  return false;
}

// Searches depth first, parent before children, so an outer button that shows the label wins over
// one nested in it. A button that can't be pressed is passed over, and the search goes on to
// another with the same label.
Button* findByLabel(const Node& n, const std::string& label) {
  if (!n.activeInHierarchy()) return nullptr;
  if (auto* b = n.getComponent<Button>(); b && b->interactable && b->isActiveAndEnabled() && shows(n, label)) return b;
  for (const auto& c : n.children())
    if (Button* b = findByLabel(*c, label)) return b;
  return nullptr;
}
}  // namespace

// "text=LABEL" takes the first match in the order of scenes and roots; other selectors are looked
// up as a node path. A button found by path may be inactive or not interactable, so the caller has
// to check that.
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

namespace {
constexpr size_t kQuoteLimit = 80;

// Script text quoted in a message: control characters shown as escapes, at most kQuoteLimit
// bytes, so a stray carriage return or a megabyte line can't garble or flood the log.
std::string quote(std::string_view text) {
  std::string out;
  // The limit counts bytes of the source, so escapes can make the result longer. The unsigned type
  // keeps bytes from 0x80 up, as in UTF-8 text, from counting as control characters.
  for (unsigned char c : text.substr(0, kQuoteLimit)) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, c == '\r' ? "\\r" : c == '\t' ? "\\t" : "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kQuoteLimit) out += "... (" + std::to_string(text.size()) + " bytes)";
  return "\"" + out + "\"";
}

// The number must fill the whole text. NaN and infinity, which from_chars accepts, are refused: a
// NaN would slip through range checks written with < and >, and as a time it would break the sort.
template <class T>
bool parseNumber(std::string_view text, T& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}
}  // namespace

// Stops at the first bad line. Names are replaced by the platform's own spelling, and the lookups
// in runDue are used without a check because of it.
std::optional<InputScript> InputScript::parse(const std::string& text, const std::string& fileName, std::string* error) {
  InputScript script;
  script.fileName_ = fileName;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Reads number and line by reference, so a message describes the line being parsed at the time
  // of the call.
  auto fail = [&](const std::string& why) -> std::optional<InputScript> {
    if (error) *error = fileName + ":" + std::to_string(number) + ": " + why + " (line: " + quote(line) + ")";
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the numbers in messages match the
    // file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a script saved with CRLF line ends
    if (line.size() > InputScript::kMaxLineBytes)
      return fail("the line is longer than " + std::to_string(InputScript::kMaxLineBytes) + " bytes");
    std::istringstream words(line);
    std::string timeText, verb, extra;
    if (!(words >> timeText) || timeText[0] == '#') continue;
    InputAction a;
    a.line = number;
    if (!parseNumber(timeText, a.time) || a.time < 0)
      return fail("the line must start with a time in seconds (a number from 0 up)");
    if (!(words >> verb)) return fail("missing action: click, key, axis, pointer, pad, mouse or focus");
    if (verb == "click") {
      a.kind = InputAction::Kind::Click;
      // Takes the rest of the line, since paths and labels may contain spaces: "2.5 click
      // text=Play Again" gives the target "text=Play Again". Trailing spaces are cut because
      // labels are compared exactly.
      std::getline(words >> std::ws, a.target);
      while (!a.target.empty() && std::isspace(static_cast<unsigned char>(a.target.back()))) a.target.pop_back();
      if (a.target.empty()) return fail("click needs a node path or text=LABEL");
    } else if (verb == "key") {
      a.kind = InputAction::Kind::Key;
      std::string name;
      if (!(words >> name >> a.keyMode)) return fail("key needs a name and down, up or press");
      auto known = platform::Input::canonicalKey(name);
      if (!known) return fail("unknown key " + quote(name) + "; keys are " + platform::Input::keyNamesText());
      a.target = *known;
      if (a.keyMode != "down" && a.keyMode != "up" && a.keyMode != "press")
        return fail("key mode must be down, up or press");
    } else if (verb == "axis") {
      a.kind = InputAction::Kind::Axis;
      // Axis names are one to three words ("Vertical", "Mouse X", "Joystick Look X"): the
      // longest known name the words start with, then the value.
      std::vector<std::string> rest;
      for (std::string w; words >> w;) rest.push_back(std::move(w));
      std::optional<std::string> known;
      size_t used = 0;
      // For "Mouse X 0.5" three words name no axis, two do, so used becomes 2 and the value is
      // rest[2]. With no words n starts at 0 and the loop is skipped.
      for (size_t n = std::min<size_t>(3, rest.size()); n >= 1 && !known; --n) {
        std::string name = rest[0];
        for (size_t i = 1; i < n; ++i) name += " " + rest[i];
        if ((known = platform::Input::canonicalAxis(name))) used = n;
      }
      // A known name that uses up all the words has no value after it; catching that here keeps
      // rest[used] within the vector.
      if (rest.empty() || (known && used == rest.size())) return fail("axis needs a name and a value from -1 to 1");
      if (!known) return fail("unknown axis " + quote(rest[0]) + "; axes are " + platform::Input::axisNamesText());
      a.target = *known;
      const std::string& v = rest[used];
      // The loop above has emptied the stream, so a surplus word is handed on for the check at the
      // end of the line.
      if (rest.size() > used + 1) extra = rest[used + 1];
      if (!parseNumber(v, a.value) || a.value < -1 || a.value > 1)
        return fail("axis value must be a number from -1 to 1");
    } else if (verb == "pointer") {
      a.kind = InputAction::Kind::Pointer;
      std::string x, y;
      if (!(words >> a.target >> x >> y) || (a.target != "down" && a.target != "move" && a.target != "up"))
        return fail("pointer needs down, move or up and a canvas point X Y");
      if (!parseNumber(x, a.x) || !parseNumber(y, a.y)) return fail("pointer point must be two numbers X Y");
    } else if (verb == "pad") {
      std::string name;
      if (!(words >> name)) return fail("pad needs a button and down, up or press, or axis, a name and a value");
      if (name == "axis") {
        a.kind = InputAction::Kind::PadAxis;
        std::string v;
        if (!(words >> name >> v)) return fail("pad axis needs a name and a value");
        const platform::Input::PadAxisName* axis = platform::Input::padAxisNamed(name);
        if (!axis) return fail("unknown pad axis " + quote(name) + "; pad axes are " + platform::Input::padAxisNamesText());
        a.target = axis->name;
        // The range comes from the axis itself: a trigger that starts at 0 refuses -0.5, while a
        // stick accepts it.
        if (!parseNumber(v, a.value) || a.value < axis->min || a.value > axis->max)
          return fail("pad axis " + a.target + " takes a value from " + (axis->min < 0 ? "-1" : "0") + " to 1");
      } else {
        a.kind = InputAction::Kind::PadButton;
        auto button = platform::Input::padButtonNamed(name);
        if (!button)
          return fail("unknown pad button " + quote(name) + "; pad buttons are " + platform::Input::padButtonNamesText() +
                      " (or pad axis NAME VALUE)");
        a.target = platform::Input::padButtonName(*button);
        if (!(words >> a.keyMode) || (a.keyMode != "down" && a.keyMode != "up" && a.keyMode != "press"))
          return fail("pad button mode must be down, up or press");
      }
    } else if (verb == "mouse") {
      a.kind = InputAction::Kind::Mouse;
      std::string x, y;
      if (!(words >> x >> y) || !parseNumber(x, a.x) || !parseNumber(y, a.y))
        return fail("mouse needs the pixels moved, DX DY");
    } else if (verb == "focus") {
      a.kind = InputAction::Kind::FocusLost;
      std::string what;
      if (!(words >> what) || what != "lost") return fail("focus takes one word: lost");
    } else {
      return fail("unknown action " + quote(verb) + "; use click, key, axis, pointer, pad, mouse or focus");
    }
    // One check for every action: extra is already set for an axis, otherwise a word still in the
    // stream is read here.
    if (!extra.empty() || words >> extra) return fail("unexpected " + quote(extra) + " after the " + verb + " action");
    script.actions_.push_back(std::move(a));
  }
  // Stable, so actions with the same time keep their order in the file; a "down" and an "up" at
  // one time must not change places. The positions in this sorted list are what next_ and the
  // pending taps hold, so it must not be reordered later.
  std::stable_sort(script.actions_.begin(), script.actions_.end(),
                   [](const InputAction& x, const InputAction& y) { return x.time < y.time; });
  return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string* error) {
  auto failWith = [&](const std::string& why) -> std::optional<InputScript> {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  std::error_code ec;
  // Tested first because on POSIX systems a folder can be opened for reading and fails only when
  // read, with a less clear message. The error code form does not throw; if the test itself fails,
  // fopen gives the reason.
  if (std::filesystem::is_directory(path, ec)) return failWith("is a folder, not an input script");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return failWith(std::string("input script cannot be read: ") + std::strerror(errno));
  // Bounded whatever the file is: a pipe is read to its end, but /dev/zero never ends.
  std::string text;
  char buf[65536];
  // Stops once the text is over the limit, at most one buffer past it. A file of exactly kMaxBytes
  // gets one more read, which finds the end, and is accepted.
  for (size_t n; text.size() <= kMaxBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  // Both are saved before fclose, which ends the use of f and may change errno.
  const bool readError = std::ferror(f);
  const int err = errno;
  std::fclose(f);
  if (readError) return failWith(std::string("input script cannot be read: ") + std::strerror(err));
  // Shifting right by 20 bits turns bytes into MiB.
  if (text.size() > kMaxBytes)
    return failWith("input script is larger than " + std::to_string(kMaxBytes >> 20) + " MiB; is it the right file?");
  return parse(text, path, error);
}

// Returns false only when a click has no button to press or no UI to take it. The failed action is
// already counted as done, so another call would go on with the next one.
bool InputScript::runDue(double now, std::string* error) {
  auto* input = platform::Engine::currentModule<platform::InputModule>();
  // Gives a copy of the script pad's state, or a default one if there is none yet. setPad takes a
  // whole state, so a change has to start from this copy to keep the other buttons and axes as
  // they are.
  auto scriptPad = [&] {
    const platform::Input::PadState* pad = input ? input->pad(platform::InputModule::kScriptPad) : nullptr;
    return pad ? *pad : platform::Input::PadState{};
  };
  auto setPadButton = [&](const std::string& name, bool down) {
    if (!input) return;
    platform::Input::PadState pad = scriptPad();
    pad[*platform::Input::padButtonNamed(name)] = down;
    input->setPad(platform::InputModule::kScriptPad, pad);
  };
  // Releases come before new actions. A "press" is therefore down from one call to the next, and a
  // key that is pressed again in this call ends up down rather than released.
  for (const auto& key : releaseNextFrame_) platform::Input::internal::setKey(key, false);
  releaseNextFrame_.clear();
  for (const auto& button : releasePadNextFrame_) setPadButton(button, false);
  releasePadNextFrame_.clear();
  // The margin takes in rounding: an action at 2.0 still runs when now is 1.9999999.
  while (next_ < actions_.size() && actions_[next_].time <= now + 1e-6) {
    const InputAction& a = actions_[next_++];
    switch (a.kind) {
      case InputAction::Kind::Click: {
        Button* b = findButton(a.target);
        // A button found by path has not been checked yet, and one found by label passes again.
        if (!b || !b->interactable || !b->isActiveAndEnabled()) {
          if (error)
            *error = fileName_ + ":" + std::to_string(a.line) + ": no active, interactable button matches " +
                     quote(a.target) + " at " + std::to_string(a.time) + " s";
          return false;
        }
        auto* ui = platform::Engine::currentModule<platform::UiModule>();
        if (!ui) {
          if (error) *error = fileName_ + ":" + std::to_string(a.line) + ": no UI module runs to take the click";
          return false;
        }
        // next_ has already moved on, so next_ - 1 is this click. The path is stored now so that a
        // later message does not need the node to exist still.
        taps_.push_back({ui->tap(platform::Ref<Node>(b->node())), next_ - 1, b->node()->path()});
        return true;  // what follows a click waits until it has landed
      }
      case InputAction::Kind::Key:
        // Both "down" and "press" set the key; only "press" queues a release for the next call.
        platform::Input::internal::setKey(a.target, a.keyMode != "up");
        if (a.keyMode == "press") releaseNextFrame_.push_back(a.target);
        break;
      case InputAction::Kind::Axis:
        platform::Input::internal::setAxis(a.target, a.value);
        break;
      case InputAction::Kind::Pointer:
        if (auto* ui = platform::Engine::currentModule<platform::UiModule>()) {
          // Script points are in canvas coordinates and are converted before the UI gets them.
          // With no UI module the action is passed over, unlike a click, which fails.
          const glm::vec2 point = ui->fromCanvas({a.x, a.y});
          if (a.target == "down") ui->pointerDown(point);
          else if (a.target == "up") ui->pointerUp(point);
          else ui->pointerMove(point);
        }
        break;
      case InputAction::Kind::PadButton:
        setPadButton(a.target, a.keyMode != "up");
        if (a.keyMode == "press") releasePadNextFrame_.push_back(a.target);
        break;
      case InputAction::Kind::PadAxis:
        if (input) {
          platform::Input::PadState pad = scriptPad();
          // The lookup gives a pointer to a member of PadState, which selects the stick or trigger
          // to set in the copy.
          pad.*platform::Input::padAxisNamed(a.target)->field = a.value;
          input->setPad(platform::InputModule::kScriptPad, pad);
        }
        break;
      case InputAction::Kind::Mouse:
        if (input) input->addMouseMotion({a.x, a.y});
        break;
      case InputAction::Kind::FocusLost:
        if (input) input->focusLost();
        break;
    }
  }
  return true;
}

// Collects the taps that have an outcome; the others stay for a later call. Returns false at the
// first tap that did not end in a click, with the script line and the UI's reason in the message.
bool InputScript::afterFrame(std::string* error) {
  auto* ui = platform::Engine::currentModule<platform::UiModule>();
  if (!ui) return true;
  // i moves on only past a tap still waiting: erasing one shifts the next into its place.
  for (size_t i = 0; i < taps_.size();) {
    platform::TapOutcome outcome;
    if (!ui->takeTapOutcome(taps_[i].id, outcome)) {
      ++i;
      continue;
    }
    // Moved out before the erase, because the message below still needs its action and path.
    const PendingTap tap = std::move(taps_[i]);
    taps_.erase(taps_.begin() + static_cast<std::ptrdiff_t>(i));
    if (outcome.result == platform::TapOutcome::Result::Clicked) continue;
    const InputAction& a = actions_[tap.action];
    if (error)
      *error = fileName_ + ":" + std::to_string(a.line) + ": click " + quote(a.target) + " at " + std::to_string(a.time) +
               " s did not reach the button " + tap.buttonPath + ": " + outcome.describe();
    return false;
  }
  return true;
}

}  // namespace app
