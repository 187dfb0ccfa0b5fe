// Where the canvas's rectangles are on screen and in what order they are drawn, for the
// renderer, until the UI module's canvas gives its draw list.
//
// A canvas is a root node with a RectTransform; it covers the whole screen. Below it a node
// with a RectTransform is placed in its parent's rectangle P (screen pixels, y up):
//   anchor box A = [P.min + anchorMin * P.size, P.min + anchorMax * P.size]
//   size         = A.size + sizeDelta * scale
//   pivot point  = A.min + pivot * A.size + anchoredPosition * scale
// with scale = sqrt((w / 1920) * (h / 1080)) for the 1920 x 1080 reference canvas. A node
// without a RectTransform takes its parent's rectangle. Draw order: the persistent scene's roots,
// then the active scene's, depth first, a parent before its children; inactive subtrees are
// skipped. Buffers are reused between frames.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/node.h"
#include "platform/render/ui_batch.h"

namespace platform {
class Image;
class Text;
class Button;
}  // namespace platform

namespace platform::render {

struct UiItem {
  Ref<Node> node;
  Box box;
  Ref<Image> image;  // unset when the node draws no image
  Ref<Text> text;    // unset when the node draws no text
};

// Screen pixels per reference pixel for a screen of this size.
float canvasScale(glm::vec2 screen);

class UiLayout {
 public:
  void run(glm::vec2 screen);
  const std::vector<UiItem>& items() const { return items_; }
  float scale() const { return scale_; }
  // The button a press at `p` reaches: the nearest Button on the topmost item under it, or its
  // ancestors; null when that item has none.
  Button* buttonAt(glm::vec2 p) const;

 private:
  void place(Node& node, const Box& parent, bool canvasRoot);
  std::vector<UiItem> items_;
  float scale_ = 1;
};

}  // namespace platform::render
