/*
 * Writes a uniformly drawn tip into a text field on enabling, from one generator in the game
 * session that is created at the first draw unless a seed came earlier.
 */
#include "game/menus/loading_tip_script.h"

#include <optional>
#include <random>

#include "game/state/game_session.h"
#include "platform/core/application.h"

namespace {
std::optional<std::mt19937>& generator() { return game::session().tipGenerator; }

std::mt19937& tipGenerator() {
  auto& g = generator();
  if (!g) {
    constexpr uint32_t kHeadlessSeed = 20240611u;
    g.emplace(platform::Application::isHeadless() ? kHeadlessSeed : std::random_device{}());
  }
  return *g;
}
}  // namespace

void LoadingTipScript::seed(uint32_t value) { generator().emplace(value); }

void LoadingTipScript::onEnable() {
  auto* field = tipField.get();
  if (!field) return;
  field->text.clear();
  if (tips.empty()) return;
  // Both bounds are inclusive, and an empty list has already returned, since 0 - 1 would wrap.
  std::uniform_int_distribution<size_t> pick(0, tips.size() - 1);
  field->text = tips[pick(tipGenerator())];
}
