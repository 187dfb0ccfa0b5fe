#include "game/story/fps_script.h"

#include <cstdio>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"

void FpsScript::format(float average, std::string& out) {
  char buffer[64];
  const float rate = average > 0.0f ? 1.0f / average : std::numeric_limits<float>::infinity();
  // The widest float fits in 64 bytes, so the returned length is also the length written.
  const int n = std::snprintf(buffer, sizeof buffer, "%.1f ms (%.0f fps)", average * 1000.0, static_cast<double>(rate));
  out.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

void FpsScript::update() {
  double sample = platform::Time::unscaledDeltaTime();
  // A window runs one or more fixed steps for each frame it draws: the rate a player sees is
  // the drawn frames' wall-clock interval, sampled once per drawn frame. Headless, every step
  // is a drawn frame of its fixed length, so the overlay stays deterministic there.
  if (const platform::Engine* engine = platform::Engine::current(); engine && !engine->headless()) {
    if (engine->framesDrawn() == lastDrawn_) return;
    lastDrawn_ = engine->framesDrawn();
    sample = engine->frameTiming().last().interval;
    if (sample <= 0) return;
  }
  deltaTime += (static_cast<float>(sample) - deltaTime) * 0.1f;
}

void FpsScript::onGUI() {
  auto* ui = platform::Engine::currentModule<platform::UiModule>();
  const glm::vec2 screen = ui ? ui->screen() : glm::vec2{1920, 1080};
  fontSize = fontSizeFor(static_cast<int32_t>(screen.y));
  labelRect = {0.0f, 0.0f, screen.x, static_cast<float>(fontSize)};
  format(deltaTime, label);
  // The canvas counts y up from the bottom: the top strip is (h - size) .. h.
  if (ui) ui->guiLabel({{0.0f, screen.y - static_cast<float>(fontSize)}, screen}, label, fontSize, kColor,
                       platform::Text::UpperLeft);
}

void FpsScript::inspect(platform::FieldVisitor& v) {
  v("deltaTime", deltaTime);
  v("label", label);
  v("fontSize", fontSize);
  v("labelRect", labelRect);
  platform::Color color = kColor;
  v("color", color);
}
