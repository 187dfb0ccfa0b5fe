#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"

namespace {

// A fixture that replaces its capture makes the new one before the old one goes: the old one's
// end must not leave the newer one (or the next) pointing at freed memory.
TEST(LogCapture, EndsInAnyOrder) {
  platform::log::setStderrEnabled(false);
  auto outer = std::make_unique<platform::log::Capture>();
  auto first = std::make_unique<platform::log::Capture>();
  auto second = std::make_unique<platform::log::Capture>();  // replaces `first`
  first.reset();
  platform::log::info("to the newest");
  EXPECT_TRUE(second->contains("to the newest"));
  second.reset();
  platform::log::info("back to the outer one");
  EXPECT_TRUE(outer->contains("back to the outer one"));
  EXPECT_FALSE(outer->contains("to the newest"));
  outer.reset();
  platform::log::info("to nobody");
  platform::log::setStderrEnabled(true);
}

}  // namespace
