// The drawn UI: the canvas's draw list (platform/ui/canvas.h) turned into a UiBatch.
//
// Items are drawn in the order listed. An Image draws its shown sprite (nine-sliced when the
// sprite has a border) tinted by its colour, or a plain rectangle of its colour when it has no
// sprite; a Text draws its string at fontSize * scale pixels with a soft drop shadow. The
// button an item belongs to (on its node, or its parent's for a label) changes its look: held
// (pressed and the pointer still over the item) darkens the Image, not interactable greys the
// Image and fades the label. The focused button (platform/ui/focus.h) gets a bright outline
// around its rectangle, drawn right after its first item, so what is drawn above it still
// covers it.
//
// The immediate-mode labels (UiModule::guiLabels) are added after the list, at their own pixel
// size and colour, on a translucent light backing the size of the text, with no shadow and no
// button look.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_batch.h"
#include "platform/ui/canvas.h"

namespace platform {
class Button;
class Node;
}  // namespace platform

namespace platform::render {

struct UiFrame {
  float scale = 1;                 // screen pixels per reference pixel (UiModule::scale)
  const Button* held = nullptr;    // the button the pointer went down on, if still down
  glm::vec2 pointer{-1, -1};       // screen pixels, y up
  const Button* focused = nullptr; // the button keyboard and gamepad would press
};

using SpriteLookup = std::function<const SpriteTexture&(std::string_view name)>;

void buildUiBatch(const std::vector<DrawItem>& items, const UiFrame& frame, const SpriteLookup& sprites,
                  const FontAtlas& font, uint32_t fontTexture, UiBatch& out);

void addGuiLabels(std::span<const UiModule::GuiLabel> labels, const FontAtlas& font, uint32_t fontTexture,
                  UiBatch& out);

}  // namespace platform::render
