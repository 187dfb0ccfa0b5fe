/*
 * Walks the scene trees each frame and flattens them into a list of placed, drawable items. Boxes
 * are passed down by recursion, so a parent is resolved before its children. Hit testing reads the
 * same list backwards and therefore answers for the last run() only.
 */
#include "platform/render/ui_layout.h"

#include <cmath>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace platform::render {

float canvasScale(glm::vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return 1.0f;
  // The geometric mean of the two axis ratios: 3840 x 1080 gives sqrt(2 * 1), about 1.41.
  return std::sqrt((screen.x / 1920.0f) * (screen.y / 1080.0f));
}

void UiLayout::run(glm::vec2 screen) {
  items_.clear();
  scale_ = canvasScale(screen);
  const Box full{{0, 0}, screen};
  Scene* persistent = SceneManager::persistentScene();
  Scene* active = SceneManager::activeScene();
  for (Scene* scene : {persistent, active}) {
    if (!scene || (scene == active && scene == persistent)) continue;
    for (const auto& root : scene->roots())
      if (root->activeSelf() && root->getComponent<RectTransform>()) place(*root, full, true);
  }
}

void UiLayout::place(Node& node, const Box& parent, bool canvasRoot) {
  if (!node.activeInHierarchy()) return;
  Box box = parent;
  // A canvas root keeps the full screen whatever its own RectTransform says.
  if (const auto* rt = node.getComponent<RectTransform>(); rt && !canvasRoot) {
    const glm::vec2 size = parent.size();
    const glm::vec2 amin = parent.min + rt->anchorMin * size, amax = parent.min + rt->anchorMax * size;
    const glm::vec2 s = (amax - amin) + rt->sizeDelta * scale_;
    const glm::vec2 pivotPoint = amin + rt->pivot * (amax - amin) + rt->anchoredPosition * scale_;
    // With a parent from 0 to 100, anchors 0 and 1, sizeDelta -20, pivot 0.5 and scale 1, s is 80
    // and the pivot point 50, so the box runs from 10 to 90.
    box.min = pivotPoint - rt->pivot * s;
    box.max = box.min + s;
  }
  auto* image = node.getComponent<Image>();
  auto* text = node.getComponent<Text>();
  if (image && !image->enabled()) image = nullptr;
  if (text && !text->enabled()) text = nullptr;
  // A node that draws nothing gets no item, but its children are still placed inside its box.
  if (image || text) items_.push_back({&node, box, image, text});
  for (size_t i = 0; i < node.childCount(); ++i) place(*node.child(i), box, false);
}

Button* UiLayout::buttonAt(glm::vec2 p) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Node* node = it->node.get();
    if (!node || !it->box.contains(p)) continue;
    for (Node* n = node; n; n = n->parent())
      if (auto* b = n->getComponent<Button>()) return b;
    // The topmost item under the point settles the search: without a button it blocks whatever
    // lies beneath it.
    return nullptr;
  }
  return nullptr;
}

}  // namespace platform::render
