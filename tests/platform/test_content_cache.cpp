// Content loaded once per run: file reads per load, shared assets, prefab nesting through the
// cache, direct copies of live nodes, and scene reads on a worker for async loads.
#include <gtest/gtest.h>

#include <functional>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "tests/platform/core_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace platform;
using coretest::ClickCounter;

namespace {

// A button prefab that uses a label prefab; "Many" uses the button 40 times and one clip twice.
const char* kLabel = R"({"name": "Label", "components": [{"type": "Text", "text": "label"}]})";
const char* kButton = R"({"name": "Button", "components": [{"type": "Image", "sprite": "ui/button"}, {"type": "Button"}],
  "children": [{"name": "Label", "prefab": "ui/label", "components": [{"type": "Text", "text": "Button"}]}]})";
const char* kOther = R"({"nodes": [{"name": "Home", "children": [{"name": "A", "prefab": "ui/label"}, {"name": "B", "prefab": "ui/label"}]}]})";
// Widget holds the kinds of reference a copy has to handle: an absolute path to a node outside it,
// a child by name, null, and "." for itself. total is 7 in the file, so a live value can be told
// from the stored one.
const char* kCopyable = R"({"nodes": [{"name": "Root", "children": [
  {"name": "Outer"},
  {"name": "Widget", "tag": "T", "layer": 3, "position": [1, 2, 3], "rotation": [10, 20, 30], "scale": [2, 2, 2],
   "components": [
     {"type": "ClickCounter", "total": 7, "label": "Shown", "targets": ["/Root/Outer", "Inner", null, "."]},
     {"type": "AudioSource", "clip": "beep", "enabled": false},
     {"type": "Button", "onClick": [{"target": ".", "component": "ClickCounter", "method": "Add", "int": 5}]}],
   "children": [{"name": "Shown", "components": [{"type": "Text", "text": "0"}]}, {"name": "Inner", "active": false}]}
]}]})";

std::string manyButtons() {
  std::string s = R"({"nodes": [{"name": "Canvas", "children": [)";
  for (int i = 0; i < 40; ++i) {
    s += R"({"name": "B)" + std::to_string(i) + R"(", "prefab": "ui/button")";
    // B0 alone overrides the label inside the prefab, by giving a child of the same name. If
    // building B0 wrote that into the cached prefab, later buttons would show FIRST too.
    if (i == 0) s += R"(, "children": [{"name": "Label", "components": [{"type": "Text", "text": "FIRST"}]}])";
    s += "},";
  }
  s += R"({"name": "Sound", "components": [{"type": "AudioSource", "clip": "beep"}]},
          {"name": "Sound2", "components": [{"type": "AudioSource", "clip": "beep"}]}]}]})";
  return s;
}

// An engine over an assets folder of its own, which each test fills.
struct ContentEngine {
  // Both folders are declared before the engine, so they exist when it is constructed and go away
  // after it is destroyed.
  bdtest::TempDir data;
  bdtest::TempDir assets{"busduty-test-assets"};
  StandardEngine engine;
  ContentEngine() : engine({.dataDir = data.path(), .assetsDir = assets.path(), .headless = true}) {
    // This must come before Copyable is loaded, because that scene names the component type and
    // the onClick method "Add" as strings.
    registerType<ClickCounter>().method("Add", &ClickCounter::Add).method("Tapped", &ClickCounter::Tapped);
    std::filesystem::create_directories(assets / "audio");
    std::filesystem::copy_file(coretest::fixtureAssets() / "audio" / "beep.wav", assets / "audio" / "beep.wav");
    write("prefabs/ui/label.prefab.json", kLabel);
    write("prefabs/ui/button.prefab.json", kButton);
    write("scenes/Many.scene.json", manyButtons());
    write("scenes/Other.scene.json", kOther);
    write("scenes/Copyable.scene.json", kCopyable);
  }
  void write(const std::string& file, const std::string& text) { bdtest::writeFile(assets / file, text); }
  // Steps frames until the async load is done (at most 10); returns its progress, frame by frame.
  std::vector<float> finish(const std::shared_ptr<SceneLoadOperation>& op) {
    std::vector<float> seen;
    // An operation that is already done takes no step, so the size of the result is the number of
    // frames it took. The bound keeps a load that does not end from hanging the test; the
    // operation is then still not done.
    for (int i = 0; i < 10 && !op->isDone(); ++i) {
      engine.step();
      seen.push_back(op->progress());
    }
    return seen;
  }
};

Text* labelOf(const char* path) { return SceneManager::findNode(path)->getComponent<Text>(); }

TEST(ContentCache, EachFileIsReadOncePerRunHoweverOftenItIsUsed) {
  ContentEngine e;
  struct Step {
    const char* what;
    std::function<void()> run;
    long reads;
  };
  // The steps share one engine and depend on their order. Many costs four reads although it uses
  // the button 40 times and the clip twice, and the button's sprite adds none. Other then costs
  // one, its scene file, because ui/label is cached by that time.
  const Step steps[] = {
      {"first load: the scene, two prefabs, one clip", [] { ASSERT_TRUE(SceneManager::loadSceneNow("Many")); }, 4},
      {"the same scene again", [] { ASSERT_TRUE(SceneManager::loadSceneNow("Many")); }, 0},
      {"copies of a prefab the scene used",
       [] {
         for (int i = 0; i < 3; ++i) ASSERT_NE(scene_data::instantiatePrefab("ui/button"), nullptr);
       },
       0},
      {"another scene sharing a prefab", [] { ASSERT_TRUE(SceneManager::loadSceneNow("Other")); }, 1},
      {"the first scene, asynchronously",
       [&e] {
         auto op = SceneManager::loadSceneAsync("Many");
         e.finish(op);
         ASSERT_FALSE(op->failed());
       },
       0},
  };
  for (const auto& step : steps) {
    const long before = assets::fileReads();
    // An ASSERT that fails inside run leaves just that lambda, so the count below is still
    // checked.
    step.run();
    EXPECT_EQ(assets::fileReads() - before, step.reads) << step.what;
  }
  EXPECT_EQ(labelOf("/Canvas/B0/Label")->text, "FIRST");
  EXPECT_EQ(labelOf("/Canvas/B39/Label")->text, "Button") << "one use's override stays out of the shared prefab";
  auto* first = SceneManager::findNode("/Canvas/Sound")->getComponent<AudioSource>();
  auto* second = SceneManager::findNode("/Canvas/Sound2")->getComponent<AudioSource>();
  ASSERT_NE(first->clip, nullptr);
  EXPECT_EQ(first->clip, second->clip) << "one clip object shared by its users";
}

TEST(ContentCache, CachedDefinitionsAreNotChangedByWhatIsBuiltFromThem) {
  ContentEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Many"));
  // This edits the live node, not the definition it was built from, so both the next prefab copy
  // and the reloaded scene must come out with the file's text.
  labelOf("/Canvas/B1/Label")->text = "edited";
  Node* copy = scene_data::instantiatePrefab("ui/button");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(buttonLabel(*copy)->text, "Button") << "the scene's override and the live edit stay out";
  buttonLabel(*copy)->text = "edited too";
  EXPECT_EQ(buttonLabel(*scene_data::instantiatePrefab("ui/button"))->text, "Button");
  ASSERT_TRUE(SceneManager::loadSceneNow("Many"));
  EXPECT_EQ(labelOf("/Canvas/B1/Label")->text, "Button");
  EXPECT_EQ(labelOf("/Canvas/B0/Label")->text, "FIRST");
}

TEST(ContentCache, AssetsBelongToOneEngine) {
  AudioClip fromFirst;
  {
    ContentEngine e;
    ASSERT_TRUE(SceneManager::loadSceneNow("Many"));
    fromFirst = SceneManager::findNode("/Canvas/Sound")->getComponent<AudioSource>()->clip;
    EXPECT_EQ(assets::sprite("ui/button"), assets::sprite("ui/button"));
  }
  ContentEngine e;
  const long before = assets::fileReads();
  ASSERT_TRUE(SceneManager::loadSceneNow("Many"));
  EXPECT_EQ(assets::fileReads() - before, 4) << "a new engine reads its files again";
  EXPECT_NE(SceneManager::findNode("/Canvas/Sound")->getComponent<AudioSource>()->clip, fromFirst);
}

// Prefab nesting counts levels from the scene down, also when the nested prefabs were cached by
// an earlier, shallower use.
TEST(ContentCache, ThePrefabNestingLimitHoldsThroughTheCache) {
  ContentEngine e;
  // p1 uses p2 and so on up to p17, which uses nothing. Starting at pN therefore nests 18 - N
  // levels: p2 gives 16, the most that loads, p1 gives 17 and p3 gives 15.
  for (int k = 1; k <= 17; ++k) {
    const std::string next = k < 17 ? R"(, "children": [{"name": "Next", "prefab": "chain/p)" + std::to_string(k + 1) + "\"}]" : "";
    e.write("prefabs/chain/p" + std::to_string(k) + ".prefab.json", R"({"name": "P)" + std::to_string(k) + "\"" + next + "}");
  }
  e.write("prefabs/wrap.prefab.json", R"({"name": "Wrap", "children": [{"name": "In", "prefab": "chain/p2"}]})");
  e.write("prefabs/self.prefab.json", R"({"name": "Self", "children": [{"name": "Again", "prefab": "self"}]})");
  struct Case {
    const char* prefab;
    bool loads;
  };
  // The order matters. chain/p2 loads first and leaves p2 to p17 cached; wrap then adds one level
  // above p2, making 17, and must fail although everything below it has just loaded. chain/p3
  // shows that a shorter chain still loads after two failures. self uses itself, so the limit is
  // what ends it.
  const Case cases[] = {{"chain/p2", true}, {"wrap", false}, {"chain/p1", false}, {"chain/p3", true}, {"self", false}};
  int i = 0;
  for (const auto& c : cases) {
    // Each case gets a scene name of its own: a scene file is read once per run, so rewriting a
    // single file would bring back the first case's content.
    const std::string scene = "Nest" + std::to_string(i++);
    e.write("scenes/" + scene + ".scene.json", std::string(R"({"nodes": [{"name": "Top", "prefab": ")") + c.prefab + "\"}]}");
    std::string error;
    EXPECT_EQ(SceneManager::loadSceneNow(scene, &error), c.loads) << c.prefab << ": " << error;
    if (!c.loads) {
      EXPECT_NE(error.find("prefabs nest more than 16 deep"), std::string::npos) << error;
    }
  }
}

// Hostile scene files: each load fails with one error naming the scene and, where one is to
// blame, the prefab, before it costs much memory or stack. The files are generated here.
TEST(ContentCache, HostileScenesAndPrefabsAreOneErrorEach) {
  ContentEngine e;
  // Children nested 16,000 deep in one file.
  std::string deepChildren;
  // Each level opens an object and an array, so 16,000 nodes make about 32,000 JSON levels,
  // against a limit of 128.
  for (int i = 0; i < 16000; ++i) deepChildren += R"({"name": "N", "children": [)";
  for (int i = 0; i < 16000; ++i) deepChildren += "]}";
  deepChildren = R"({"nodes": [)" + deepChildren + "]}";
  // A field value nested 100,000 deep.
  const std::string deepField = R"({"nodes": [{"name": "A", "components": [{"type": "Text", "text": )" +
                                std::string(100000, '[') + std::string(100000, ']') + "}]}]}";
  // Five prefabs of ten nested levels, each using the next at its bottom: 50 levels in all.
  for (int k = 0; k < 5; ++k) {
    // open leaves the tenth object, L9, unclosed so that next can become its children; the "}" in
    // the write below closes it. close grows at the front because inner levels have to close
    // first. Each file stays well below 128 JSON levels, and five prefabs stay below the nesting
    // limit of 16, so it is the sum of the node levels, 50, that exceeds 48.
    std::string open, close;
    for (int level = 0; level < 10; ++level) {
      open += R"({"name": "L)" + std::to_string(level) + "\"" + (level < 9 ? R"(, "children": [)" : "");
      close = (level < 9 ? "]}" : "") + close;
    }
    const std::string next = k < 4 ? R"(, "children": [{"name": "Next", "prefab": "tall/p)" + std::to_string(k + 1) + "\"}]" : "";
    e.write("prefabs/tall/p" + std::to_string(k) + ".prefab.json", open + next + "}" + close);
  }
  // Nine small prefabs, each using the next eight times: 8^8 copies of the last.
  for (int k = 0; k < 9; ++k) {
    std::string children;
    // The test k < 8 leaves p8 without children and so ends the chain. 8^8 is 16,777,216 copies,
    // yet the prefabs nest just nine deep, so the depth limits do not stop this one and the limit
    // on the size of the whole load has to.
    for (int i = 0; k < 8 && i < 8; ++i)
      children += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) + R"(", "prefab": "bomb/p)" +
                  std::to_string(k + 1) + R"(", "components": [{"type": "Text", "text": "a label with some text in it"}]})";
    e.write("prefabs/bomb/p" + std::to_string(k) + ".prefab.json",
            R"({"name": "P", "components": [{"type": "Text", "text": "some text"}], "children": [)" + children + "]}");
  }
  // The file exists where "../evil" would lead, so that case fails because of the name and not
  // because there is nothing to read.
  e.write("evil.prefab.json", R"({"name": "Evil"})");  // in assets/, outside assets/prefabs
  e.write("prefabs/ok.prefab.json", R"({"name": "Ok"})");
  bdtest::writeFile(e.data / "outside.prefab.json", R"({"name": "Outside"})");
  // The name "linked" is plain and would pass a check of names alone. What lies outside is the
  // place the link leads to, so the path has to be resolved to notice it.
  std::filesystem::create_symlink(e.data / "outside.prefab.json", e.assets / "prefabs" / "linked.prefab.json");
  const auto usePrefab = [](const std::string& name) {
    return R"({"nodes": [{"name": "Top", "children": [{"name": "Use", "prefab": ")" + name + "\"}]}]}";
  };
  const struct {
    const char* scene;
    std::string text;
    const char* error;  // found in the message; empty: loads
  } cases[] = {
      {"Fine", usePrefab("ok"), ""},
      {"DeepChildren", deepChildren, "DeepChildren.scene.json: nests more than 128 deep"},
      {"DeepField", deepField, "DeepField.scene.json: nests more than 128 deep"},
      {"TallPrefabs", usePrefab("tall/p0"), "nodes nest more than 48 deep"},
      {"Bomb", usePrefab("bomb/p0"), "makes this load larger than 500000 JSON values"},
      {"Escape", usePrefab("../evil"), "prefab name \"../evil\" must be a relative name below assets/prefabs"},
      {"Absolute", usePrefab((e.data / "outside").string()), "must be a relative name below assets/prefabs"},
      {"Linked", usePrefab("linked"), "/Use: prefab \"linked\" leads outside assets/prefabs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    e.write(std::string("scenes/") + c.scene + ".scene.json", c.text);
    std::string error;
    const bool loaded = SceneManager::loadSceneNow(c.scene, &error);
    // Fine uses the same usePrefab wrapper as most of the failing cases. Its success shows that
    // their errors come from the prefab they name and not from the wrapper.
    if (!*c.error) {
      EXPECT_TRUE(loaded) << error;
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find(std::string(c.scene) + ".scene.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// It has a type name, but ContentEngine does not register it, so the registry cannot make one. The
// failing copy at the end of the next test needs such a component.
class Unlisted final : public Behaviour {
  BD_TYPE(Unlisted)
};

TEST(ContentCache, ACopyEqualsTheOriginalAndPointsInsideItself) {
  ContentEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Copyable"));
  Node* widget = SceneManager::findNode("/Root/Widget");
  widget->getComponent<ClickCounter>()->total = 9;  // live state, not the file's
  const long reads = assets::fileReads();
  Node* copy = scene_data::instantiate(*widget, SceneManager::findNode("/Root"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(assets::fileReads(), reads);
  EXPECT_EQ(scene_data::writeNode(*copy), scene_data::writeNode(*widget)) << "every field, inner references relative";
  EXPECT_EQ(copy->localRotation(), widget->localRotation());
  EXPECT_TRUE(copy->activeInHierarchy());

  auto* counter = copy->getComponent<ClickCounter>();
  EXPECT_EQ(counter->total, 9);
  EXPECT_EQ(counter->label.get(), copy->find("Shown")->getComponent<Text>());
  ASSERT_EQ(counter->targets.size(), 4u);
  EXPECT_EQ(counter->targets[0].get(), SceneManager::findNode("/Root/Outer")) << "outside: the same target";
  EXPECT_EQ(counter->targets[1].get(), copy->find("Inner"));
  EXPECT_FALSE(counter->targets[2].isSet());
  EXPECT_EQ(counter->targets[3].get(), copy);
  auto* button = copy->getComponent<Button>();
  ASSERT_EQ(button->onClick.size(), 1u);
  EXPECT_EQ(button->onClick[0].target.get(), copy);
  EXPECT_EQ(button->onClick[0].intArgument, 5);
  // The file gives just "int" for this call, so the copy must keep the bool argument unset rather
  // than turn it into false.
  EXPECT_FALSE(button->onClick[0].boolArgument.has_value());
  // The live value 9 plus the 5 bound in onClick makes 14. If the copied button still pointed at
  // the original, the original would become 14 instead, which the check after next would catch.
  button->click();
  EXPECT_EQ(counter->total, 14) << "the copy's button calls the copy's counter";
  EXPECT_EQ(widget->getComponent<ClickCounter>()->total, 9);
  auto* sound = copy->getComponent<AudioSource>();
  EXPECT_FALSE(sound->enabled());
  EXPECT_EQ(sound->clip, widget->getComponent<AudioSource>()->clip) << "the clip is shared, not reloaded";

  // A component the registry can't make: no copy, one error, nothing left behind.
  widget->find("Inner")->addComponent<Unlisted>();
  // Counted after Unlisted was added, so the original's new component is part of the baseline.
  // That component sits on a child of Widget, so a higher count afterwards would mean that parts
  // built before the failure were left behind.
  const size_t objects = ObjectTable::liveCount();
  const size_t roots = SceneManager::activeScene()->roots().size();
  EXPECT_EQ(scene_data::instantiate(*widget), nullptr);
  EXPECT_EQ(ObjectTable::liveCount(), objects);
  EXPECT_EQ(SceneManager::activeScene()->roots().size(), roots);
}

struct BadAsync {
  const char* name;
  const char* scene;  // null: no file at all
  const char* expected;
};

class BadAsyncLoads : public ::testing::TestWithParam<BadAsync> {};

TEST_P(BadAsyncLoads, FailWithTheNamedErrorAndKeepTheCurrentScene) {
  ContentEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Other"));
  if (GetParam().scene) e.write("scenes/Bad.scene.json", GetParam().scene);
  // Empties any error left from earlier, so that the text taken below belongs to this load.
  SceneManager::takeLoadError();
  auto op = SceneManager::loadSceneAsync("Bad");
  const auto progress = e.finish(op);
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  // Progress may not go backwards, and a failed load ends at 1 as well, so failed() and not the
  // progress tells how a load went.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(op->progress(), 1.0f);
  const std::string error = SceneManager::takeLoadError();
  EXPECT_NE(error.find("Bad.scene.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_NE(SceneManager::findNode("/Home/A"), nullptr) << "the current scene stays";
}

// Two rows are about the scene file itself, missing or cut short, and two about something it names
// that does not exist; in both kinds the message must carry the scene file's name. The name column
// becomes part of the test's name, so it must be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, BadAsyncLoads,
    ::testing::Values(BadAsync{"MissingFile", nullptr, "file not found"},
                      BadAsync{"NotJson", "{\"nodes\": [", "not valid JSON"},
                      BadAsync{"MissingPrefab", R"({"nodes": [{"name": "A", "prefab": "ui/none"}]})", "prefab \"ui/none\" not found"},
                      BadAsync{"MissingClip", R"({"nodes": [{"name": "A", "components": [{"type": "AudioSource", "clip": "nope"}]}]})",
                               "AudioSource.clip: audio clip \"nope\" not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentCache, AnAsyncLoadReadsOnAWorkerAndTheEngineKeepsWhatItRead) {
  ContentEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Other"));
  // Loading Other first has put ui/label in the cache, so Many's four files cost three reads here
  // instead of four.
  const long before = assets::fileReads();
  auto op = SceneManager::loadSceneAsync("Many");
  e.engine.step();
  EXPECT_FALSE(op->isDone()) << "the switch waits a frame: the loading screen shows";
  EXPECT_NE(SceneManager::findNode("/Home"), nullptr);
  const auto progress = e.finish(op);
  ASSERT_TRUE(op->isDone());
  ASSERT_FALSE(op->failed());
  EXPECT_EQ(progress.size(), 1u) << "headless: the switch comes at the end of the next frame";
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(assets::fileReads() - before, 3) << "the scene, the button prefab and the clip; the label was read";
  ASSERT_NE(SceneManager::findNode("/Canvas/Sound")->getComponent<AudioSource>()->clip, nullptr);
  const long after = assets::fileReads();
  // A blocking load of the same scene now costs no read, so what the worker read has ended up in
  // the cache that both ways of loading use.
  ASSERT_TRUE(SceneManager::loadSceneNow("Many"));
  EXPECT_EQ(assets::fileReads(), after);

  // A newer request replaces one still reading; only the newer one switches.
  auto older = SceneManager::loadSceneAsync("Copyable");
  // This call ends the older operation as failed at once, before any step. That /Root is absent at
  // the end shows that its scene was not switched in later either.
  auto newer = SceneManager::loadSceneAsync("Other");
  EXPECT_TRUE(older->isDone() && older->failed());
  e.finish(newer);
  EXPECT_FALSE(newer->failed());
  EXPECT_NE(SceneManager::findNode("/Home"), nullptr);
  EXPECT_EQ(SceneManager::findNode("/Root"), nullptr);
}

}  // namespace

// Names from scene data become paths below an assets folder; none may reach outside it.
TEST(AssetNames, OnlyPlainRelativeNamesPass) {
  struct Case {
    const char* name;
    bool ok;
  };
  // A dot inside a part passes, as in bus-body.v2, but a part that is just "." or ".." fails. So
  // does an empty part, which a leading, doubled or trailing slash makes. Spaces, backslashes and
  // the non-ASCII bytes of the last row are refused too.
  const Case cases[] = {
      {"ui/button_next", true},   {"vehicles/bus-body.v2", true}, {"a", true},
      {"", false},                {"/etc/passwd", false},         {"../secrets", false},
      {"ui/../../x", false},      {"ui//button", false},          {"ui/", false},
      {"ui/./button", false},     {"ui\\button", false},          {"ui/but ton", false},
      {"ui/\xC3\xA9t\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(assets::isAssetName(c.name), c.ok) << c.name;
  // The longest name that passes has 200 characters; the two checks sit on either side of that
  // limit.
  EXPECT_FALSE(assets::isAssetName(std::string(201, 'a')));
  EXPECT_TRUE(assets::isAssetName(std::string(200, 'a')));
}
