/*
 * Drives sequences by hand through simulated seconds and checks where children land on the time
 * line, in what order callbacks fire and which children are refused. Each test builds a sequence
 * from linear tweens over the fixture's three floats, advances it with Run, and reads the floats
 * and the shared log. Because the tweens are linear and mostly run from 0 to 1, a float directly
 * shows how far its child has progressed. Calls to Run add up, so each expectation depends on all
 * the runs before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include "TweenTestSupport.h"

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

using namespace tween;

namespace {

class SequenceTest : public TweenFixture {
 protected:
  // The base set-up comes first, then the engine driver is switched off so that time moves only
  // through Run.
  void SetUp() override {
    TweenFixture::SetUp();
    Tweens::UseEngineDriver(false);
  }
  float a = 0.0f, b = 0.0f, c = 0.0f;
  // Both closures keep the raw pointer v, so the float must outlive the tween. The notes
  // name.start and name.complete let a test read the order of events from the log.
  TweenerPtr<float> Linear(float* v, float end, float duration, const std::string& name) {
    auto t = To<float>([v] { return *v; }, [v](const float& x) { *v = x; }, end, duration);
    t->SetEase(Ease::Linear).OnStart(Note(name + ".start")).OnComplete(Note(name + ".complete"));
    return t;
  }
};

TEST_F(SequenceTest, TimingAndCallbackOrder) {
  auto s = MakeSequence();
  s->Append(Linear(&a, 1.0f, 1.0f, "A"))
      .Join(Linear(&b, 1.0f, 0.5f, "B"))
      .AppendCallback(Note("cb"))
      .AppendInterval(0.5f)
      .Append(Linear(&c, 1.0f, 1.0f, "C"))
      .InsertCallback(0.25f, Note("inserted"));
  s->OnStart(Note("seq.start")).OnComplete(Note("seq.complete"));
  EXPECT_FLOAT_EQ(s->Duration(), 2.5f);
  EXPECT_EQ(Tweens::ActiveCount(), 1);  // the children belong to the sequence
  Run(0.25f);
  EXPECT_NEAR(a, 0.25f, 1e-3f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  Run(1.0f);  // 1.25 s: in the interval
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_FLOAT_EQ(c, 0.0f);
  Run(0.75f);  // 2.0 s
  EXPECT_NEAR(c, 0.5f, 1e-3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_FALSE(s->IsActive());
  // B completes before A because it is shorter. At 1.0 s A's completion comes before cb, and at
  // 2.5 s the last child completes before the sequence does.
  EXPECT_EQ(log, (std::vector<std::string>{"seq.start", "A.start", "B.start", "inserted", "B.complete", "A.complete",
                                           "cb", "C.start", "C.complete", "seq.complete"}));
}

TEST_F(SequenceTest, PrependAndInsertPlaceTweensOnTheTimeLine) {
  auto s = MakeSequence();
  // Each prepend pushes what is already there to the right: B moves A to 1.0, then the interval
  // moves B to 0.5 and A to 1.5.
  s->Append(Linear(&a, 1.0f, 1.0f, "A")).Prepend(Linear(&b, 1.0f, 1.0f, "B")).PrependInterval(0.5f);
  // Inserted after the prepends, so C stays at 0 and runs during the leading gap without changing
  // the duration.
  s->Insert(0.0f, Linear(&c, 1.0f, 0.5f, "C"));
  EXPECT_FLOAT_EQ(s->Duration(), 2.5f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  Run(0.5f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  Run(1.0f);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
}

TEST_F(SequenceTest, RestartLoopsReplayChildrenAndCallbacks) {
  auto s = MakeSequence();
  s->Append(Linear(&a, 1.0f, 1.0f, "A")).AppendCallback(Note("end")).SetLoops(3);
  Run(1.5f);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  Run(1.5f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "A.complete"), 3);
  // A replay in a later loop repeats a child's completion but not its start callback.
  EXPECT_EQ(std::count(log.begin(), log.end(), "A.start"), 1);
}

TEST_F(SequenceTest, YoyoLoopsRunTheTimeLineBackwards) {
  auto s = MakeSequence();
  // Two loops over a 2 s time line take 4 s. On the way back, time T shows position 4 - T, so 2.5
  // s maps to 1.5, the middle of B.
  s->Append(Linear(&a, 1.0f, 1.0f, "A")).Append(Linear(&b, 1.0f, 1.0f, "B")).SetLoops(2, LoopType::Yoyo);
  Run(1.5f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  Run(1.0f);  // 2.5 s: half-way back through B
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  Run(1.0f);  // 3.5 s: half-way back through A, B at its start
  EXPECT_FLOAT_EQ(b, 0.0f);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, NestedSequencesAndChildLoops) {
  auto inner = MakeSequence();
  inner->Append(Linear(&a, 1.0f, 0.5f, "A")).Append(Linear(&b, 1.0f, 0.5f, "B"));
  auto looped = Linear(&c, 1.0f, 0.5f, "C");
  // The child's own loops count towards its length: 2 * 0.5 s here, plus 1 s for the inner
  // sequence, makes the outer one 2 s.
  looped->SetLoops(2, LoopType::Yoyo);
  auto outer = MakeSequence();
  outer->Append(inner).Append(looped);
  EXPECT_FLOAT_EQ(outer->Duration(), 2.0f);
  Run(1.25f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_NEAR(c, 0.5f, 1e-3f);
  Run(0.5f);
  EXPECT_NEAR(c, 0.5f, 1e-3f);  // on its way back
  Run(0.25f);
  EXPECT_FLOAT_EQ(c, 0.0f);
  EXPECT_FALSE(outer->IsActive());
  EXPECT_FALSE(inner->IsActive());
}

TEST_F(SequenceTest, RejectsInvalidChildren) {
  engine::Debug::SetConsoleEcho(false);
  auto s = MakeSequence();
  auto t = Linear(&a, 1.0f, 1.0f, "A");
  s->Append(t);
  auto other = MakeSequence();
  // A tween belongs to one sequence at a time, otherwise two parents would both advance it.
  other->Append(t);  // already in a sequence
  EXPECT_EQ(other->childCount(), 0);
  s->Append(s);  // itself
  s->Append(nullptr);
  EXPECT_EQ(s->childCount(), 1);
  auto outer = MakeSequence();
  // With s inside outer, appending outer to s would close a cycle that could not be given a finite
  // length.
  outer->Append(s);
  s->Append(outer);  // a sequence it belongs to
  EXPECT_EQ(s->childCount(), 1);
  Run(0.1f);
  s->Append(Linear(&b, 1.0f, 1.0f, "B"));  // nested, started: refused
  EXPECT_EQ(s->childCount(), 1);
}

TEST_F(SequenceTest, KillFromACallbackAndCompleteFiresTheRest) {
  auto s = MakeSequence();
  // The callback captures s by reference, so the local must stay alive during the run. It fires at
  // 1.0 s in the middle of Run(2.0f), and B must not start in the time that is left.
  s->Append(Linear(&a, 1.0f, 1.0f, "A")).AppendCallback([&] { s->Kill(); }).Append(Linear(&b, 1.0f, 1.0f, "B"));
  s->OnKill(Note("killed"));
  Run(2.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  EXPECT_EQ(log.back(), "killed");

  log.clear();
  auto s2 = MakeSequence();
  s2->Append(Linear(&c, 1.0f, 1.0f, "C")).AppendCallback(Note("cb"));
  // No Run comes first, so Complete has to start the child, finish it and fire the later callback
  // by itself, in time-line order.
  s2->Complete();
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"C.start", "C.complete", "cb"}));
}

TEST_F(SequenceTest, DestroyedTargetInsideASequenceIsSkipped) {
  auto* go = engine::GameObject::Create("x");
  auto s = MakeSequence();
  s->Append(DOLocalMove(go->transform(), engine::Vector3(1, 0, 0), 1.0f)).Append(Linear(&a, 1.0f, 1.0f, "A"));
  Run(0.5f);
  // Removes the object half-way through the first child. The sequence still spends that child's
  // full second, so the second child ends at 2.0 s as planned.
  engine::Object::DestroyImmediate(go);
  Run(1.5f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FALSE(s->IsActive());
}

}  // namespace
