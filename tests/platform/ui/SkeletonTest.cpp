/*
 * Checks skeleton data parsing, the event order of the animation state and the component that
 * plays it on game time. The state tests build an AnimationState from the same small JSON, attach
 * a Recorder, advance time by hand with Update and compare the log with the exact sequence
 * expected. Take empties the log, so a comparison covers just what happened since the one before.
 * The last test lets player frames advance the time instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Skeleton.h"
#include "platform/ui/SkeletonGraphic.h"
#include "support/PlayerFixture.h"

using engine::spine::AnimationState;
using engine::spine::SkeletonData;
using engine::spine::TrackEntry;
using Type = AnimationState::EventType;

namespace {

// The times are chosen for their edges: "done" falls exactly on the end of "enter", and "step" on
// the very start of "loop", so it is due at the start and again on each wrap.
const char* kJson = R"({"skeleton":{"name":"hero","width":200,"height":300},
  "animations":{"enter":{"duration":0.5,"events":[{"name":"land","time":0.25},{"name":"done","time":0.5}]},
                "loop":{"duration":1,"events":[{"name":"step","time":0}]},
                "idle":{"duration":2}}})";

// Records every event of a state as "kind:animation".
struct Recorder {
  std::vector<std::string> log;
  // The stored listeners keep a pointer to this recorder, so it must not be moved or destroyed
  // while the state can still raise events. The helper lambda is used just within this call, which
  // is why it may capture by reference.
  void Attach(AnimationState& s) {
    auto add = [&](Type t, const char* kind) {
      s.Add(t, [this, kind](TrackEntry& e) { log.push_back(std::string(kind) + ":" + e.animationName()); });
    };
    add(Type::Start, "start");
    add(Type::Interrupt, "interrupt");
    add(Type::End, "end");
    add(Type::Dispose, "dispose");
    add(Type::Complete, "complete");
    s.AddEvent([this](TrackEntry& e, const engine::spine::Event& ev) {
      log.push_back("event:" + e.animationName() + ":" + ev.data->name);
    });
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(SkeletonDataTest, ReadsAnimationsAndRejectsBadText) {
  auto data = SkeletonData::FromJson(kJson);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->name(), "hero");
  ASSERT_EQ(data->animations().size(), 3u);
  EXPECT_EQ(data->animations()[0].name, "enter");  // file order
  EXPECT_FLOAT_EQ(data->FindAnimation("loop")->duration, 1.0f);
  EXPECT_EQ(data->FindAnimation("nope"), nullptr);
  // Covers a wrong root, a wrong animations type, a missing or negative duration, and an event
  // without a time. A refusal must give null and also fill in the error text.
  for (const char* bad :
       {"", "[]", "{\"animations\":[]}", "{\"animations\":{\"a\":{}}}", "{\"animations\":{\"a\":{\"duration\":-1}}}",
        "{\"animations\":{\"a\":{\"duration\":1,\"events\":[{\"name\":\"x\"}]}}}"}) {
    std::string error;
    EXPECT_EQ(SkeletonData::FromJson(bad, &error), nullptr) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(AnimationStateTest, SetThenQueuedWithDelayRaisesEventsInOrder) {
  AnimationState s(SkeletonData::FromJson(kJson));
  Recorder r;
  r.Attach(s);
  s.SetAnimation(0, "enter", false);
  s.AddAnimation(0, "loop", true, 0);  // after enter's 0.5 s
  // Start is raised inside SetAnimation, before any Update, while the queued "loop" stays silent
  // until its turn.
  EXPECT_EQ(r.Take(), (Log{"start:enter"}));
  s.Update(0.3f);
  EXPECT_EQ(r.Take(), (Log{"event:enter:land"}));
  s.Update(0.3f);  // 0.6: enter ends at 0.5, loop plays 0.1
  // One update crosses the hand-over. An event on the end time comes before complete, then the old
  // entry is interrupted, ended and disposed before the new one starts. The 0.1 left over goes to
  // "loop", whose event at 0 is raised at once.
  EXPECT_EQ(r.Take(), (Log{"event:enter:done", "complete:enter", "interrupt:enter", "end:enter", "dispose:enter",
                           "start:loop", "event:loop:step"}));
  s.Update(1.0f);  // loop 0.1 -> 1.1
  // On a wrap, complete comes before the events of the next round.
  EXPECT_EQ(r.Take(), (Log{"complete:loop", "event:loop:step"}));
  // Replacing drops the queue: each dropped entry is disposed after the replaced one.
  s.AddAnimation(0, "idle", false, 3);
  s.SetAnimation(0, "enter", false);
  // "idle" was still waiting out its delay, so it gets a dispose without a start, interrupt or
  // end.
  EXPECT_EQ(r.Take(), (Log{"interrupt:loop", "end:loop", "dispose:loop", "dispose:idle", "start:enter"}));
}

TEST(AnimationStateTest, PositiveDelayCountsFromThePreviousStartAndEmptyTrackWaits) {
  AnimationState s(SkeletonData::FromJson(kJson));
  Recorder r;
  r.Attach(s);
  // With nothing before it on the track, the entry becomes current and raises start at once; the
  // delay then holds back its playing time, not its start event.
  TrackEntry* e = s.AddAnimation(1, "enter", false, 0.2f);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(r.Take(), (Log{"start:enter"}));
  s.Update(0.4f);  // waited 0.2, played 0.2: "land" at 0.25 not yet
  EXPECT_TRUE(r.Take().empty());
  s.AddAnimation(1, "idle", false, 0.3f);  // 0.3 s after enter's start, before it ends
  s.Update(0.2f);                          // enter 0.2 -> 0.4: "land" at 0.25, then idle takes over at 0.3
  // No complete for "enter": it is cut off at 0.3, short of its 0.5. The update would have taken
  // it to 0.4, so "idle" receives the remaining 0.1.
  EXPECT_EQ(r.Take(), (Log{"event:enter:land", "interrupt:enter", "end:enter", "dispose:enter", "start:idle"}));
  EXPECT_NEAR(s.GetCurrent(1)->trackTime(), 0.1f, 1e-5);
}

TEST(AnimationStateTest, TimeScaleZeroPausesAndOneProceeds) {
  AnimationState s(SkeletonData::FromJson(kJson));
  Recorder r;
  r.Attach(s);
  s.SetAnimation(0, "enter", false);
  s.Update(0.2f);
  s.timeScale(0);
  // Time passed while paused is dropped and not caught up later: the track goes on from 0.2 to 0.3
  // and meets "land" at 0.25 once.
  s.Update(5.0f);
  EXPECT_NEAR(s.GetCurrent(0)->trackTime(), 0.2f, 1e-6);
  s.timeScale(1);
  s.Update(0.1f);
  EXPECT_EQ(r.Take(), (Log{"start:enter", "event:enter:land"}));
}

TEST(AnimationStateTest, UnknownAnimationAndListenerRemovalDuringEvents) {
  AnimationState s(SkeletonData::FromJson(kJson));
  EXPECT_EQ(s.SetAnimation(0, "missing", true), nullptr);
  EXPECT_EQ(s.AddAnimation(-1, "loop", true, 0), nullptr);
  int completes = 0;
  // Declared ahead of the listener and captured by reference, because the id is known only after
  // Add returns.
  int id = 0;
  id = s.Add(Type::Complete, [&](TrackEntry&) {
    ++completes;
    s.Remove(id);
    s.SetAnimation(0, "enter", false);  // re-entrant: raised after this event
  });
  s.SetAnimation(0, "loop", true);
  s.Update(2.5f);  // two loop ends, the listener is gone after the first
  // 2.5 s spans loop ends at 1 and 2. Removing the listener and replacing the animation from
  // inside the first one must both hold for the rest of the same update.
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(s.GetCurrent(0)->animationName(), "enter");
  EXPECT_EQ(s.listenerCount(), 0);
}

class SkeletonGraphicTest : public PlayerFixture {};

TEST_F(SkeletonGraphicTest, AdvancesOnGameTimeWhileEnabled) {
  auto asset = std::make_shared<engine::spine::SkeletonDataAsset>();
  // The byte range ends before the string's terminating zero, so the asset holds the JSON text
  // alone.
  asset->skeletonJSON = std::make_shared<engine::TextAsset>("hero", std::vector<uint8_t>(kJson, kJson + strlen(kJson)));
  auto* go = engine::GameObject::Create("sk");
  auto* g = go->AddComponent<engine::ui::SkeletonGraphic>();
  EXPECT_FALSE(g->IsValid());
  g->skeletonDataAsset(asset);
  // Animation and loop flag are set before Initialize, which puts them on track 0 without a
  // SetAnimation call.
  g->startingAnimation("loop");
  g->startingLoop(true);
  g->Initialize(false);
  ASSERT_TRUE(g->IsValid());
  StepFrames(6);  // 0.1 s
  EXPECT_NEAR(g->AnimationState()->GetCurrent(0)->trackTime(), 0.1f, 1e-4);
  g->enabled(false);
  StepFrames(6);
  // Six frames make 0.1 s. While disabled the track keeps its time, neither advancing nor
  // resetting.
  EXPECT_NEAR(g->AnimationState()->GetCurrent(0)->trackTime(), 0.1f, 1e-4);
}
