// Handles, lifecycle order and deferred destruction.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "tests/platform/core_fixtures.h"

using namespace platform;
using coretest::journal;
using coretest::Recorder;

namespace {

// The node takes ownership, and the returned pointer is borrowed and ends with the node. The cast
// back is sound because the object was made as a Recorder just above.
Recorder* addRecorder(Node* n, const std::string& label) {
  auto r = std::make_unique<Recorder>();
  r->label = label;  // before it is added: awake already reports under this label
  return static_cast<Recorder*>(n->addComponent(std::move(r)));
}

TEST(Handles, StaleHandlesResolveToNullAfterTheDestroyFlush) {
  coretest::CoreEngine e;
  Node* a = Node::create("a");
  Ref<Node> ref(a);
  Ref<Recorder> comp(addRecorder(a, "a"));
  destroy(a);
  EXPECT_EQ(ref.get(), a) << "destroy is deferred: the object lives until the end of the frame";
  e.engine.step();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(comp.get(), nullptr) << "components go with their node";

  // The freed slot is reused by the next object: the old handle must not see it.
  Node* b = Node::create("b");
  // Same index, different object: the slot number alone can't tell the two apart, so the old
  // handle must be refused by something else it carries.
  EXPECT_EQ(Ref<Node>(b).handle().index, ref.handle().index);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(Ref<Node>(b).get(), b);
}

TEST(Handles, RefCastChecksTheRuntimeType) {
  coretest::CoreEngine e;
  Node* n = Node::create("n");
  Ref<Component> c(addRecorder(n, "x"));
  EXPECT_NE(refCast<Recorder>(c).get(), nullptr);
  EXPECT_EQ(refCast<Button>(c).get(), nullptr);
}

// The handle is declared outside the scope, so it is still there when its engine is gone. The new
// engine's node may land in the same slot, and the old handle must not resolve to it.
TEST(Handles, RefsOutliveTheirEngine) {
  Ref<Node> kept;
  {
    coretest::CoreEngine e;
    kept = Node::create("gone");
  }
  coretest::CoreEngine again;
  Node::create("new");
  EXPECT_EQ(kept.get(), nullptr);
}

struct LifecycleCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything and must work
  // through the engine they are given.
  void (*act)(Engine&);
  std::vector<std::string> expected;
};

class LifecycleOrder : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOrder, HooksRunInTheDocumentedOrder) {
  coretest::CoreEngine e;
  GetParam().act(e.engine);
  // The whole journal is compared, so an extra hook call fails a case just as a missing one does.
  EXPECT_EQ(journal(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleOrder,
    ::testing::Values(
        LifecycleCase{"AddToActiveNode",
                      [](Engine& en) {
                        // Awake and enable come at once when the component is added; start waits
                        // for the step, which then runs the first update as well.
                        addRecorder(Node::create("n"), "a");
                        en.step();
                      },
                      {"a:awake", "a:enable", "a:start", "a:update", "a:late"}},
        LifecycleCase{"InactiveNodeWaitsForActivation",
                      [](Engine& en) {
                        Node* n = Node::create("n");
                        n->setActive(false);
                        addRecorder(n, "a");
                        en.step();
                        // Marks the point of activation. Nothing stands before it in the expected
                        // list, so the step on the inactive node called no hook.
                        journal().push_back("--");
                        n->setActive(true);
                        en.step();
                      },
                      {"--", "a:awake", "a:enable", "a:start", "a:update", "a:late"}},
        LifecycleCase{"DisabledBehaviourIsCreatedButNotStarted",
                      [](Engine& en) {
                        Node* n = Node::create("n");
                        n->setActive(false);
                        // Disabled while the node is still inactive, before any hook has run.
                        // Activation then wakes it, but enable, start and update stay away.
                        addRecorder(n, "a")->setEnabled(false);
                        n->setActive(true);
                        en.step();
                      },
                      {"a:awake"}},
        LifecycleCase{"ParentBeforeChildrenOnActivation",
                      [](Engine& en) {
                        Node* p = Node::create("p");
                        p->setActive(false);
                        addRecorder(p, "p");
                        addRecorder(Node::create("c", p), "c");
                        // Activation finishes awake and enable for the parent before it goes to
                        // the child. In the step the order is by phase: start for both, then
                        // update for both, then late for both.
                        p->setActive(true);
                        en.step();
                      },
                      {"p:awake", "p:enable", "c:awake", "c:enable", "p:start", "c:start", "p:update", "c:update",
                       "p:late", "c:late"}},
        LifecycleCase{"DestroyDuringFrameIsDeferredChildrenFirst",
                      [](Engine& en) {
                        Node* p = Node::create("p");
                        addRecorder(p, "p");
                        addRecorder(Node::create("c", p), "c");
                        en.step();
                        journal().clear();
                        // Called before the step, yet the frame still updates both nodes, and the
                        // flush comes after late. Disable goes from parent to child, destroy from
                        // child to parent.
                        destroy(p);
                        en.step();
                      },
                      {"p:update", "c:update", "p:late", "c:late", "p:disable", "c:disable", "c:destroy",
                       "p:destroy"}},
        LifecycleCase{"ReparentUnderInactiveParentDisables",
                      [](Engine& en) {
                        Node* off = Node::create("off");
                        off->setActive(false);
                        Node* n = Node::create("n");
                        addRecorder(n, "a");
                        en.step();
                        journal().clear();
                        // The disable comes from the move itself or the step after it; either way
                        // the node gets no update under the inactive parent, and it is not
                        // destroyed.
                        n->setParent(off);
                        en.step();
                      },
                      {"a:disable"}},
        LifecycleCase{"AddedDuringFrameStartsNextFrame",
                      [](Engine& en) {
                        en.step();
                        // Added after one step has ended: awake and enable are written before the
                        // marker, and start belongs to the next step.
                        addRecorder(Node::create("n"), "late");
                        journal().push_back("--");
                        en.step();
                      },
                      {"late:awake", "late:enable", "--", "late:start", "late:update", "late:late"}}),
    [](const auto& info) { return std::string(info.param.name); });

class Thrower : public Behaviour {
  BD_TYPE(Thrower)
 public:
  int updates = 0;

 protected:
  void update() override {
    // Counted before the throw, so the count tells how often the hook was entered.
    ++updates;
    throw std::runtime_error("boom");
  }
};

TEST(Lifecycle, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  coretest::CoreEngine e;
  log::Capture capture;
  Node* n = Node::create("bad");
  auto* t = n->addComponent<Thrower>();
  addRecorder(Node::create("next"), "after");
  // Two frames show that a throw does not switch the behaviour off: it is called and fails again
  // in the second, and the node after it is updated both times.
  e.engine.stepFrames(2);
  EXPECT_EQ(t->updates, 2);
  EXPECT_TRUE(capture.contains("Exception in update of bad (Thrower): boom"));
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "after:update"), 2);
}

// Overrides update only, so after its first frame the frame loop stops walking the other
// phases; a behaviour that overrides them must still get them once it joins.
struct UpdateOnly : Behaviour {
  BD_TYPE(UpdateOnly)
  int updates = 0;
  // The count is raised before it is compared, so it starts at 1 and the default of -1 does not
  // match. Testing for equality makes the spawn happen once.
  int spawnAtUpdate = -1;  // adds a Recorder from inside update, at this update count
  void update() override {
    if (++updates == spawnAtUpdate) addRecorder(Node::create("joiner"), "joiner");
  }
};

struct JoinCase {
  const char* name;
  bool fromInsideAFrame;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class SkippedPhases : public ::testing::TestWithParam<JoinCase> {};

TEST_P(SkippedPhases, RunAgainForABehaviourThatJoinsLater) {
  coretest::CoreEngine e;
  auto* u = Node::create("u")->addComponent<UpdateOnly>();
  e.engine.stepFrames(3);  // late, fixed and GUI have been seen to be unused
  if (GetParam().fromInsideAFrame)
    u->spawnAtUpdate = u->updates + 1;
  else
    addRecorder(Node::create("joiner"), "joiner");
  // When joining from inside an update, u has 3 updates, so the joiner is made in the 4th frame
  // and has at least frames 5 and 6 for its late hook. That is why the check below asks for 2 and
  // not 3.
  e.engine.stepFrames(3);
  EXPECT_GE(std::count(journal().begin(), journal().end(), "joiner:late"), 2) << ::testing::PrintToString(journal());
}

INSTANTIATE_TEST_SUITE_P(Cases, SkippedPhases,
                         ::testing::Values(JoinCase{"between_frames", false}, JoinCase{"from_an_update", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaves its parent while the parent's activation walks its children.
struct Runaway : Behaviour {
  BD_TYPE(Runaway)
  void awake() override { node()->setParent(nullptr); }
};

// The runaway is the first child, so when its awake takes it out of the list the sibling moves up
// one place. A walk by position over the live list would step past the sibling.
TEST(Lifecycle, AChildLeavingDuringActivationDoesNotHideItsSiblings) {
  coretest::CoreEngine e;
  Node* p = Node::create("p");
  p->setActive(false);
  Node::create("runaway", p)->addComponent<Runaway>();
  addRecorder(Node::create("sibling", p), "sibling");
  p->setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"sibling:awake", "sibling:enable"}));
  EXPECT_EQ(SceneManager::activeScene()->findRoot("runaway")->parent(), nullptr);
  // As a root it no longer depends on the old parent and must end up active itself.
  EXPECT_TRUE(SceneManager::activeScene()->findRoot("runaway")->activeInHierarchy());
}

// Adds components to its own node while that node is being destroyed.
struct Grower : Behaviour {
  BD_TYPE(Grower)
  void onDestroy() override {
    // Enough additions to make a typical growing list move its storage while the node is going
    // through its components, so a walk that held on to the old storage would break.
    for (int i = 0; i < 16; ++i) node()->addComponent<Recorder>();
  }
};

TEST(Lifecycle, AnOnDestroyThatAddsComponentsToItsNodeIsSafe) {
  coretest::CoreEngine e;
  Node* n = Node::create("grower");
  n->addComponent<Grower>();
  // Must be added after the grower: its onDestroy is the one that a disturbed walk would miss or
  // repeat.
  addRecorder(n, "last");
  Ref<Node> ref(n);
  destroy(n);
  e.engine.step();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "last:destroy"), 1)
      << "the component after the grower still gets its onDestroy";
}

// Throws an int, which a handler for std::exception does not catch, so the log can say no more
// than "unknown exception".
struct PauseThrower : Behaviour {
  BD_TYPE(PauseThrower)
  void onApplicationPause(bool) override { throw 42; }
};

TEST(Lifecycle, AnyExceptionFromOnApplicationPauseIsLoggedNotThrown) {
  coretest::CoreEngine e;
  log::Capture capture;
  Node::create("p")->addComponent<PauseThrower>();
  e.engine.step();
  EXPECT_NO_THROW(e.engine.applicationPause(true));
  EXPECT_TRUE(capture.contains("Exception in onApplicationPause of p (PauseThrower): unknown exception"));
}

// The result starts as true, so finding false afterwards proves both that update ran and that the
// load was refused.
struct Loader : Behaviour {
  BD_TYPE(Loader)
  bool result = true;
  void update() override { result = SceneManager::loadSceneNow("Sample"); }
};

TEST(Lifecycle, LoadSceneNowInsideAFrameIsRefusedWithTheFix) {  coretest::CoreEngine e;
  log::Capture capture;
  auto* l = Node::create("l")->addComponent<Loader>();
  e.engine.step();
  EXPECT_FALSE(l->result);
  EXPECT_TRUE(capture.contains("use SceneManager::loadScene"));
}

TEST(Persistence, DontDestroyOnLoadSurvivesASceneLoad) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  Node* keeper = Node::create("Keeper");
  addRecorder(keeper, "k");
  dontDestroyOnLoad(keeper);
  // Holds the old copy by handle. After the reload the same path finds a new node, so a lookup by
  // path alone could not show that the old one went.
  Ref<Node> counter(SceneManager::findNode("/Canvas/Counter"));
  // Here the load is requested and then carried out by the step, unlike loadSceneNow above, whose
  // scene is there when it returns.
  SceneManager::loadScene("Sample");
  e.engine.step();
  EXPECT_EQ(counter.get(), nullptr) << "the old scene's nodes go";
  EXPECT_NE(SceneManager::findNode("/Canvas/Counter"), nullptr) << "the new copy is loaded";
  EXPECT_NE(SceneManager::findNode("/Keeper"), nullptr);
  // Finding a Keeper by path is not enough, so the journal must also show that its component was
  // not destroyed on the way.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "k:destroy"), 0);
}

}  // namespace
