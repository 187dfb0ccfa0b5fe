/*
 * Turns the tree of RectTransforms into screen rectangles and a flat draw list, then resolves
 * pointer events against that list. Each frame lays out again if something changed, lands the
 * queued events in order, and then lets the focus navigator run. Hit tests, button lookups and
 * taps all read the last layout, and a pass number tells its rectangles from older ones. Taps
 * leave their outcomes in a list, to be collected by id.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/on_screen_controls.h"

namespace platform {

namespace {
// The rectangle of `rt` inside the parent rectangle `p` (the formula in canvas.h).
Rect place(const RectTransform& rt, const Rect& p, float scale) {
  // With a 1920 x 1080 parent at the origin, scale 1, anchors and pivot at 0.5, position (100, 0)
  // and sizeDelta (200, 100), the anchor box is the point (960, 540), the pivot point is (1060,
  // 540) and the result runs from (960, 490) to (1160, 590).
  const glm::vec2 ps = p.size();
  const glm::vec2 aMin = p.min + rt.anchorMin * ps;
  const glm::vec2 aMax = p.min + rt.anchorMax * ps;
  const glm::vec2 size = (aMax - aMin) + rt.sizeDelta * scale;
  const glm::vec2 pivotPoint = aMin + rt.pivot * (aMax - aMin) + rt.anchoredPosition * scale;
  const glm::vec2 min = pivotPoint - rt.pivot * size;
  return {min, min + size};
}

// Type names compared as text: the same literal need not have one address in every object
// file (it does in optimised builds, hence the pointer test first).
bool sameType(const char* a, const char* b) { return a == b || (a[0] == b[0] && std::strcmp(a, b) == 0); }

std::string pointText(glm::vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}
}  // namespace

RectTransform* addRectTransform(Node* node, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 position,
                                glm::vec2 size, glm::vec2 pivot) {
  auto* r = node->addComponent<RectTransform>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = position;
  r->sizeDelta = size;
  r->pivot = pivot;
  return r;
}

RectTransform::RectTransform() {
  // Only tracked rectangles can open a canvas or have their field writes noticed by layoutChanged.
  if (auto* ui = Engine::currentModule<UiModule>()) ui->track(this);
}

std::string TapOutcome::describe() const {
  using R = Result;
  switch (result) {
    case R::Clicked: return "clicked at " + pointText(point);
    case R::Covered: return "covered at " + pointText(point) + " by " + topPath;
    case R::NothingThere:
      return "nothing at " + pointText(point) + " takes the press (the button draws no Image or Text there)";
    case R::NotInteractable: return "not interactable when the click landed";
    case R::NotOnCanvas: return "not laid out on a canvas when the click landed (inactive, or not under a root with a RectTransform)";
    case R::Gone: return "gone before the click landed";
  }
  return {};
}

UiModule::UiModule() = default;
UiModule::~UiModule() = default;

void UiModule::attach(Engine& engine) {
  registerType<RectTransform>();
  registerType<Text>();
  registerType<Image>();
  registerType<Button>();
  registerType<Canvas>();
  registerType<OnScreenStick>();
  registerType<OnScreenPedal>();
  // The input module has to be attached before this one to be found here. With a null pointer the
  // focus navigator still gathers buttons but reads no keys.
  input_ = engine.module<InputModule>();
  engine.addLoadCheck([](const Component& c) {
    const auto* button = dynamic_cast<const Button*>(&c);
    if (!button) return std::string();
    std::string why = button->checkBindings();
    return why.empty() ? why : "onClick: " + why;
  });
  tracked_.reserve(256);
  draw_.reserve(256);
  canvases_.reserve(16);
  events_.reserve(16);
  landing_.reserve(16);
}

void UiModule::detach(Engine&) {
  input_ = nullptr;
  tracked_.clear();
  canvases_.clear();
  draw_.clear();
  events_.clear();
  outcomes_.clear();
}

void UiModule::setScreen(glm::vec2 pixels, float match) {
  // At least one pixel per axis: toCanvas divides by the screen size, and a zero would also bring
  // the scale to zero.
  screen_ = glm::max(pixels, glm::vec2(1, 1));
  match = std::clamp(match, 0.0f, 1.0f);
  // At 2400 x 1080 and match 0.5 this is sqrt(1.25) * 1, about 1.118; match 0 would give 1.25 and
  // match 1 would give 1.
  scale_ = std::pow(screen_.x / 1920.0f, 1.0f - match) * std::pow(screen_.y / 1080.0f, match);
  stale_ = true;
}

void UiModule::noteChange(const Component& c) {
  const char* type = c.typeName();
  // A Button is not listed because no layout result depends on it: buttonAt and press look buttons
  // up afresh on every call.
  if (sameType(type, RectTransform::kTypeName) || sameType(type, Image::kTypeName) || sameType(type, Text::kTypeName) ||
      sameType(type, Canvas::kTypeName))
    stale_ = true;
}

// Whether the last layout no longer matches the tree. The hierarchy is asked first: while its
// version is the layout's, every node the layout kept a pointer to is still there.
bool UiModule::layoutChanged() const {
  if (stale_) return true;
  const Engine* engine = Engine::current();
  if (!engine || engine->hierarchyVersion() != laidOutHierarchy_) return true;
  for (const Ref<RectTransform>& ref : tracked_) {
    // One left out of the last layout (inactive, outside a canvas) counts when it joins.
    const RectTransform* rt = ref.get();
    // A dead Ref means a tracked rectangle was destroyed, which also calls for a new layout; that
    // layout drops the entry.
    if (!rt || (rt->laidOutPass_ == pass_ && rt->values() != rt->placedWith_)) return true;
  }
  for (const DrawItem& item : draw_) {
    const Image* image = item.image.get();
    const Text* text = item.text.get();
    // The flag in the draw item is a copy that hit() relies on, so it has to be compared with the
    // live fields. A component that is gone counts as not catching.
    if (item.catchesPointer != ((image && image->raycastTarget) || (text && text->raycastTarget))) return true;
  }
  for (const CanvasRoot& c : canvases_) {
    const Canvas* canvas = c.node->getComponent<Canvas>();
    if ((canvas ? canvas->sortingOrder : 0) != c.order) return true;
  }
  return false;
}

void UiModule::frame(double unscaledDelta) {
  // Only the count is reset, so the entries and their text buffers stay for reuse.
  guiUsed_ = 0;
  if (layoutChanged()) layout();
  runPointerPhase();
  // Runs after the pointer phase so that a button clicked this frame has already been reported to
  // the navigator.
  focus_.frame(*this, input_, unscaledDelta);
}

namespace {
constexpr glm::vec2 kReferenceCanvas{1920, 1080};
}  // namespace

// Each axis has its own factor, unlike scale(): on a 1280 x 720 screen (640, 360) becomes (960,
// 540).
glm::vec2 UiModule::toCanvas(glm::vec2 p) const { return p / screen_ * kReferenceCanvas; }
glm::vec2 UiModule::fromCanvas(glm::vec2 p) const { return p / kReferenceCanvas * screen_; }

void UiModule::notePointer(std::string_view phase, glm::vec2 point) const {
  if (InputModule* input = Engine::currentModule<InputModule>(); input && input->recording())
    input->record({.kind = DeviceInput::Kind::Pointer, .name = phase, .point = toCanvas(point)});
}

void UiModule::pointerDown(glm::vec2 point) {
  notePointer("down", point);
  events_.push_back({Event::Down, point, {}, 0});
}

void UiModule::pointerUp(glm::vec2 point) {
  notePointer("up", point);
  events_.push_back({Event::Up, point, {}, 0});
}

void UiModule::pointerMove(glm::vec2 point) {
  notePointer("move", point);
  // Only a Move at the very end of the queue is overwritten, so order against presses holds: down,
  // move A, move B, up becomes down, move B, up.
  if (!events_.empty() && events_.back().kind == Event::Move) events_.back().point = point;
  else events_.push_back({Event::Move, point, {}, 0});
}

void UiModule::guiLabel(const Rect& rect, std::string_view text, int32_t fontSize, Color color, int32_t alignment) {
  if (guiUsed_ == gui_.size()) gui_.emplace_back();
  // The slot may hold a label from an earlier frame, so every field must be written below.
  GuiLabel& label = gui_[guiUsed_++];
  label.rect = rect;
  label.text.assign(text);
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = alignment;
}

void UiModule::layout() {
  // A new number outdates every earlier rectangle at once, so nodes left out of this layout need
  // no reset: rectOf refuses them because their pass differs.
  if (++pass_ == 0) pass_ = 1;  // 0 means "never laid out"
  ++layoutsRun_;
  stale_ = false;
  if (const Engine* engine = Engine::current()) laidOutHierarchy_ = engine->hierarchyVersion();
  draw_.clear();
  canvases_.clear();
  Node* overlayNode = overlay_.get();
  const Scene* persistent = nullptr;
  size_t keep = 0;
  for (size_t i = 0; i < tracked_.size(); ++i) {
    RectTransform* rt = tracked_[i].get();
    if (!rt) continue;  // destroyed: forget it
    // Live entries slide down over dead ones in the same pass: A, dead, C becomes A, C with keep
    // at 2, and the resize below cuts the rest.
    tracked_[keep++] = tracked_[i];
    Node* n = rt->node();
    // Only active roots open a canvas. The overlay is held back here and laid out last, whatever
    // sortingOrder it carries.
    if (!n || n->parent() || !n->activeInHierarchy() || n == overlayNode) continue;
    if (!persistent) persistent = SceneManager::persistentScene();
    const Canvas* canvas = n->getComponent<Canvas>();
    canvases_.push_back({canvas ? canvas->sortingOrder : 0, n->scene() == persistent ? 0 : 1, n->siblingIndex(), n});
  }
  tracked_.resize(keep);
  // std::sort does not keep the order of equal elements, so scene and sibling index are compared
  // too, to settle ties.
  std::sort(canvases_.begin(), canvases_.end(), [](const CanvasRoot& a, const CanvasRoot& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.scene != b.scene) return a.scene < b.scene;
    return a.sibling < b.sibling;
  });
  const Rect whole{{0, 0}, screen_};
  for (const CanvasRoot& c : canvases_) layoutNode(*c.node, whole, true);
  if (overlayNode && overlayNode->activeInHierarchy()) layoutNode(*overlayNode, whole, true);
}

// Recurses depth first and adds a node's own item before visiting its children, which is what puts
// children on top of their parent in the draw list.
void UiModule::layoutNode(Node& n, const Rect& parent, bool canvasRoot) {
  RectTransform* rt = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
  // One pass over the components by type name: cheaper than a dynamic_cast per kind.
  for (const auto& c : n.components()) {
    const char* type = c->typeName();
    if (sameType(type, RectTransform::kTypeName))
      rt = static_cast<RectTransform*>(c.get());
    else if (sameType(type, Image::kTypeName))
      image = static_cast<Image*>(c.get());
    else if (sameType(type, Text::kTypeName))
      text = static_cast<Text*>(c.get());
  }
  Rect r = parent;
  if (rt) {
    if (!canvasRoot) r = place(*rt, parent, scale_);
    rt->rect_ = r;
    // Remembers the values used, so layoutChanged can spot a field written directly later on.
    rt->placedWith_ = rt->values();
    rt->laidOutPass_ = pass_;
  }
  // Dropped here, a disabled Image or Text is neither drawn nor able to catch the pointer.
  // Enabling it again marks the layout stale through noteChange.
  if (image && !image->isActiveAndEnabled()) image = nullptr;
  if (text && !text->isActiveAndEnabled()) text = nullptr;
  if (image || text)
    draw_.push_back({Ref<Node>(&n), r, Ref<Image>(image), Ref<Text>(text),
                     (image && image->raycastTarget) || (text && text->raycastTarget)});
  for (const auto& child : n.children())
    if (child->activeInHierarchy()) layoutNode(*child, r, false);
}

bool UiModule::rectOf(const Node& node, Rect& out) const {
  if (!node.activeInHierarchy()) return false;
  for (const Node* n = &node; n; n = n->parent())
    if (const auto* rt = n->getComponent<RectTransform>()) {
      // Stops at the nearest RectTransform even when it is out of date; an ancestor further up
      // would give a rectangle that is not this node's.
      if (rt->laidOutPass_ != pass_) return false;
      out = rt->rect_;
      return true;
    }
  return false;
}

// The result points into the draw list, so it must not be kept past the next layout.
const DrawItem* UiModule::hit(glm::vec2 point) const {
  for (auto it = draw_.rbegin(); it != draw_.rend(); ++it) {
    if (!it->catchesPointer || !it->rect.contains(point)) continue;
    // A click earlier in this phase may have hidden it.
    const Node* n = it->node.get();
    if (n && n->activeInHierarchy()) return &*it;
  }
  return nullptr;
}

// A disabled Button is passed over in favour of one further up, but a non-interactable one ends
// the search and is returned, so callers must check that themselves.
Button* UiModule::buttonAt(glm::vec2 point, const DrawItem** top) const {
  const DrawItem* item = hit(point);
  if (top) *top = item;
  if (!item) return nullptr;
  for (Node* n = item->node.get(); n; n = n->parent())
    if (auto* b = n->getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
  return nullptr;
}

void UiModule::press(glm::vec2 point) {
  // The nearest of a button and an on-screen control, from the hit item up, takes the press.
  if (const DrawItem* item = hit(point))
    for (Node* n = item->node.get(); n; n = n->parent()) {
      // Checked before the receivers of the same node, so a Button wins over a control beside it.
      if (auto* b = n->getComponent<Button>(); b && b->isActiveAndEnabled()) break;
      for (const auto& c : n->components())
        if (auto* r = dynamic_cast<PointerReceiver*>(c.get()); r && r->isActiveAndEnabled()) {
          Rect rect;
          if (!rectOf(*n, rect)) rect = item->rect;
          // With a control grabbed there must be no pressed button left, or a release could click
          // it.
          pressed_.reset();
          grabbed_ = r;
          r->pointerDown(point, rect);
          return;
        }
    }
  Button* b = buttonAt(point, nullptr);
  pressed_ = (b && b->interactable) ? b : nullptr;
}

bool UiModule::release(glm::vec2 point) {
  // The grabbed control gets the release wherever the pointer is, even outside its rectangle, and
  // no button is clicked.
  if (PointerReceiver* r = grabbed_.get()) {
    grabbed_.reset();
    r->pointerUp();
    return false;
  }
  grabbed_.reset();
  Button* pressed = pressed_.get();
  pressed_.reset();
  // A release that lands elsewhere, or after something has come to cover the button, clicks
  // nothing.
  if (!pressed || buttonAt(point, nullptr) != pressed) return false;
  // Told before the click, whose handler may hide or remove the button.
  focus_.clicked(pressed);
  return pressed->click();
}

uint64_t UiModule::tap(const Ref<Node>& node) {
  const uint64_t id = nextTap_++;
  events_.push_back({Event::Tap, {0, 0}, node, id});
  return id;
}

bool UiModule::takeTapOutcome(uint64_t id, TapOutcome& out) {
  // An outcome is handed out once: it is moved out and erased, so asking again with the same id
  // returns false.
  for (auto it = outcomes_.begin(); it != outcomes_.end(); ++it)
    if (it->first == id) {
      out = std::move(it->second);
      outcomes_.erase(it);
      return true;
    }
  return false;
}

void UiModule::runPointerPhase() {
  if (events_.empty()) return;
  landing_.swap(events_);  // what a click handler feeds now lands next frame
  for (const Event& e : landing_) {
    switch (e.kind) {
      case Event::Down: press(e.point); break;
      case Event::Up: release(e.point); break;
      case Event::Move:
        // A control disabled while held gets no more moves, though release() still tells it when
        // the pointer goes up.
        if (PointerReceiver* r = grabbed_.get(); r && r->isActiveAndEnabled()) r->pointerDrag(e.point);
        break;
      case Event::Tap: runTap(e); break;
    }
  }
  // Emptied but not freed, so the next swap hands its buffer back to the event queue.
  landing_.clear();
}

void UiModule::runTap(const Event& e) {
  using R = TapOutcome::Result;
  TapOutcome o{R::Gone};
  Rect r;
  Node* n = e.target.get();
  // A node already marked for destruction counts as gone, even though its Ref still resolves.
  if (!n || n->destroyPending()) {
    o.result = R::Gone;
  } else if (!rectOf(*n, r)) {
    o.result = R::NotOnCanvas;
  } else {
    o.point = r.center();
    const DrawItem* top = nullptr;
    Button* b = buttonAt(o.point, &top);
    // Copied as text now, since the click below may take the node away before the outcome is read.
    if (top) o.topPath = top->node->path();
    // The button has to sit on the tapped node itself. A tap aimed at a label inside a button
    // finds none here and ends as Covered.
    Button* own = n->getComponent<Button>();
    if (!top)
      o.result = R::NothingThere;
    else if (!b || b != own)
      o.result = R::Covered;
    else if (!b->interactable)
      o.result = R::NotInteractable;
    else {
      // Uses the same press and release as a real pointer, so focus follows the click as well.
      press(o.point);
      o.result = release(o.point) ? R::Clicked : R::NotInteractable;
    }
  }
  outcomes_.emplace_back(e.id, std::move(o));
}

Node* UiModule::overlay() {
  // The Ref stops resolving if the overlay was destroyed, and the next call then makes a new one.
  if (Node* n = overlay_.get()) return n;
  if (!Engine::current()) return nullptr;
  Node* n = Node::create("Overlay");
  // As a canvas root it gets the whole screen whatever these values say, but rectOf needs the
  // component for children that have no RectTransform.
  addRectTransform(n, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  dontDestroyOnLoad(n);
  overlay_ = n;
  return n;
}

}  // namespace platform
