// Events: throwing handlers, subscribers that go away mid-raise, and connections (scoped
// subscriptions) that are moved, dropped, or outlive their event. Run under the sanitizers a
// use of a freed subscriber or of a moved handler fails loudly.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "tests/platform/core_fixtures.h"

using namespace platform;

namespace {

// Records what it saw; holds its subscription as a member, as subscribers are meant to.
struct Watcher : Behaviour {
  BD_TYPE(Watcher)
  std::vector<int> seen;
  Connection link;
  std::function<void()> onCall;  // what the handler does besides recording
  void OnValue(int v) {
    seen.push_back(v);
    if (onCall) onCall();
  }
};

struct PlainSubscriber {
  int calls = 0;
  void OnValue(int) {
    ++calls;
    throw std::runtime_error("plain boom");
  }
};

// ---- a handler that throws ----------------------------------------------------------------

struct ThrowCase {
  const char* name;
  std::function<void()> thrower;
  const char* logged;
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class EventHandlerThrows : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(EventHandlerThrows, IsLoggedLaterHandlersRunAndTheEventStaysUsable) {
  coretest::CoreEngine e;
  log::Capture capture;
  Event<int> ev;
  auto* before = Node::create("before")->addComponent<Watcher>();
  auto* thrower = Node::create("thrower")->addComponent<Watcher>();
  auto* after = Node::create("after")->addComponent<Watcher>();
  thrower->onCall = GetParam().thrower;
  before->link = ev.connect(before, &Watcher::OnValue);
  thrower->link = ev.connect(thrower, &Watcher::OnValue);
  after->link = ev.connect(after, &Watcher::OnValue);

  EXPECT_NO_THROW(ev.raise(1));
  EXPECT_NO_THROW(ev.raise(2));
  EXPECT_EQ(before->seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(after->seen, (std::vector<int>{1, 2})) << "handlers after the throwing one still run";
  EXPECT_EQ(capture.count("thrower (Watcher)"), 2u) << "the log names the subscriber";
  EXPECT_TRUE(capture.contains(GetParam().logged));

  // After a throw the event must still drop what is removed: the stored functions (and what
  // they captured) are released, not kept in a list that only grows.
  auto token = std::make_shared<int>(0);
  for (int i = 0; i < 1000; ++i) {
    ev.add(&ev, [token](int) {});
    ev.remove(&ev);
    Connection c = ev.connect(&ev, [token](int) {});
  }
  EXPECT_EQ(token.use_count(), 1) << "removed handlers are still held by the event";
  EXPECT_EQ(ev.subscriberCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventHandlerThrows,
    ::testing::Values(ThrowCase{"std_exception", [] { throw std::runtime_error("handler boom"); }, "handler boom"},
                      ThrowCase{"anything_else", [] { throw 42; }, "unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Events, AThrowingSubscriberThatIsNoEngineObjectIsNamedByItsType) {
  log::Capture capture;
  Event<int> ev;
  PlainSubscriber plain;
  int later = 0;
  ev.add(&plain, &PlainSubscriber::OnValue);
  ev.add(&later, [&](int) { ++later; });
  ev.raise(1);
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(capture.contains("PlainSubscriber")) << "the log says whose handler threw";
  EXPECT_TRUE(capture.contains("plain boom"));
}

// ---- a subscriber destroyed during a raise ------------------------------------------------

struct DestroyCase {
  const char* name;
  bool viaConnection;  // subscribed by a connection it holds, or by add()
};

void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class SubscriberDestroyedDuringARaise : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(SubscriberDestroyedDuringARaise, IsNeverCalledAndIsDropped) {
  coretest::CoreEngine e;
  Event<int> ev;
  auto victim = std::make_unique<Watcher>();  // freed at once when reset, not at a frame's end
  Watcher* victimRaw = victim.get();
  auto* survivor = Node::create("survivor")->addComponent<Watcher>();
  ev.add(&ev, [&](int) { victim.reset(); });
  if (GetParam().viaConnection)
    victimRaw->link = ev.connect(victimRaw, &Watcher::OnValue);
  else
    ev.add(victimRaw, &Watcher::OnValue);
  survivor->link = ev.connect(survivor, &Watcher::OnValue);

  ev.raise(5);  // would call into freed memory if the victim's entry were used
  EXPECT_EQ(survivor->seen, (std::vector<int>{5}));
  EXPECT_EQ(ev.subscriberCount(), 2u);  // the resetting lambda and the survivor
  ev.raise(6);
  EXPECT_EQ(survivor->seen, (std::vector<int>{5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SubscriberDestroyedDuringARaise,
                         ::testing::Values(DestroyCase{"added", false}, DestroyCase{"connected", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Events, ASubscriberWhoseNodeIsDestroyedIsDisconnectedWithIt) {
  coretest::CoreEngine e;
  Event<int> ev;
  auto* w = Node::create("w")->addComponent<Watcher>();
  w->link = ev.connect(w, &Watcher::OnValue);
  destroy(w->node());
  e.engine.step();
  EXPECT_EQ(ev.subscriberCount(), 0u);
  ev.raise(1);
}

// ---- changing the subscriptions during a raise --------------------------------------------

TEST(Events, HandlersMayDisconnectThemselvesAndOthersDuringARaise) {
  coretest::CoreEngine e;
  Event<int> ev;
  auto* a = Node::create("a")->addComponent<Watcher>();
  auto* b = Node::create("b")->addComponent<Watcher>();
  auto* c = Node::create("c")->addComponent<Watcher>();
  a->onCall = [a] { a->link.disconnect(); };
  b->onCall = [c] { c->link = Connection{}; };  // dropping the connection disconnects it
  a->link = ev.connect(a, &Watcher::OnValue);
  b->link = ev.connect(b, &Watcher::OnValue);
  c->link = ev.connect(c, &Watcher::OnValue);
  ev.raise(1);
  ev.raise(2);
  EXPECT_EQ(a->seen, (std::vector<int>{1}));
  EXPECT_EQ(b->seen, (std::vector<int>{1, 2}));
  EXPECT_TRUE(c->seen.empty()) << "disconnected before its turn in the raise";
  EXPECT_FALSE(a->link.connected());
  EXPECT_FALSE(c->link.connected());
  EXPECT_EQ(ev.subscriberCount(), 1u);
}

TEST(Events, AHandlerThatSubscribesManyKeepsRunningOnItsOwnState) {
  // The first handler grows the list (moving the entries) and then reads its own capture: the
  // function being run must not have moved with them.
  Event<> ev;
  std::vector<Connection> added;
  std::string label(64, 'x');  // heap-held, so a moved-from copy would be noticed
  std::string readBack;
  int lateCalls = 0;
  Connection first = ev.connect(&ev, [&, label] {
    for (int i = 0; i < 100; ++i) added.push_back(ev.connect(&added, [&] { ++lateCalls; }));
    readBack = label;
  });
  ev.raise();
  EXPECT_EQ(readBack, label);
  EXPECT_EQ(lateCalls, 0) << "subscribers added during a raise wait for the next one";
  added.clear();
  first.disconnect();
  ev.raise();
  EXPECT_EQ(lateCalls, 0);
  EXPECT_EQ(ev.subscriberCount(), 0u);
}

// ---- connections --------------------------------------------------------------------------

TEST(Connections, AConnectionThatOutlivesItsEventIsSafelyEmpty) {
  Connection kept;
  int calls = 0;
  {
    auto ev = std::make_unique<Event<>>();
    kept = ev->connect(&calls, [&] { ++calls; });
    ev->raise();
    EXPECT_TRUE(kept.connected());
  }
  EXPECT_FALSE(kept.connected());
  kept.disconnect();  // and its destructor: neither may touch the freed event
  EXPECT_EQ(calls, 1);
}

TEST(Connections, MovingKeepsTheSubscriptionAndDestroyingTheHolderEndsIt) {
  Event<int> ev;
  int calls = 0;
  auto holder = std::make_unique<Connection>(ev.connect(&calls, [&](int) { ++calls; }));
  {
    Connection moved = std::move(*holder);
    holder.reset();  // the moved-from connection going away changes nothing
    EXPECT_TRUE(moved.connected());
    ev.raise(1);
    EXPECT_EQ(calls, 1);
  }
  ev.raise(2);
  EXPECT_EQ(calls, 1) << "the connection's destructor disconnected it";
  EXPECT_EQ(ev.subscriberCount(), 0u);
}

TEST(Connections, AssigningOverAConnectionDisconnectsTheOldSubscription) {
  Event<> ev;
  int first = 0, second = 0;
  Connection c = ev.connect(&first, [&] { ++first; });
  c = ev.connect(&second, [&] { ++second; });
  ev.raise();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(ev.subscriberCount(), 1u);
}

TEST(Connections, RemovingOrClearingTheEntryLeavesTheConnectionEmpty) {
  coretest::CoreEngine e;
  Event<int> ev;
  auto* w = Node::create("w")->addComponent<Watcher>();
  w->link = ev.connect(w, &Watcher::OnValue);
  ev.remove(w, &Watcher::OnValue);
  EXPECT_FALSE(w->link.connected());
  w->link = ev.connect(w, &Watcher::OnValue);
  ev.clear();
  EXPECT_FALSE(w->link.connected());
  ev.raise(1);
  EXPECT_TRUE(w->seen.empty());
}

}  // namespace
