// The drawn UI: the canvas's rectangles in draw order turned into the module's UiBatch.
#include <cmath>

#include "platform/core/scene.h"
#include "platform/render/font.h"
#include "platform/render/render_module.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_layout.h"
#include "platform/ui/ui.h"

namespace platform::render {

namespace {
glm::vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The button that an item's look follows: on its node, or the node's parent for a label.
Button* buttonOf(const Node& node) {
  if (auto* b = node.getComponent<Button>()) return b;
  return node.parent() ? node.parent()->getComponent<Button>() : nullptr;
}
}  // namespace

void RenderModule::buildUi(glm::vec2 screen) {
  batch_.clear();
  UiLayout& layout = layout_;
  layout.run(screen);
  const float scale = layout.scale();
  const FontAtlas& font = renderer_->font();
  for (const UiItem& item : layout.items()) {
    Node* node = item.node.get();
    if (!node) continue;
    const Button* button = buttonOf(*node);
    const bool disabled = button && !button->interactable;
    const bool held = button && !disabled && pointerHeld_ && button == pressed_.get() && item.box.contains(pointer_);
    if (Image* image = item.image.get()) {
      glm::vec4 color = rgba(image->color);
      if (disabled) color = {color.r * 0.5f + 0.25f, color.g * 0.5f + 0.25f, color.b * 0.5f + 0.25f, color.a * 0.7f};
      if (held) color = {color.r * 0.78f, color.g * 0.78f, color.b * 0.78f, color.a};
      const Sprite& sprite = image->shownSprite();
      if (sprite && !sprite->name.empty()) {
        const SpriteTexture& t = renderer_->sprite(sprite->name);
        batch_.sprite(item.box, t.size, t.border, scale, color, t.texture);
      } else {
        batch_.rect(item.box, color);
      }
    }
    if (Text* text = item.text.get(); text && !text->text.empty()) {
      glm::vec4 color = rgba(text->color);
      if (disabled) color.a *= 0.55f;
      const float size = std::round(static_cast<float>(text->fontSize) * scale);
      // A soft drop shadow keeps light text legible on light art and over the world.
      const float drop = std::max(1.0f, std::round(size * 0.06f));
      const Box shadow{item.box.min + glm::vec2(drop * 0.5f, -drop), item.box.max + glm::vec2(drop * 0.5f, -drop)};
      font.addText(batch_, text->text, shadow, size, text->alignment, {0, 0, 0, color.a * 0.35f},
                   renderer_->fontTexture());
      font.addText(batch_, text->text, item.box, size, text->alignment, color, renderer_->fontTexture());
    }
  }
}

void RenderModule::mouseButton(int button, bool down, glm::vec2 p) {
  pointer_ = toScreen(p);
  if (button != 1) return;
  pointerHeld_ = down;
  Button* hit = layout_.buttonAt(pointer_);
  if (down) {
    pressed_ = hit;
  } else {
    // A release over the button that was pressed clicks it.
    if (hit && hit == pressed_.get()) hit->click();
    pressed_.reset();
  }
}

}  // namespace platform::render
