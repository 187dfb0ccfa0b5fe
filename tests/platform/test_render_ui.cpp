// The drawn UI on the CPU: the canvas's draw list as quads at two window sizes, button states,
// nine-slice quads, text layout from the real DejaVu face, the art folder's error messages, and
// frustum culling.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/assets.h"
#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/sprite_file.h"
#include "platform/render/ui_atlas.h"
#include "platform/render/ui_batch.h"
#include "platform/render/ui_view.h"
#include "platform/runtime/runtime.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::render::Box;

platform::Node* uiNode(const char* name, platform::Node* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                       glm::vec2 position, glm::vec2 size) {
  auto* node = platform::Node::create(name, parent);
  platform::addRectTransform(node, anchorMin, anchorMax, position, size);
  return node;
}

// The first vertex colour and the extent of the quads of one texture in `batch`, after
// skipping `skipQuads` of them.
struct RunLook {
  size_t quads = 0;
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  uint8_t r = 0, a = 0;
};
RunLook lookOf(const platform::render::UiBatch& batch, uint32_t texture, size_t skipQuads = 0) {
  RunLook look;
  size_t seen = 0;
  for (const auto& run : batch.runs()) {
    if (run.texture != texture) continue;
    for (uint32_t i = run.first; i < run.first + run.count; i += 6, ++seen) {
      if (seen < skipQuads) continue;
      if (look.quads == 0) look.r = batch.vertices()[i].r, look.a = batch.vertices()[i].a;
      ++look.quads;
      for (uint32_t k = i; k < i + 6; ++k) {
        const auto& q = batch.vertices()[k];
        look.minX = std::min(look.minX, q.x), look.maxX = std::max(look.maxX, q.x);
        look.minY = std::min(look.minY, q.y), look.maxY = std::max(look.maxY, q.y);
      }
    }
  }
  return look;
}

constexpr uint32_t kButtonTexture = 5, kFontTexture = 9;

std::optional<platform::render::FontAtlas> uiFont() {
  std::string error;
  auto font = platform::render::FontAtlas::load(platform::render::kUiFontPath, &error);
  EXPECT_TRUE(font) << error;
  return font;
}

// A canvas with one button pinned to the top-left corner (200 x 100 reference pixels, a 40 px
// label), drawn from the canvas's draw list at one screen size.
struct DrawnButton {
  glm::vec2 screen;
  float scale;
  Box button;      // screen pixels
  float corner;    // the nine-slice corner's width on screen
  float textSize;  // the label's pixel size
};

class UiAtScreenSize : public ::testing::TestWithParam<DrawnButton> {};

TEST_P(UiAtScreenSize, TheButtonItsSliceAndItsLabelScaleWithTheWindow) {
  const DrawnButton& c = GetParam();
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true}, {.persistentPrefs = false});
  auto* canvas = uiNode("Canvas", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
  auto* pause = uiNode("Pause", canvas, {0, 1}, {0, 1}, {120, -80}, {200, 100});
  pause->addComponent<platform::Image>()->sprite = platform::assets::sprite("ui/button");
  pause->addComponent<platform::Button>();
  auto* label = uiNode("Label", pause, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* text = label->addComponent<platform::Text>();
  text->text = "PAUSE";
  text->fontSize = 40;

  auto* ui = engine.module<platform::UiModule>();
  ui->setScreen(c.screen);
  ui->layout();
  ASSERT_NEAR(ui->scale(), c.scale, 1e-4);

  const platform::render::SpriteTexture art{kButtonTexture, {96, 96}, {30, 30, 30, 30}};
  auto sprites = [&](std::string_view) -> const platform::render::SpriteTexture& { return art; };
  auto font = uiFont();
  ASSERT_TRUE(font);
  platform::render::UiBatch batch;
  platform::render::buildUiBatch(ui->drawList(), {ui->scale(), nullptr, {-1, -1}}, sprites, *font, kFontTexture, batch);

  const RunLook image = lookOf(batch, kButtonTexture);
  EXPECT_EQ(image.quads, 9u);
  EXPECT_NEAR(image.minX, c.button.min.x, 0.01);
  EXPECT_NEAR(image.minY, c.button.min.y, 0.01);
  EXPECT_NEAR(image.maxX, c.button.max.x, 0.01);
  EXPECT_NEAR(image.maxY, c.button.max.y, 0.01);
  // The first slice is the bottom-left corner.
  EXPECT_NEAR(batch.vertices()[2].x - c.button.min.x, c.corner, 0.01);

  // The label: its shadow first, then the text, centred in the button at its scaled size.
  const size_t glyphs = 5;
  const RunLook drawn = lookOf(batch, kFontTexture, glyphs);
  EXPECT_EQ(drawn.quads, glyphs);
  const float width = font->lineWidth("PAUSE", c.textSize);
  EXPECT_NEAR((drawn.minX + drawn.maxX) / 2, (c.button.min.x + c.button.max.x) / 2, 2.0f);
  EXPECT_NEAR(drawn.maxX - drawn.minX, width, 0.08f * width);
  EXPECT_GT(drawn.minY, c.button.min.y);
  EXPECT_LT(drawn.maxY, c.button.max.y);
}

INSTANTIATE_TEST_SUITE_P(
    Render, UiAtScreenSize,
    ::testing::Values(
        // The reference size: one reference pixel is one screen pixel.
        DrawnButton{{1920, 1080}, 1.0f, {{20, 950}, {220, 1050}}, 30.0f, 40.0f},
        // Two thirds of it: everything two thirds, the button still pinned to the corner, the
        // label at round(40 * 2/3) px.
        DrawnButton{{1280, 720}, 2.0f / 3.0f, {{13.333f, 633.333f}, {146.667f, 700}}, 20.0f, 27.0f}),
    [](const auto& info) { return std::to_string(int(info.param.screen.x)) + "x" + std::to_string(int(info.param.screen.y)); });

// A label drawn from onGUI shows for its frame only, over the canvas, at its own pixel size and
// colour, in its rectangle's top-left corner.
TEST(ImmediateLabels, LastOneFrameAndDrawAtTheirOwnSizeAndColour) {
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true}, {.persistentPrefs = false});
  auto* ui = engine.module<platform::UiModule>();
  ui->setScreen({1280, 720});
  ui->frame(0);
  const platform::Rect top{{0, 706}, {1280, 720}};
  ui->guiLabel(top, "16.7 ms (60 fps)", 14, {0, 0, 0.5f, 1}, platform::Text::UpperLeft);
  ASSERT_EQ(ui->guiLabels().size(), 1u);
  EXPECT_TRUE(ui->drawList().empty()) << "not a canvas item: it catches no pointer";

  auto font = uiFont();
  ASSERT_TRUE(font);
  platform::render::UiBatch batch;
  platform::render::addGuiLabels(ui->guiLabels(), *font, kFontTexture, batch);
  const RunLook drawn = lookOf(batch, kFontTexture);
  EXPECT_EQ(drawn.quads, std::string("16.7ms(60fps)").size()) << "one quad a glyph, no shadow";
  EXPECT_EQ(drawn.r, 0);
  EXPECT_EQ(drawn.a, 255);
  EXPECT_NEAR(drawn.minX, 0, 2.0f);
  EXPECT_NEAR(drawn.maxX - drawn.minX, font->lineWidth("16.7 ms (60 fps)", 14), 4.0f);  // less the side bearings
  EXPECT_GE(drawn.minY, top.min.y - 4);
  EXPECT_LE(drawn.maxY, top.max.y);
  // Behind it, a light backing around the text only, so dark text reads over a dark scene.
  const RunLook backing = lookOf(batch, 0);
  EXPECT_EQ(backing.quads, 1u);
  EXPECT_EQ(backing.r, 255);
  EXPECT_LT(backing.a, 255);
  EXPECT_LE(backing.minX, drawn.minX);
  EXPECT_GE(backing.maxX, drawn.maxX);
  EXPECT_LT(backing.maxX, 200) << "not the whole strip";

  ui->frame(0);
  EXPECT_TRUE(ui->guiLabels().empty()) << "gone at the next frame unless drawn again";
}

TEST(RenderUi, HeldButtonsDarkenAndDisabledOnesGreyTheirImageAndFadeTheirLabel) {
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true}, {.persistentPrefs = false});
  auto* canvas = uiNode("Canvas", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
  auto* node = uiNode("Ok", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
  node->addComponent<platform::Image>();
  auto* button = node->addComponent<platform::Button>();
  auto* label = uiNode("Label", node, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  label->addComponent<platform::Text>()->text = "OK";
  auto* ui = engine.module<platform::UiModule>();
  ui->layout();

  auto font = uiFont();
  ASSERT_TRUE(font);
  const platform::render::SpriteTexture none;
  auto sprites = [&](std::string_view) -> const platform::render::SpriteTexture& { return none; };
  struct Case {
    const char* name;
    bool interactable, held;
    glm::vec2 pointer;
    uint8_t imageRed, labelAlpha;
  } cases[] = {
      {"idle", true, false, {960, 540}, 255, 255},
      {"held over it", true, true, {960, 540}, 199, 255},
      {"held but moved off", true, true, {10, 10}, 255, 255},
      {"not interactable", false, true, {960, 540}, 191, 140},
  };
  for (const Case& c : cases) {
    button->interactable = c.interactable;
    platform::render::UiBatch batch;
    platform::render::buildUiBatch(ui->drawList(), {1.0f, c.held ? button : nullptr, c.pointer}, sprites, *font,
                                   kFontTexture, batch);
    EXPECT_EQ(lookOf(batch, 0).r, c.imageRed) << c.name;
    EXPECT_EQ(lookOf(batch, kFontTexture, 2).a, c.labelAlpha) << c.name;
  }
}

// The focused button gets a ring just outside its rectangle, drawn before its image; the other
// button is drawn as before.
TEST(RenderUi, TheFocusedButtonAloneIsOutlined) {
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true}, {.persistentPrefs = false});
  auto* canvas = uiNode("Canvas", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
  platform::Button* buttons[2];
  for (int i = 0; i < 2; ++i) {
    auto* node = uiNode(i == 0 ? "Yes" : "No", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {i == 0 ? -300.0f : 300.0f, 0}, {400, 100});
    node->addComponent<platform::Image>();
    buttons[i] = node->addComponent<platform::Button>();
  }
  auto* ui = engine.module<platform::UiModule>();
  ui->layout();
  auto font = uiFont();
  ASSERT_TRUE(font);
  const platform::render::SpriteTexture none;
  auto sprites = [&](std::string_view) -> const platform::render::SpriteTexture& { return none; };
  platform::render::UiBatch batch;
  platform::render::buildUiBatch(ui->drawList(), {1.0f, nullptr, {-1, -1}, nullptr}, sprites, *font, kFontTexture, batch);
  EXPECT_EQ(lookOf(batch, 0).quads, 2u) << "nothing focused: the two images";
  platform::render::buildUiBatch(ui->drawList(), {1.0f, nullptr, {-1, -1}, buttons[1]}, sprites, *font, kFontTexture, batch);
  const RunLook ring = lookOf(batch, 0, 1);  // past the first button's image
  EXPECT_EQ(ring.quads, 5u) << "four sides, then the focused image";
  // The No button spans x 1060..1460, y 490..590: the ring lies just outside it.
  EXPECT_LT(ring.minX, 1060.0f);
  EXPECT_GT(ring.minX, 1040.0f) << "it does not reach towards the other button";
  EXPECT_GT(ring.maxX, 1460.0f);
  EXPECT_LT(ring.minY, 490.0f);
  EXPECT_GT(ring.maxY, 590.0f);
}

TEST(RenderBatch, NineSliceKeepsCornersAndShrinksThemWhenTheBoxIsTooSmall) {
  platform::render::UiBatch batch;
  const platform::render::SliceBorder border{30, 40, 30, 30};
  // 360 x 110 reference pixels at 2/3 scale: corners of 20 px, the lip 26.67 px.
  batch.sprite({{0, 0}, {240, 73.333f}}, {96, 96}, border, 2.0f / 3.0f, {1, 1, 1, 1}, 7);
  ASSERT_EQ(batch.vertices().size(), 9u * 6u);
  ASSERT_EQ(batch.runs().size(), 1u);
  EXPECT_EQ(batch.runs()[0].texture, 7u);
  const auto& v = batch.vertices();
  // The bottom-left quad is the first: its top-right corner is the border in screen pixels,
  // its texture corner the border in picture pixels.
  EXPECT_NEAR(v[2].x, 20.0f, 1e-3);
  EXPECT_NEAR(v[2].y, 26.667f, 1e-3);
  EXPECT_NEAR(v[2].u, 30.0f / 96.0f, 1e-5);
  EXPECT_NEAR(v[2].v, 40.0f / 96.0f, 1e-5);

  // A box narrower than both side borders: they shrink evenly, the middle column is empty.
  batch.clear();
  batch.sprite({{0, 0}, {30, 200}}, {96, 96}, border, 1.0f, {1, 1, 1, 1}, 7);
  float leftColumnRight = batch.vertices()[2].x;
  EXPECT_NEAR(leftColumnRight, 15.0f, 1e-4);
  for (const auto& vertex : batch.vertices()) EXPECT_LE(vertex.x, 30.0f);
  EXPECT_EQ(batch.vertices().size(), 6u * 6u);  // the empty middle column is dropped

  // No border: one stretched quad.
  batch.clear();
  batch.sprite({{0, 0}, {50, 50}}, {96, 96}, {}, 1.0f, {1, 1, 1, 1}, 7);
  EXPECT_EQ(batch.vertices().size(), 6u);
}

// A stretched overlay draws only the part of its picture that is not clear: a full-screen
// gradient at the top must not cost the whole screen, and must not lose a visible texel.
TEST(RenderBatch, AStretchedSpriteDrawsOnlyItsVisiblePart) {
  using platform::render::visibleArea;
  // 4 x 8 texels, rows from the top; `opaque` rows have alpha.
  const auto picture = [](std::initializer_list<int> opaque) {
    std::vector<uint8_t> rgba(4 * 8 * 4, 0);
    for (int y : opaque)
      for (int x = 0; x < 4; ++x) rgba[(static_cast<size_t>(y) * 4 + x) * 4 + 3] = 200;
    return rgba;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> rgba;
    glm::vec2 min, max;  // expected, in texture coordinates (v = 0 the bottom row)
  };
  const Case cases[] = {
      {"the top two rows: the box reaches a row below them", picture({0, 1}), {0, 1 - 3 / 8.0f}, {1, 1}},
      {"one middle row: a row each side", picture({4}), {0, 1 - 6 / 8.0f}, {1, 1 - 3 / 8.0f}},
      {"every row", picture({0, 1, 2, 3, 4, 5, 6, 7}), {0, 0}, {1, 1}},
      {"nothing visible", picture({}), {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const platform::render::Box v = visibleArea(4, 8, c.rgba);
    EXPECT_NEAR(v.min.x, c.min.x, 1e-6) << c.name;
    EXPECT_NEAR(v.min.y, c.min.y, 1e-6) << c.name;
    EXPECT_NEAR(v.max.x, c.max.x, 1e-6) << c.name;
    EXPECT_NEAR(v.max.y, c.max.y, 1e-6) << c.name;
  }

  platform::render::UiBatch batch;
  // The top quarter of a 1280 x 720 overlay: one quad over the top 180 pixels, its texture
  // coordinates the same quarter.
  batch.sprite({{0, 0}, {1280, 720}}, {4, 8}, {}, 1.0f, {1, 1, 1, 1}, 7, {{0, 0.75f}, {1, 1}});
  ASSERT_EQ(batch.vertices().size(), 6u);
  EXPECT_NEAR(batch.vertices()[0].y, 540.0f, 1e-3);
  EXPECT_NEAR(batch.vertices()[0].v, 0.75f, 1e-6);
  EXPECT_NEAR(batch.vertices()[2].y, 720.0f, 1e-3);
  // A clear picture draws nothing; a nine-sliced one is drawn whole.
  batch.clear();
  batch.sprite({{0, 0}, {1280, 720}}, {4, 8}, {}, 1.0f, {1, 1, 1, 1}, 7, {{0, 0}, {0, 0}});
  EXPECT_TRUE(batch.vertices().empty());
  batch.sprite({{0, 0}, {100, 100}}, {4, 8}, {1, 1, 1, 1}, 1.0f, {1, 1, 1, 1}, 7, {{0, 0.75f}, {1, 1}});
  EXPECT_EQ(batch.vertices().size(), 9u * 6u);
}

// The UI atlas: pictures never overlap each other or the glyphs' band, start on the mipmap grid,
// keep a frame of their own edge texels, and a sprite drawn from one samples only its rectangle.
TEST(UiAtlas, PicturesPackApartOnTheGridAndDrawFromTheirOwnRectangle) {
  using platform::render::UiAtlas;
  constexpr int kPad = UiAtlas::kPad;
  UiAtlas atlas(256, 512, 37);
  struct Placed {
    glm::ivec2 at, size;
  };
  std::vector<Placed> placed;
  for (glm::ivec2 size : {glm::ivec2{96, 96}, {60, 20}, {100, 40}, {5, 5}, {200, 30}}) {
    auto at = atlas.place(size);
    ASSERT_TRUE(at) << size.x << "x" << size.y;
    EXPECT_EQ(at->x % kPad, 0);
    EXPECT_EQ(at->y % kPad, 0);
    EXPECT_GE(at->y - kPad, 37);  // below the glyphs
    for (const Placed& p : placed) {
      const bool apart = at->x + size.x + kPad <= p.at.x - kPad || p.at.x + p.size.x + kPad <= at->x - kPad ||
                         at->y + size.y + kPad <= p.at.y - kPad || p.at.y + p.size.y + kPad <= at->y - kPad;
      EXPECT_TRUE(apart) << size.x << "x" << size.y;
    }
    EXPECT_LE(at->x + size.x + kPad, 256);
    EXPECT_LE(at->y + size.y + kPad, 512);
    placed.push_back({*at, size});
  }
  // Wider than the atlas, or no room left: the caller gives the picture a texture of its own.
  EXPECT_FALSE(atlas.place({250, 10}));
  EXPECT_FALSE(atlas.place({100, 300}));
  EXPECT_TRUE(atlas.place({10, 10}));  // a refused picture takes no room
  EXPECT_FALSE(atlas.place({0, 4}));

  // A 2 x 2 picture (rows top down: red green / blue white) repeats its edges into the frame.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::vector<uint8_t> block = UiAtlas::padded(2, 2, rgba);
  const int w = 2 + 2 * kPad;
  ASSERT_EQ(block.size(), static_cast<size_t>(w * w * 4));
  const auto texel = [&](int x, int y) { return block[(static_cast<size_t>(y) * w + x) * 4 + 1]; };  // green
  EXPECT_EQ(texel(0, 0), 0);           // the red corner, far out
  EXPECT_EQ(texel(w - 1, 0), 255);     // the green corner
  EXPECT_EQ(texel(w - 1, w - 1), 255); // the white corner
  EXPECT_EQ(texel(kPad, w - 1), 0);    // below the blue texel

  // A nine-sliced sprite at (32, 64), 96 x 96, in the 256 x 512 atlas: its corners map to the
  // rectangle's corners (v = 0 at its bottom row), its border to the border's texels inside it.
  const platform::render::Box uv = atlas.uvBox({32, 64}, {96, 96});
  EXPECT_NEAR(uv.min.x, 32 / 256.0f, 1e-6);
  EXPECT_NEAR(uv.max.y, 1 - 64 / 512.0f, 1e-6);
  EXPECT_NEAR(uv.min.y, 1 - 160 / 512.0f, 1e-6);
  platform::render::UiBatch batch;
  batch.setPlain(5, {0.01f, 0.02f});
  batch.sprite({{0, 0}, {300, 300}}, {96, 96}, {30, 30, 30, 30}, 1.0f, {1, 1, 1, 1}, 5, {{0, 0}, {1, 1}}, uv);
  batch.rect({{0, 0}, {10, 10}}, {1, 0, 0, 1});
  ASSERT_EQ(batch.runs().size(), 1u);  // the sprite and the plain rectangle: one draw
  const auto& v = batch.vertices();
  EXPECT_NEAR(v[0].u, uv.min.x, 1e-6);
  EXPECT_NEAR(v[0].v, uv.min.y, 1e-6);
  EXPECT_NEAR(v[2].u, (32 + 30) / 256.0f, 1e-6);
  EXPECT_NEAR(v[2].v, uv.min.y + 30 / 512.0f, 1e-6);
  EXPECT_NEAR(v[8 * 6 + 2].u, uv.max.x, 1e-6);
  EXPECT_NEAR(v[8 * 6 + 2].v, uv.max.y, 1e-6);
  EXPECT_NEAR(v.back().u, 0.01f, 1e-6);
  EXPECT_NEAR(v.back().v, 0.02f, 1e-6);
}

TEST(RenderBatch, RunsSplitWhereTheTextureChangesAndInvisibleQuadsAreDropped) {
  platform::render::UiBatch batch;
  batch.rect({{0, 0}, {10, 10}}, {1, 0, 0, 1});
  batch.rect({{0, 0}, {10, 10}}, {0, 1, 0, 1});
  batch.quad({{0, 0}, {10, 10}}, {0, 0}, {1, 1}, {1, 1, 1, 1}, 3);
  batch.rect({{0, 0}, {10, 10}}, {0, 0, 1, 0});  // fully transparent
  batch.rect({{5, 5}, {5, 9}}, {1, 1, 1, 1});    // no width
  batch.rect({{0, 0}, {10, 10}}, {1, 1, 1, 1});
  ASSERT_EQ(batch.runs().size(), 3u);
  EXPECT_EQ(batch.runs()[0].count, 12u);
  EXPECT_EQ(batch.runs()[1].texture, 3u);
  EXPECT_EQ(batch.runs()[2].first, 18u);
  EXPECT_EQ(batch.vertices().size(), 24u);
}

class UiFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    auto loaded = platform::render::FontAtlas::load(platform::render::kUiFontPath, &error);
    ASSERT_TRUE(loaded) << error;
    font_ = new platform::render::FontAtlas(std::move(*loaded));
  }
  static void TearDownTestSuite() { delete font_; }
  static platform::render::FontAtlas* font_;
};
platform::render::FontAtlas* UiFont::font_ = nullptr;

TEST_F(UiFont, LinesWrapBetweenWordsAndALongWordOverflows) {
  const float one = font_->lineHeight(40);
  const float wordWidth = font_->lineWidth("driver", 40);
  EXPECT_NEAR(font_->measure("bus driver", 40, 10000).y, one, 1e-3);
  // Too narrow for both words: two lines, each no wider than its word.
  const glm::vec2 wrapped = font_->measure("bus driver", 40, wordWidth + 1);
  EXPECT_NEAR(wrapped.y, 2 * one, 1e-3);
  EXPECT_NEAR(wrapped.x, wordWidth, 1e-3);
  // One word wider than the box stays whole on its line.
  EXPECT_NEAR(font_->measure("checkpoint", 40, 5).y, one, 1e-3);
  EXPECT_NEAR(font_->measure("a\n\nb", 40, 10000).y, 3 * one, 1e-3);
  // Size scales the metrics linearly.
  EXPECT_NEAR(font_->lineWidth("BUS DUTY", 80), 2 * font_->lineWidth("BUS DUTY", 40), 1e-3);
}

TEST_F(UiFont, AlignmentPlacesTheBlockInTheRectangle) {
  const Box box{{100, 100}, {700, 300}};
  const float width = font_->lineWidth("NEXT", 40);
  struct Case {
    int alignment;
    float left;  // expected left edge of the text, within a pixel of the first glyph's bearing
    bool top, bottom;
  } cases[] = {{0, 100, true, false}, {4, 400 - width / 2, false, false}, {8, 700 - width, false, true}};
  for (const Case& c : cases) {
    platform::render::UiBatch batch;
    font_->addText(batch, "NEXT", box, 40, c.alignment, {1, 1, 1, 1}, 9);
    ASSERT_EQ(batch.vertices().size(), 4u * 6u) << c.alignment;
    float minX = 1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : batch.vertices()) {
      minX = std::min(minX, v.x);
      minY = std::min(minY, v.y);
      maxY = std::max(maxY, v.y);
    }
    EXPECT_NEAR(minX, c.left, 6.0f) << c.alignment;
    if (c.top) {
      EXPECT_GT(maxY, 300 - font_->lineHeight(40)) << c.alignment;
    } else if (c.bottom) {
      EXPECT_LT(minY, 100 + font_->lineHeight(40)) << c.alignment;
    } else {
      EXPECT_NEAR((minY + maxY) / 2, 200, 8.0f) << c.alignment;
    }
  }
}

TEST(UiFontErrors, AMissingOrBrokenFontGivesOneLineNamingTheFile) {
  bdtest::TempDir dir;
  const auto junk = bdtest::writeFile(dir / "junk.ttf", "this is not a font at all");
  struct Case {
    std::string path, expected;
  } cases[] = {{(dir / "absent.ttf").string(), "absent.ttf: cannot be read (install fonts-dejavu-core)"},
               {junk.string(), "junk.ttf: not a TrueType font"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::render::FontAtlas::load(c.path, &error));
    EXPECT_NE(error.find("font " + c.path.substr(0, c.path.rfind('/'))), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(SpriteFiles, BadArtGivesOneLineNamingTheSpriteAndFile) {
  bdtest::TempDir dir;
  bdtest::writeFile(dir / "ui/broken.png", "\x89PNG\r\n\x1a\n not really");
  // A real picture (64 x 270) from the game's art for the slice cases.
  const auto png = platform::assets::readFile(std::string(BUSDUTY_SOURCE_DIR) + "/assets/art/ui/hud_top.png");
  ASSERT_TRUE(png);
  for (const char* name : {"ui/ok", "ui/badslice", "ui/fatslice"}) bdtest::writeFile(dir / (std::string(name) + ".png"), *png);
  bdtest::writeFile(dir / "ui/badslice.json", R"({"border": [1, 2]})");
  bdtest::writeFile(dir / "ui/fatslice.json", R"({"border": [32, 0, 32, 0]})");

  std::string error;
  auto ok = platform::render::loadSpritePicture(dir.path(), "ui/ok", &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->image.width, 64);
  EXPECT_FALSE(ok->border.any());

  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"ui/absent", "ui/absent.png cannot be read"},
      {"ui/broken", "broken.png: "},
      {"ui/badslice", "badslice.json: needs {\"border\": [left, bottom, right, top]}"},
      {"ui/fatslice", "fatslice.json: the border leaves no middle in a 64x270 picture"},
      {"../secret", "not a plain relative name"},
      {"/etc/passwd", "not a plain relative name"},
      {"ui/./x", "not a plain relative name"},
      {"ui/a b", "not a plain relative name"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(platform::render::loadSpritePicture(dir.path(), c.name, &error)) << c.name;
    EXPECT_EQ(error.rfind(std::string("sprite \"") + c.name + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(RenderCulling, SpheresOutsideTheFrustumAreCulled) {
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 10), glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f);
  const auto frustum = platform::render::Frustum::fromViewProjection(projection * view);
  struct Case {
    glm::vec3 center;
    float radius;
    bool seen;
  } cases[] = {
      {{0, 0, 10}, 1, true},      // straight ahead
      {{0, 0, -10}, 1, false},    // behind the camera
      {{0, 0, -1}, 1.5f, true},   // behind, but reaching past the near plane
      {{0, 0, 150}, 1, false},    // beyond the far plane
      {{0, 0, 100.5f}, 1, true},  // straddling it
      {{40, 0, 10}, 1, false},    // far to the side
      {{0, 30, 10}, 1, false},    // far above
      {{0, 30, 10}, 30, true},    // above, but large enough to reach in
  };
  for (const Case& c : cases)
    EXPECT_EQ(frustum.intersectsSphere(c.center, c.radius), c.seen)
        << c.center.x << "," << c.center.y << "," << c.center.z << " r" << c.radius;
}

}  // namespace
