// The deferred event system on the virtual clock: registration rules, delivery timing and
// order, handlers that dispatch or fail, the per-pass bound, the argument getters, widgets and
// the buses.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/AppEventDispatcher.h"
#include "core/AppNet.h"
#include "core/KivEvent.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace KivEvent;

namespace {

// A TriggerEvent maps names to handlers; its Dispatch takes the handlers of that moment and puts
// them with the arguments into the queue of KivEventTrigger, which delivers during a player step.
// The buses and widgets tested here feed the same queue, so order holds across them. A pass runs
// until the queue is empty, a handler throws or the bound is reached, and only a completed pass
// makes the next one wait. The trigger and AppEventDispatcher are process-wide, so they are
// released before and after each test.
class KivEventTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    KivEventTrigger::Release();
    AppEventDispatcher::Release();
  }
  void TearDown() override {
    KivEventTrigger::Release();
    AppEventDispatcher::Release();
    PlayerFixture::TearDown();
  }
  // The default of 20 ms is longer than the 10 ms pause between passes, so each such frame may
  // deliver.
  static void Frame(double seconds = 0.02) { engine::Player::Step(seconds); }

  // A handler that records "<tag>:<event name>".
  TriggerEventHandler Recorder(const std::string& tag) {
    // Keep the returned handler in a variable when the same one has to be added again or removed
    // later.
    return [this, tag](const TriggerEventArgs& e) { log.push_back(tag + ":" + e.EventName()); };
  }
  std::vector<std::string> log;
};

// Adds nothing to the base; it only gives AddComponent a type to create.
class Widget : public BaseWidget {};

TEST_F(KivEventTest, DispatchQueuesAndTheNextFrameDelivers) {
  TriggerEvent map;
  map.AddListener("go", Recorder("a"));
  map.Dispatch("go");
  map.Dispatch("go");
  EXPECT_TRUE(log.empty());
  // Two dispatches of one name stay two events; they are not merged.
  EXPECT_EQ(KivEventTrigger::PendingCount(), 2u);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:go", "a:go"}));
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);
}

// Adding the same handler value again changes nothing, so one dispatch calls it once. A different
// handler on the same name is added behind it.
TEST_F(KivEventTest, SameTargetAndMethodRegistersOnce) {
  TriggerEvent map;
  TriggerEventHandler a = Recorder("a");
  map.AddListener("go", a);
  map.AddListener("go", a);
  map.AddListener("go", Recorder("b"));
  map.Dispatch("go");
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:go", "b:go"}));
}

// The event carries the handlers it found at dispatch. Removing one afterwards does not stop it,
// and one added afterwards is not called.
TEST_F(KivEventTest, HandlersAreThoseRegisteredAtDispatch) {
  TriggerEvent map;
  TriggerEventHandler a = Recorder("a");
  map.AddListener("go", a);
  map.Dispatch("go");
  map.RemoveListener("go", a);
  map.AddListener("go", Recorder("late"));
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:go"}));
  // A removed name queues nothing.
  map.Remove("go");
  map.Dispatch("go");
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);
  // Nor does a name that nobody listens to, or an entry whose last handler went.
  map.Dispatch("nobody");
  TriggerEventHandler b = Recorder("b");
  map.AddListener("x", b);
  map.RemoveListener("x", b);
  map.Dispatch("x");
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);
}

TEST_F(KivEventTest, TheTargetsOwnEqualityForAddIdentityForRemove) {
  // Two wrappers of one script function: equal by key, distinct objects.
  static const char method = 0;
  int key = 0;
  // Every call makes a new target object but passes the same key and method addresses. The
  // handlers are therefore equal for adding and distinct for removing.
  auto wrap = [&](const std::string& tag) {
    auto target = std::make_shared<int>(0);
    return TriggerEventHandler(TriggerCallable::FromTarget(
        target, &key, &method, [this, tag](const TriggerEventArgs&) { log.push_back(tag); }));
  };
  TriggerEvent map;
  TriggerEventHandler first = wrap("first");
  map.AddListener("go", first);
  map.AddListener("go", wrap("second"));    // counts as registered already
  map.RemoveListener("go", wrap("third"));  // not the registered object: nothing goes
  map.Dispatch("go");
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  // The very handler that was registered does match, and with it the name's entry goes too.
  map.RemoveListener("go", first);
  EXPECT_FALSE(map.Has("go"));
}

TEST_F(KivEventTest, RemoveTakesTheLastOccurrence) {
  TriggerCallable a = [this](const TriggerEventArgs&) { log.push_back("a"); };
  TriggerCallable b = [this](const TriggerEventArgs&) { log.push_back("b"); };
  // The list is a, b, a, b. Removing a takes the third entry and leaves a, b, b.
  TriggerEventHandler h = TriggerEventHandler(a).Combine(b).Combine(a).Combine(b);
  TriggerEventHandler r = h.Remove(a);
  r(TriggerEventArgs());
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
  EXPECT_EQ(h.size(), 4u);                                            // values are immutable
  // The run b, a is looked for as a block and found in the middle, which leaves the first a and
  // the last b.
  EXPECT_EQ(h.Remove(TriggerEventHandler(b).Combine(a)).size(), 2u);  // a run of callables
  EXPECT_TRUE(TriggerEventHandler(a).Remove(a).empty());
  // Removing a callable that is not in the list gives back an equal value.
  EXPECT_EQ(r.Remove([](const TriggerEventArgs&) {}), r);
}

TEST_F(KivEventTest, HandlerDispatchesAreDeliveredInTheSamePassAfterTheQueue) {
  TriggerEvent map;
  map.AddListener("first", [&](const TriggerEventArgs& e) {
    log.push_back(e.EventName());
    // Queued while "first" is being delivered, so it goes behind "second", which was already
    // waiting, and is still delivered in this pass.
    map.Dispatch("third");
  });
  map.AddListener("second", Recorder("h"));
  map.AddListener("third", Recorder("h"));
  map.Dispatch("first");
  map.Dispatch("second");
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "h:second", "h:third"}));
}

TEST_F(KivEventTest, DeliveryWaitsTenMillisecondsBetweenPasses) {
  TriggerEvent map;
  map.AddListener("tick", Recorder("t"));
  // Creates the trigger before the first frame, so that its pause is counted from a known moment.
  KivEventTrigger::Instance();
  std::vector<int> deliveredAt;
  for (int frame = 1; frame <= 8; ++frame) {
    map.Dispatch("tick");
    size_t before = log.size();
    // Frames of 5 ms are half the pause. Frame 1 delivers nothing, frame 2 reaches 10 ms and
    // delivers both waiting events, and the pattern repeats, giving 2, 4, 6, 8.
    Frame(0.005);
    if (log.size() > before) deliveredAt.push_back(frame);
  }
  EXPECT_EQ(deliveredAt, (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(log.size(), 8u);  // each delivery empties the queue
}

// Four kinds of sender use the same event name but keep separate listeners, so each dispatch
// reaches only its own. The delivery follows the order of the dispatch calls because there is one
// queue behind them all.
TEST_F(KivEventTest, OrderHoldsAcrossAllBuses) {
  AppEventDispatcher::Instance()->AddListener("e", Recorder("app"));
  AppNet::Instance()->AddListener("e", Recorder("net"));
  KivEventListener::AddListener("e", Recorder("global"));
  auto* go = engine::GameObject::Create("w");
  Widget* w = go->AddComponent<Widget>();
  w->AddListener("e", Recorder("widget"));
  AppNet::Instance()->Dispatch("e");
  w->Dispatch("e");
  KivEventListener::Dispatch("e");
  AppEventDispatcher::Instance()->Dispatch("e");
  AppNet::Instance()->Dispatch("e");
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"net:e", "widget:e", "global:e", "app:e", "net:e"}));
}

TEST_F(KivEventTest, AFailingHandlerEndsThePassAndTheRestFollowAtOnce) {
  TriggerEvent map;
  int secondCallable = 0;
  // Two callables combined into one handler; the exception from the first keeps the second from
  // running.
  TriggerEventHandler failing = TriggerEventHandler([](const TriggerEventArgs&) {
                                  throw std::runtime_error("bad");
                                }).Combine([&](const TriggerEventArgs&) { ++secondCallable; });
  map.AddListener("fail", failing);
  map.AddListener("ok", Recorder("ok"));
  map.Dispatch("ok");
  map.Dispatch("fail");
  map.Dispatch("ok");
  map.Dispatch("ok");
  Frame();
  // Of the four queued events, the first is delivered and the second throws. The failed event is
  // used up and not tried again, so two remain.
  EXPECT_EQ(log, (std::vector<std::string>{"ok:ok"}));
  EXPECT_EQ(secondCallable, 0);
  EXPECT_EQ(KivEventTrigger::PendingCount(), 2u);
  // The exception does not leave the frame; it is logged.
  EXPECT_TRUE(engine::Debug::RecentContains("bad", engine::LogType::Exception));
  // The last pass did not complete, so the next frame delivers even within 10 ms.
  Frame(0.001);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);
}

TEST_F(KivEventTest, APassStopsTenThousandEventsBeyondItsStart) {
  TriggerEvent map;
  int calls = 0;
  map.AddListener("again", [&](const TriggerEventArgs&) {
    ++calls;
    map.Dispatch("again");  // for ever
  });
  for (int i = 0; i < 3; ++i) map.Dispatch("again");
  Frame();
  // The bound is fixed at the start of the pass: 3 waiting events plus 10000. Each delivery takes
  // one event and queues one, so 3 are still waiting when the pass stops.
  EXPECT_EQ(calls, 3 + 10000);
  EXPECT_EQ(KivEventTrigger::PendingCount(), 3u);
  // The next frame goes on at once, with its own bound.
  Frame(0.001);
  // The stopped pass counts as not completed, so 1 ms is enough for the next one, which delivers
  // another 10003.
  EXPECT_EQ(calls, 3 + 10000 + 3 + 10000);
  // Ends the loop: with the name gone, a further dispatch queues nothing.
  map.Remove("again");
}

TEST_F(KivEventTest, ReleaseDropsPendingDeliveriesAndANewTriggerStarts) {
  TriggerEvent map;
  map.AddListener("go", Recorder("a"));
  map.Dispatch("go");
  // The dispatch above has already created the trigger's object, so it can be found before any
  // frame runs.
  const int32_t firstObject = engine::GameObject::Find(KivEventTrigger::Tag)->GetInstanceID();
  KivEventTrigger::Release();
  // The object is gone at once, without waiting for a frame.
  EXPECT_EQ(engine::GameObject::Find(KivEventTrigger::Tag), nullptr);
  Frame();
  EXPECT_TRUE(log.empty());
  map.Dispatch("go");
  engine::GameObject* next = engine::GameObject::Find(KivEventTrigger::Tag);
  ASSERT_NE(next, nullptr);
  // A different id shows that a new object was made and the old one was not brought back.
  EXPECT_NE(next->GetInstanceID(), firstObject);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:go"}));
}

TEST_F(KivEventTest, ReleaseFromAHandlerDropsTheRestOfThePass) {
  TriggerEvent map;
  // The trigger is released in the middle of its own pass, so the pass has to stop there and must
  // not go on to "go".
  map.AddListener("stop", [](const TriggerEventArgs&) { KivEventTrigger::Release(); });
  map.AddListener("go", Recorder("a"));
  map.Dispatch("stop");
  map.Dispatch("go");
  Frame();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);
  // A dispatch after the release starts a new trigger, which works as usual.
  map.Dispatch("go");
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:go"}));
}

// Without an index a getter returns the last value of exactly that type, or a zero or empty value
// if there is none. With an index it returns nothing when the position is outside the array, but
// throws when the value there has another type.
TEST_F(KivEventTest, ArgumentGetters) {
  TriggerEventArgs none("n", nullptr);
  EXPECT_EQ(none.Length(), 0);
  EXPECT_FALSE(none.GetData(0).has_value());
  EXPECT_FALSE(none.GetData<int32_t>(0).has_value());
  EXPECT_EQ(none.GetData<float>(), 0.0f);
  EXPECT_EQ(TriggerEventArgs().EventName(), "");

  TriggerEventArgs args("progress", MakeArgs(int32_t{0}, std::string()));
  // The int32 zero is not taken for a float; this 0.0 is the default.
  EXPECT_EQ(args.GetData<float>(), 0.0f);
  EXPECT_EQ(args.GetData<std::string>(), "");
  EXPECT_EQ(args.Length(), 2);
  EXPECT_EQ(args.GetData<int32_t>(0), 0);
  EXPECT_FALSE(args.GetData<int32_t>(2).has_value());
  EXPECT_FALSE(args.GetData<int32_t>(-1).has_value());
  EXPECT_THROW(args.GetData<std::string>(0), std::bad_any_cast);

  TriggerEventArgs mixed("p", MakeArgs(0.5f, std::string("tip"), 0.75f, 1.5, std::string("last"), std::any()));
  EXPECT_EQ(mixed.GetData<float>(), 0.75f);  // the last 32-bit float; the double is not one
  EXPECT_EQ(mixed.GetData<std::string>(), "last");
  // The position exists but holds no value, so the answer is nothing and no exception.
  EXPECT_FALSE(mixed.GetData<std::string>(5).has_value());  // an empty element
  EXPECT_EQ(std::any_cast<double>(mixed.GetData(3)), 1.5);
  Action confirm = [] {};
  TriggerEventArgs warn("w", MakeArgs(std::string("sure?"), confirm));
  EXPECT_TRUE(static_cast<bool>(warn.GetData<Action>()));
}

TEST_F(KivEventTest, ArgumentsArriveAsTheSameArray) {
  TriggerEvent map;
  EventDataPtr seen;
  map.AddListener("go", [&](const TriggerEventArgs& e) { seen = e.Data(); });
  EventDataPtr sent = MakeArgs(int16_t{7});
  map.Dispatch("go", sent);
  Frame();
  // The array is shared and not copied, so a handler sees any change made to it between dispatch
  // and delivery.
  EXPECT_EQ(seen, sent);
}

TEST_F(KivEventTest, WidgetDispatchCarriesItsId) {
  auto* go = engine::GameObject::Create("piece");
  Widget* w = go->AddComponent<Widget>();
  // A copy kept outside the handler, so that the checks can run after the delivery.
  TriggerEventArgs got;
  w->AddListener("moved", [&](const TriggerEventArgs& e) { got = e; });
  EventDataPtr payload = MakeArgs(std::string("a"), int32_t{2});
  w->Dispatch("moved", payload);
  Frame();
  ASSERT_EQ(got.Length(), 2);
  // The widget puts its id first and the whole payload second, as one nested array. The length is
  // therefore 2, whatever the payload holds.
  EXPECT_EQ(got.GetData<int32_t>(0), w->WidgetID());
  EXPECT_EQ(w->WidgetID(), w->GetInstanceID());
  EXPECT_EQ(got.GetData<EventDataPtr>(1), payload);
  w->DestroyGameObject();
  // The removal is checked only after a frame has run.
  Frame();
  EXPECT_EQ(engine::GameObject::Find("piece"), nullptr);
}

TEST_F(KivEventTest, BusLifetimes) {
  AppEventDispatcher::Instance()->AddListener(LoadingCmd::Loading_Progress, Recorder("screen"));
  // Releasing the bus forgets its listeners, so the recorder above is no longer reached.
  AppEventDispatcher::Release();
  AppEventDispatcher::Instance()->Dispatch(LoadingCmd::Loading_Progress, MakeArgs(int32_t{0}, std::string()));
  EXPECT_EQ(KivEventTrigger::PendingCount(), 0u);  // a new, empty bus
  AppNet::initilize();
  AppNet* net = AppNet::Instance();
  // A second initilize keeps the existing bus.
  AppNet::initilize();
  EXPECT_EQ(AppNet::Instance(), net);
  EXPECT_EQ(KivEventListener::Instance(), KivEventListener::Instance());
}

TEST_F(KivEventTest, UniqueIdsAreFourHexCharacters) {
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t id = EventUtils::UniqueID();
    seen.insert(id);
    for (int b = 0; b < 4; ++b) {
      // Each byte of the id is one character; with b at 1, the shift by 8 brings the second lowest
      // byte down. The cast to unsigned keeps the sign bit out of the shift.
      char c = static_cast<char>((static_cast<uint32_t>(id) >> (8 * b)) & 0xff);
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    }
  }
  // Repeats are allowed: four hex characters give only 65536 values, so 2000 ids cannot be
  // expected to be all different. Do not rely on these ids being unique.
  EXPECT_GT(seen.size(), 1000u);
  AppNet* net = AppNet::Instance();
  int32_t first = net->UniqueID();
  EXPECT_NE(first, 0);
  // A bus keeps its id once it has one, whereas each EventUtils call above makes another.
  EXPECT_EQ(net->UniqueID(), first);
}

// Argument arrays are recycled: an array's values end when its last holder lets it go (not
// when the array is next reused), a recycled array starts empty, and arrays made on one thread
// may end on another.
TEST_F(KivEventTest, RecycledArgumentArraysEndTheirValuesAndStartEmpty) {
  auto token = std::make_shared<int>(1);
  // A weak pointer watches the value without keeping it alive.
  std::weak_ptr<int> watch = token;
  EventDataPtr first = MakeArgs(std::move(token), std::string("a text longer than the short form"));
  // This address is only compared later and never followed, since the array has been let go by
  // then.
  const EventData* where = first.get();
  first.reset();
  EXPECT_TRUE(watch.expired());
  EventDataPtr next = MakeArgs(int32_t{3});
  EXPECT_EQ(next.get(), where);  // the same array again
  // The first use held two values; a size of 1 shows that none of them stayed behind.
  ASSERT_EQ(next->size(), 1u);
  EXPECT_EQ(std::any_cast<int32_t>((*next)[0]), 3);

  // A value whose end makes and drops arrays of its own.
  struct Nested {
    // Runs while the outer array is being emptied, so recycling has to cope with arrays being made
    // and dropped in the middle of its own work.
    ~Nested() { MakeArgs(int32_t{1}, int32_t{2}); }
  };
  EventDataPtr outer = MakeArgs(std::make_shared<Nested>());
  outer.reset();

  EventDataPtr crossing = MakeArgs(std::string("made here"));
  // The array is moved in, which makes the thread its last holder, so its values end there. The
  // join makes sure this is over before the main thread asks for another array.
  std::thread([held = std::move(crossing)]() mutable { held.reset(); }).join();
  EXPECT_EQ(MakeArgs(int32_t{5})->size(), 1u);
}

// Events share their map's name: a name long enough to need its own text arrives whole, even
// when the map forgets the name before delivery.
TEST_F(KivEventTest, EventsOfALongNameArriveWithItAfterTheNameIsRemoved) {
  TriggerEvent map;
  // At 35 characters this is longer than the space that common string types keep inside
  // themselves.
  const std::string name = "Loading_onProgress_with_a_long_tail";
  map.AddListener(name, Recorder("a"));
  map.Dispatch(name, MakeArgs(int32_t{1}));
  // The queued event still holds the name, so the map can let go of it without harming the
  // delivery.
  map.Remove(name);
  map.Dispatch(name);  // no handlers any more: nothing queued
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:" + name}));
  EXPECT_EQ(TriggerEventArgs(name, nullptr).EventName(), name);
}

}  // namespace
