// The modules' order as data (platform/core/frame_order.h): the check at attach, the standard
// run against the table, and docs/engine.md's table against the code's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/frame_order.h"
#include "platform/core/log.h"
#include "platform/render/render_module.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FrameOrderRule;

const std::vector<FrameOrderRule> kTable = {
    {"clock", {}, ""},
    {"world", {"clock"}, "reads the clock"},
    {"screen", {"clock", "world"}, "draws the world"},
};

TEST(FrameOrder, AModuleAttachedAfterOneThatMustFollowItIsAFaultNamingBoth) {
  const struct {
    std::vector<std::string_view> attached;
    std::string_view module;
    std::string fault;  // empty: no fault
  } cases[] = {
      {{}, "clock", ""},
      {{"clock"}, "world", ""},
      {{"clock", "world"}, "screen", ""},
      {{}, "world", ""},                 // what it follows may never come: no fault
      {{"screen"}, "stranger", ""},      // a module the table does not name has no rule
      {{"stranger"}, "clock", ""},
      {{"world"}, "clock",
       "module order: \"clock\" is attached after \"world\", but \"world\" must come after \"clock\" (reads the "
       "clock); attach \"clock\" first"},
      {{"clock", "screen"}, "world",
       "module order: \"world\" is attached after \"screen\", but \"screen\" must come after \"world\" (draws the "
       "world); attach \"world\" first"},
  };
  for (const auto& c : cases) {
    std::string attached;
    for (auto a : c.attached) attached += std::string(a) + " ";
    EXPECT_EQ(platform::frameOrderFault(kTable, c.attached, c.module), c.fault) << attached << "+ " << c.module;
  }
}

struct NamedModule : platform::Module {
  explicit NamedModule(const char* name) : name_(name) {}
  const char* name() const override { return name_; }
  const char* name_;
};
struct Canvas : NamedModule {
  Canvas() : NamedModule("ui") {}
};
struct Animation : NamedModule {
  Animation() : NamedModule("anim") {}
};

TEST(FrameOrder, TheEngineLogsAnAttachOutOfOrderAndAttachesWhereAsked) {
  platform::log::Capture log;
  platform::Engine engine;
  engine.addModule<Animation>();
  engine.addModule<Canvas>();
  EXPECT_TRUE(log.contains("module order: \"ui\" is attached after \"anim\", but \"anim\" must come after \"ui\""));
  EXPECT_EQ(engine.moduleNames(), (std::vector<std::string_view>{"anim", "ui"}));
}

// The modules of a run, in attach order, must be rows of the table in its order, and break no
// rule: a module missing from the table, or runtime.cpp and the table drifting apart, fails here.
void expectFollowsTheTable(const platform::Engine& engine) {
  const auto& table = platform::frameOrder();
  size_t row = 0;
  for (std::string_view name : engine.moduleNames()) {
    while (row < table.size() && table[row].module != name) ++row;
    ASSERT_LT(row, table.size()) << "\"" << name << "\" is not in frame_order.h's table, or not at its row";
  }
}

TEST(FrameOrder, AStandardRunAndItsWindowAttachInTheTablesOrder) {
  bdtest::TempDir dir("busduty-frame-order");
  platform::log::Capture log;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true}, {.persistentPrefs = false});
  expectFollowsTheTable(engine);
  EXPECT_EQ(engine.moduleNames().size(), platform::frameOrder().size() - 4)
      << "every row but the sound device and the drawing run's three (render, input devices, window)";
  std::string error;
  if (platform::render::addRenderModule(engine, {.offscreen = true}, &error)) expectFollowsTheTable(engine);
  EXPECT_FALSE(log.contains("module order:"));
}

// The rows of docs/engine.md's table ("| module | comes after | why |"): each module and what it
// comes after, as backquoted names.
std::vector<std::pair<std::string, std::vector<std::string>>> documentedOrder() {
  std::ifstream in(std::string(BUSDUTY_SOURCE_DIR) + "/docs/engine.md");
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  std::string line;
  bool inTable = false;
  auto quoted = [](const std::string& cell) {
    std::vector<std::string> names;
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
      const size_t b = cell.find('`', a + 1);
      if (b == std::string::npos) break;
      names.push_back(cell.substr(a + 1, b - a - 1));
      a = b;
    }
    return names;
  };
  while (std::getline(in, line)) {
    if (line.rfind("| module | comes after |", 0) == 0) {
      inTable = true;
      std::getline(in, line);  // the rule under the header
      continue;
    }
    if (!inTable) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::stringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(cell);
    if (cells.size() < 2) break;
    const auto module = quoted(cells[0]);
    rows.emplace_back(module.empty() ? cells[0] : module[0], quoted(cells[1]));
  }
  return rows;
}

TEST(FrameOrder, DocsEngineMdListsTheTableAsTheCodeHasIt) {
  std::vector<std::pair<std::string, std::vector<std::string>>> code;
  for (const auto& rule : platform::frameOrder())
    code.emplace_back(std::string(rule.module), std::vector<std::string>(rule.after.begin(), rule.after.end()));
  const auto doc = documentedOrder();
  ASSERT_FALSE(doc.empty()) << "docs/engine.md has no \"| module | comes after | why |\" table";
  EXPECT_EQ(doc, code);
}

}  // namespace
