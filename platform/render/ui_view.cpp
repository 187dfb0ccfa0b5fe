#include "platform/render/ui_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

namespace platform::render {

namespace {
glm::vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Box boxOf(const Rect& r) { return {r.min, r.max}; }

// The focus outline: a warm yellow ring just outside the button, thick enough to read at a
// glance on the menus' blue, green and grey buttons.
void outline(UiBatch& out, const Box& b, float scale) {
  const float w = std::max(2.0f, std::round(6.0f * scale)), gap = std::max(1.0f, std::round(3.0f * scale));
  const glm::vec4 color{1.0f, 0.84f, 0.2f, 1.0f};
  const glm::vec2 lo = b.min - glm::vec2(gap + w), hi = b.max + glm::vec2(gap + w);
  out.rect({lo, {hi.x, lo.y + w}}, color);
  out.rect({{lo.x, hi.y - w}, hi}, color);
  out.rect({{lo.x, lo.y + w}, {lo.x + w, hi.y - w}}, color);
  out.rect({{hi.x - w, lo.y + w}, {hi.x, hi.y - w}}, color);
}

// The button whose state an item shows: on its node, or the node's parent for a label.
const Button* lookOf(const Node& node) {
  if (auto* b = node.getComponent<Button>()) return b;
  // The search stops one level up, unlike buttonAbove(), so deeper descendants of a button keep
  // their normal look.
  return node.parent() ? node.parent()->getComponent<Button>() : nullptr;
}
}  // namespace

void buildUiBatch(const std::vector<DrawItem>& items, const UiFrame& frame, const SpriteLookup& sprites,
                  const FontAtlas& font, uint32_t fontTexture, UiBatch& out) {
  out.clear();
  bool outlined = false;
  for (const DrawItem& item : items) {
    const Node* node = item.node.get();
    if (!node) continue;
    const Box box = boxOf(item.rect);
    const Button* button = lookOf(*node);
    const bool disabled = button && !button->interactable;
    const bool held = button && !disabled && button == frame.held && box.contains(frame.pointer);
    if (button && button == frame.focused && !outlined) {
      outline(out, box, frame.scale);
      outlined = true;
    }
    if (const Image* image = item.image.get()) {
      glm::vec4 color = rgba(image->color);
      if (disabled) color = {color.r * 0.5f + 0.25f, color.g * 0.5f + 0.25f, color.b * 0.5f + 0.25f, color.a * 0.7f};
      if (held) color = {color.r * 0.78f, color.g * 0.78f, color.b * 0.78f, color.a};
      const Sprite& sprite = image->shownSprite();
      if (sprite && !sprite->name.empty()) {
        const SpriteTexture& t = sprites(sprite->name);
        out.sprite(box, t.size, t.border, frame.scale, color, t.texture, t.visible, t.uv);
      } else {
        out.rect(box, color);
      }
    }
    if (const Text* text = item.text.get(); text && !text->text.empty()) {
      glm::vec4 color = rgba(text->color);
      if (disabled) color.a *= 0.55f;
      const float size = std::round(static_cast<float>(text->fontSize) * frame.scale);
      // A soft drop shadow keeps light text legible on light art and over the world.
      const float drop = std::max(1.0f, std::round(size * 0.06f));
      const glm::vec2 offset(drop * 0.5f, -drop);
      font.addText(out, text->text, {box.min + offset, box.max + offset}, size, text->alignment,
                   {0, 0, 0, color.a * 0.35f}, fontTexture);
      font.addText(out, text->text, box, size, text->alignment, color, fontTexture);
    }
  }
}

void addGuiLabels(std::span<const UiModule::GuiLabel> labels, const FontAtlas& font, uint32_t fontTexture,
                  UiBatch& out) {
  for (const auto& label : labels) {
    if (label.text.empty()) continue;
    const float size = static_cast<float>(label.fontSize);
    const Box box = boxOf(label.rect);
    // A light backing just around the text block, placed as the alignment places the text, so
    // dark text reads over a dark scene too.
    const glm::vec2 block = font.measure(label.text, size, box.max.x - box.min.x);
    const glm::vec2 room = box.max - box.min - block;
    const float fx = static_cast<float>(label.alignment % 3) * 0.5f;
    const float fy = 1.0f - static_cast<float>(label.alignment / 3) * 0.5f;  // upper rows sit high (y up)
    const glm::vec2 pad{size * 0.3f, size * 0.1f};
    const glm::vec2 low = box.min + glm::vec2(room.x * fx, room.y * fy);
    out.rect({low - pad, low + block + pad}, {1, 1, 1, 0.6f});
    font.addText(out, label.text, box, size, label.alignment, rgba(label.color), fontTexture);
  }
}

}  // namespace platform::render
