/*
 * Covers the life of a single tween: starting, easing, looping, delays, pausing, jumping,
 * completing and being killed, by itself, by target or all at once. Some tests let engine frames
 * drive the tweens, while most switch that driver off and feed exact seconds through Run. The
 * usual subject is a tween over the fixture's value, with callbacks writing to the shared log so
 * that order and repetition can be compared. Several tests change tweens from inside callbacks,
 * where the library must cope with its own lists changing during an update.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TweenTestSupport.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

using namespace tween;
using engine::GameObject;

namespace {

class TweenTest : public TweenFixture {
 protected:
  float value = 0.0f;
  // The closures capture this and read and write value directly, so setting value before a tween
  // starts sets its start point.
  TweenerPtr<float> Float(float end, float duration) {
    return To<float>([this] { return value; }, [this](const float& v) { value = v; }, end, duration);
  }
};

TEST_F(TweenTest, RunsOnTheEngineFramesAndCallsBackInOrder) {
  auto t = Float(10.0f, 1.0f);
  t->SetEase(Ease::Linear)
      .OnStart(Note("start"))
      .OnPlay(Note("play"))
      .OnComplete(Note("complete"))
      .OnKill(Note("kill"));
  StepFrames(1);  // the first frame starts the tween
  EXPECT_TRUE(t->IsPlaying());
  AdvanceSeconds(0.5);
  // The frame stepped above already counts, so about 0.5 + 1/60 s has passed and the value is near
  // 5.17. The tolerance covers that.
  EXPECT_NEAR(value, 5.0f, 0.2f);
  AdvanceSeconds(1.0);
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(t->IsPlaying());
  // Start comes before play, and a finished tween is killed automatically, so kill follows
  // complete.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "play", "complete", "kill"}));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopTypes) {
  Tweens::UseEngineDriver(false);
  struct Case {
    LoopType type;
    float at075, at125, at175, end;
  };
  // At 1.25 s the second loop is a quarter done: restart gives 2.5, yoyo gives 10 - 2.5 = 7.5 and
  // incremental gives 10 + 2.5 = 12.5.
  const Case cases[] = {
      {LoopType::Restart, 7.5f, 2.5f, 7.5f, 10.0f},
      {LoopType::Yoyo, 7.5f, 7.5f, 2.5f, 0.0f},
      {LoopType::Incremental, 7.5f, 12.5f, 17.5f, 20.0f},
  };
  for (const Case& c : cases) {
    // The start is read through the getter, so the last case's end value would shift this one.
    value = 0.0f;
    int steps = 0;
    auto t = Float(10.0f, 1.0f);
    t->SetEase(Ease::Linear).SetLoops(2, c.type).OnStepComplete([&] { ++steps; });
    Run(0.75f);
    EXPECT_NEAR(value, c.at075, 1e-3f) << static_cast<int>(c.type);
    Run(0.5f);
    EXPECT_NEAR(value, c.at125, 1e-3f) << static_cast<int>(c.type);
    Run(0.5f);
    EXPECT_NEAR(value, c.at175, 1e-3f) << static_cast<int>(c.type);
    EXPECT_EQ(steps, 1);
    // Runs past the 2.0 s end to 2.25 s. The value must stop at the end and no third step may
    // fire.
    Run(0.5f);
    EXPECT_NEAR(value, c.end, 1e-3f) << static_cast<int>(c.type);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(t->IsActive());
  }
}

TEST_F(TweenTest, YoyoRunsBackwardsOnOddLoopsWithTheEaseMirrored) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  // A count of -1 loops without end, and number 1 selects yoyo.
  t->SetEase(Ease::InQuad).SetLoops(-1, 1);  // loop type by number
  Run(0.5f);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  Run(0.25f);
  EXPECT_NEAR(value, 0.5625f, 1e-4f);
  Run(0.5f);  // 1.25 s: on the way back, at the value of 0.75 s
  EXPECT_NEAR(value, 0.5625f, 1e-4f);
  // At 1.375 s the mirrored position is 0.625, and 0.625 squared is 0.390625. The way back
  // retraces the same curve instead of easing in afresh from the far end.
  Run(0.125f);
  EXPECT_NEAR(value, 0.390625f, 1e-4f);
  Run(0.75f);  // 2.125 s: forward again
  EXPECT_NEAR(value, 0.015625f, 1e-4f);
  EXPECT_TRUE(t->IsPlaying());
  EXPECT_EQ(t->CompletedLoops(), 2);
}

TEST_F(TweenTest, DelayHoldsTheStartAndCallbacks) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  t->SetEase(Ease::Linear).SetDelay(0.5f).OnStart(Note("start"));
  Run(0.45f);
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(t->HasStarted());
  Run(0.55f);  // 1.0 s
  EXPECT_NEAR(value, 0.5f, 1e-3f);
  EXPECT_EQ(log, std::vector<std::string>{"start"});
  // Elapsed leaves out the delay: one second has passed, of which 0.5 was waiting.
  EXPECT_NEAR(t->Elapsed(), 0.5f, 1e-3f);
}

TEST_F(TweenTest, TimeScaleAndIndependentUpdate) {
  engine::Time::timeScale(0.5f);
  float other = 0.0f;
  auto scaled = Float(1.0f, 1.0f);
  scaled->SetEase(Ease::Linear);
  auto independent = To<float>([&] { return other; }, [&](const float& v) { other = v; }, 1.0f, 1.0f);
  // Passing true makes the tween ignore the engine's time scale, so it covers twice the distance
  // of the scaled one.
  independent->SetEase(Ease::Linear).SetUpdate(true);
  StepFrames(1);
  AdvanceSeconds(0.5);
  // Half speed turns 0.5 s into 0.25 s, plus half of the first frame.
  EXPECT_NEAR(value, 0.25f + 0.5f / 60.0f, 0.02f);
  EXPECT_NEAR(other, 0.5f + 1.0f / 60.0f, 0.02f);
  // A tween's own time scale multiplies what it receives.
  Tweens::UseEngineDriver(false);
  float third = 0.0f;
  auto fast = To<float>([&] { return third; }, [&](const float& v) { third = v; }, 1.0f, 1.0f);
  fast->SetEase(Ease::Linear).SetTimeScale(2.0f);
  Run(0.25f);
  EXPECT_NEAR(third, 0.5f, 1e-3f);
}

TEST_F(TweenTest, LateUpdateTweensMoveOnlyInTheLatePhase) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  t->SetEase(Ease::Linear).SetUpdate(UpdateType::Late);
  // A normal update must pass over this tween. If it did not, the late update would bring the
  // value to 1.0 instead of 0.5.
  Tweens::Update(UpdateType::Normal, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(value, 0.0f);
  Tweens::Update(UpdateType::Late, 0.5f, 0.5f);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
}

TEST_F(TweenTest, CompleteRewindRestartAndGoto) {
  Tweens::UseEngineDriver(false);
  auto t = Float(4.0f, 1.0f);
  // Auto-kill is off because the tween is completed and then rewound and restarted below. A killed
  // tween would ignore those calls.
  t->SetEase(Ease::Linear).SetAutoKill(false).SetLoops(2).OnComplete(Note("complete")).OnStepComplete(Note("step"));
  Run(0.5f);
  t->Complete();
  EXPECT_FLOAT_EQ(value, 4.0f);
  // Completing from the first loop completes both loops.
  EXPECT_EQ(log, (std::vector<std::string>{"step", "step", "complete"}));
  EXPECT_TRUE(t->IsActive());
  EXPECT_FALSE(t->IsPlaying());
  t->Complete();  // once only
  EXPECT_EQ(log.size(), 3u);
  t->Rewind();
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_FALSE(t->IsPlaying());
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 0.0f);  // rewound tweens stay paused
  t->Restart();
  Run(0.25f);
  EXPECT_NEAR(value, 1.0f, 1e-3f);
  // The position counts through the loops: 1.5 s is one finished loop plus half of the second, so
  // the value is 2.0.
  t->Goto(1.5f);
  EXPECT_NEAR(value, 2.0f, 1e-3f);
  EXPECT_EQ(t->CompletedLoops(), 1);
  // Passing false asks about the current loop alone, here and for Duration below.
  EXPECT_NEAR(t->Elapsed(false), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(t->Duration(), 2.0f);
  EXPECT_FLOAT_EQ(t->Duration(false), 1.0f);
  // Passing true completes the tween before killing it, which moves the value from 2 to 4.
  t->Kill(true);
  EXPECT_FLOAT_EQ(value, 4.0f);
  EXPECT_FALSE(t->IsActive());
  // Control calls on a killed tween do nothing.
  t->Restart();
  t->Play();
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 4.0f);
}

TEST_F(TweenTest, RestartWithDelayWaitsAgain) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  t->SetEase(Ease::Linear).SetDelay(0.5f);
  Run(1.0f);
  EXPECT_NEAR(value, 0.5f, 1e-3f);
  t->Restart();
  // Restart puts the start value back at once, even though the delay has yet to pass.
  EXPECT_FLOAT_EQ(value, 0.0f);
  Run(0.4f);
  EXPECT_FLOAT_EQ(value, 0.0f);
  // Passing false skips the delay. With it, the next 0.5 s would be spent waiting and the value
  // would still be 0.
  t->Restart(false);
  Run(0.5f);
  EXPECT_NEAR(value, 0.5f, 1e-3f);
}

TEST_F(TweenTest, PauseAndPlay) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  t->SetEase(Ease::Linear).OnPause(Note("pause")).OnPlay(Note("play"));
  Run(0.25f);
  t->Pause();
  EXPECT_FALSE(t->IsPlaying());
  Run(0.5f);
  EXPECT_NEAR(value, 0.25f, 1e-3f);
  // A paused tween stays active but is not counted as playing.
  EXPECT_EQ(Tweens::PlayingCount(), 0);
  t->Play();
  Run(0.25f);
  EXPECT_NEAR(value, 0.5f, 1e-3f);
  // The play callback fires at the first start and again on resuming.
  EXPECT_EQ(log, (std::vector<std::string>{"play", "pause", "play"}));
}

TEST_F(TweenTest, EndlessLoopsCompleteAtTheEndOfTheCurrentLoop) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 1.0f);
  t->SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).OnComplete(Note("complete"));
  Run(2.5f);
  EXPECT_NEAR(value, 2.5f, 1e-3f);
  // An endless tween has no total length and reports -1.
  EXPECT_EQ(t->Duration(), -1.0f);
  // There is no last loop to jump to, so the third loop, half done at 2.5, is finished and the
  // value lands on 3.
  t->Complete();
  EXPECT_NEAR(value, 3.0f, 1e-3f);
  EXPECT_EQ(log, std::vector<std::string>{"complete"});
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, KillFromInsideCallbacks) {
  Tweens::UseEngineDriver(false);
  // Killing itself from OnUpdate: no completion, OnKill once, no crash.
  auto t = Float(1.0f, 1.0f);
  int updates = 0;
  t->SetEase(Ease::Linear)
      .OnUpdate([&] {
        // Time is left in the run after the third update, so a tween that survived would raise the
        // count and reach its completion.
        if (++updates == 3) t->Kill();
      })
      .OnComplete(Note("complete"))
      .OnKill(Note("kill"));
  Run(2.0f);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(log, std::vector<std::string>{"kill"});
  // One tween's completion kills another (completing it) and clears the whole library.
  float a = 0.0f, b = 0.0f;
  auto ta = To<float>([&] { return a; }, [&](const float& v) { a = v; }, 1.0f, 0.5f);
  auto tb = To<float>([&] { return b; }, [&](const float& v) { b = v; }, 1.0f, 5.0f);
  // This runs while the library is updating its tweens. The kill and the clear remove entries
  // during that pass and the new tween adds one, so the update must not rely on its list staying
  // unchanged.
  ta->OnComplete([&] {
    tb->Kill(true);
    Tweens::Clear();
    // A tween made from a callback still runs.
    To<float>([&] { return a; }, [&](const float& v) { a = v; }, 3.0f, 0.1f);
  });
  Run(0.5f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_FALSE(tb->IsActive());
  Run(0.2f);
  // The new tween starts from a = 1, where the finished one left it. Its pointer was dropped, so
  // the library itself must keep it alive.
  EXPECT_FLOAT_EQ(a, 3.0f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenGoesOn) {
  Tweens::UseEngineDriver(false);
  auto t = Float(1.0f, 0.5f);
  // The exception must not escape into the update loop. It is logged, and the tween still reaches
  // its end value.
  t->OnStart([] { throw std::runtime_error("boom"); });
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_TRUE(engine::Debug::RecentContains("boom", engine::LogType::Exception));
}

TEST_F(TweenTest, RelativeFromAndSnapping) {
  Tweens::UseEngineDriver(false);
  value = 2.0f;
  auto rel = Float(3.0f, 1.0f);
  // A relative end is added to the start: 2 + 3 = 5.
  rel->SetEase(Ease::Linear).SetRelative();
  Run(1.0f);
  EXPECT_FLOAT_EQ(value, 5.0f);

  value = 2.0f;
  auto from = Float(10.0f, 1.0f);
  from->SetEase(Ease::Linear);
  // Swaps the direction: the given 10 becomes the start and the current 2 becomes the end, so
  // half-way is 6.
  from->From();
  EXPECT_FLOAT_EQ(value, 10.0f);  // shown at once
  Run(0.5f);
  EXPECT_NEAR(value, 6.0f, 1e-3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 2.0f);

  value = 0.0f;
  auto snap = Float(10.0f, 1.0f);
  snap->SetSnapping();
  snap->SetEase(Ease::Linear);
  // 3.3 is rounded to 3 before it is written.
  Run(0.33f, 0.01f);
  EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST_F(TweenTest, SpeedBasedDurationAndChangedEndValue) {
  Tweens::UseEngineDriver(false);
  auto t = Float(10.0f, 5.0f);  // five units per second
  t->SetEase(Ease::Linear).SetSpeedBased();
  Run(1.0f);
  EXPECT_NEAR(value, 5.0f, 1e-3f);
  // The duration argument is read as a speed: 10 units at 5 per second take 2 s.
  EXPECT_FLOAT_EQ(t->Duration(), 2.0f);
  // The start and the elapsed time are kept, so the value jumps to the new line: after 1.5 of 2 s
  // it is 0.75 * 20 = 15.
  t->ChangeEndValue(20.0f);
  Run(0.5f);
  EXPECT_NEAR(value, 15.0f, 1e-3f);
}

TEST_F(TweenTest, ToValueAndZeroDuration) {
  Tweens::UseEngineDriver(false);
  float seen = -1.0f;
  auto t = ToValue(2.0f, 4.0f, 0.0f, [&](float v) { seen = v; });
  t->OnComplete(Note("complete"));
  // With no duration a single short update sets the end value and completes the tween.
  Run(0.05f);
  EXPECT_FLOAT_EQ(seen, 4.0f);
  EXPECT_EQ(log, std::vector<std::string>{"complete"});
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, DestroyedTargetKillsTheTweenWithoutTouchingIt) {
  GameObject* go = GameObject::Create("moved");
  auto t = DOMove(go->transform(), engine::Vector3(5, 0, 0), 1.0f);
  ASSERT_TRUE(t);
  t->OnComplete(Note("complete"));
  StepFrames(10);
  engine::Object::Destroy(go);
  // Destroy takes effect at the end of the frame, so frames must pass before the tween can notice.
  StepFrames(2);
  EXPECT_FALSE(t->IsActive());
  EXPECT_TRUE(log.empty());
  // The handle is still held here, so the target has to read as null instead of pointing to a
  // destroyed object.
  EXPECT_EQ(t->target(), nullptr);
  // Shortcuts on a destroyed object start nothing.
  GameObject* gone = GameObject::Create("gone");
  engine::Transform* goneTransform = gone->transform();
  engine::Object::DestroyImmediate(gone);
  // Callers get a null pointer for a target that is gone, so they must check the result before
  // chaining settings.
  EXPECT_EQ(DOMove(goneTransform, engine::Vector3(), 1.0f), nullptr);
  EXPECT_EQ(DOMove(nullptr, engine::Vector3(), 1.0f), nullptr);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ClearStopsEverythingWithoutCompleting) {
  auto t = Float(1.0f, 1.0f);
  t->OnComplete(Note("complete")).OnKill(Note("kill"));
  StepFrames(10);
  float before = value;
  Tweens::Clear();
  StepFrames(60);
  // The value stays where it was, and the log shows that kill callbacks run while completion ones
  // do not.
  EXPECT_FLOAT_EQ(value, before);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(log, std::vector<std::string>{"kill"});
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // The library works again afterwards.
  auto again = Float(2.0f, 0.5f);
  AdvanceSeconds(1.0);
  EXPECT_FLOAT_EQ(value, 2.0f);
}

TEST_F(TweenTest, KillAndControlByTarget) {
  Tweens::UseEngineDriver(false);
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto ta1 = DOLocalMove(a->transform(), engine::Vector3(1, 0, 0), 1.0f);
  auto ta2 = DOScale(a->transform(), 2.0f, 1.0f);
  auto tb = DOLocalMove(b->transform(), engine::Vector3(1, 0, 0), 1.0f);
  ta2->SetEase(Ease::Linear);
  EXPECT_TRUE(Tweens::IsTweening(a->transform()));
  // The transform is the key for control by target, and the result is the number of tweens
  // affected. The move and the scale both count, while the other object's tween does not.
  EXPECT_EQ(Tweens::Pause(a->transform()), 2);
  // Passing true asks for playing tweens only, so paused ones don't count.
  EXPECT_FALSE(Tweens::IsTweening(a->transform(), true));
  EXPECT_EQ(Tweens::Play(a->transform()), 2);
  Run(0.5f);
  EXPECT_EQ(Tweens::Kill(a->transform(), true), 2);
  EXPECT_FALSE(ta1->IsActive());
  EXPECT_FALSE(ta2->IsActive());
  EXPECT_EQ(a->transform()->localScale(), engine::Vector3(2, 2, 2));
  EXPECT_TRUE(tb->IsActive());
  // Null matches no tween. It must not act as a wildcard, and tb is still there for KillAll to
  // count.
  EXPECT_EQ(Tweens::Kill(nullptr), 0);
  EXPECT_EQ(Tweens::KillAll(), 1);
  EXPECT_FALSE(tb->IsActive());
}

}  // namespace

namespace {

TEST_F(TweenTest, ChangedEndValueWithANewDurationReaimsARestartedTween) {
  Tweens::UseEngineDriver(false);
  auto t = Float(10.0f, 1.0f);
  t->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(value, 5.0f, 1e-3f);
  // Re-aimed from where it stands, over a new duration, and restarted: the way a mover
  // follows a moving goal.
  t->ChangeEndValue(1.0f, 2.0f, true);
  t->Restart();
  EXPECT_FLOAT_EQ(t->Duration(), 2.0f);
  Run(1.0f);
  EXPECT_NEAR(value, 3.0f, 1e-3f);
  Run(1.0f);
  EXPECT_NEAR(value, 1.0f, 1e-3f);
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, ChangedEndValueOfUnknownTypeFitsOrIsRefused) {
  Tweens::UseEngineDriver(false);
  engine::Vector3 pos;
  auto v3 = To<engine::Vector3>([&] { return pos; }, [&](const engine::Vector3& v) { pos = v; },
                                engine::Vector3(0, 0, 8), 1.0f);
  v3->SetEase(Ease::Linear);
  // Through the base reference the value type is checked at run time. A single number or a colour
  // does not fit a three-component end value and is refused.
  TweenerBase& any = *v3;
  EXPECT_FALSE(any.ChangeEndValue(TweenValue(3.0f)));
  EXPECT_FALSE(any.ChangeEndValue(TweenValue(engine::Color(1, 0, 0, 1))));
  // A two-component value keeps the end value's own z; the duration changes when one is given.
  EXPECT_TRUE(any.ChangeEndValue(TweenValue(engine::Vector2(4, 2)), 2.0f));
  EXPECT_EQ(v3->endValue(), engine::Vector3(4, 2, 8));
  Run(2.0f);
  EXPECT_EQ(pos, engine::Vector3(4, 2, 8));
  // Tweeners computed by a function have no end value to change.
  auto fn = MakeFunctionTween(
      {}, [](float, int32_t) {}, 1.0f);
  // A refused change must leave everything as it was, including the duration passed with it.
  EXPECT_FALSE(fn->ChangeEndValue(TweenValue(1.0f), 2.0f));
  EXPECT_FLOAT_EQ(fn->Duration(), 1.0f);
}

TEST_F(TweenTest, AKilledTweenLetsGoOfItsCallbacksEvenFromInsideOne) {
  Tweens::UseEngineDriver(false);
  // Serves as a probe: each closure that holds a copy raises the use count, so a count of 1 proves
  // that they have all been destroyed.
  auto held = std::make_shared<int>(0);
  auto t = Float(10.0f, 1.0f);
  t->OnUpdate([held] { ++*held; }).OnComplete([held] { ++*held; });
  Run(0.1f);
  EXPECT_GT(held.use_count(), 1);
  t->Kill();
  // The handle t is still in scope, so the callbacks are freed by the kill itself and not by the
  // tween's destruction.
  EXPECT_EQ(held.use_count(), 1);
  // Killed by its own completion callback: the callback finishes, then everything is freed.
  auto self = Float(1.0f, 0.1f);
  // The closure captures a plain pointer to the handle. Capturing the handle itself would make the
  // tween own a reference to itself through its callback.
  TweenPtr* keep = new TweenPtr(self);
  int after = 0;
  self->OnComplete([keep, held, &after] {
    (*keep)->Kill();
    ++after;  // still running safely after the kill
  });
  // The kill callback holds a copy too, so it must also be released once the kill is done.
  self->OnKill([held] {});
  Run(0.2f);
  EXPECT_EQ(after, 1);
  // The callback that was running has to survive until it returns, because it still uses its
  // captures after the kill. Once the run is over, its copy must be gone as well.
  EXPECT_EQ(held.use_count(), 1);
  delete keep;
  // Sequences let go of their callback entries too.
  auto seq = MakeSequence();
  seq->AppendCallback([held] {});
  // One reference is the local and the other is the copy inside the sequence's callback entry.
  EXPECT_EQ(held.use_count(), 2);
  seq->Kill();
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
