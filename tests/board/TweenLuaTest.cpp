// Tween handles seen from scripts: a tweener handed to a script keeps its class (end value
// changes), chains stay typed, sequences are built by scripts, and callbacks run once.
#include <gtest/gtest.h>

#include <memory>

#include "board/TweenBindings.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/Text.h"
#include "support/EngineLuaFixture.h"

namespace {

// Runs tweens on hand-fed time. With the engine driver off, a tween moves only when a test calls
// `Step`, so the values read between steps don't depend on frames or real time.
class TweenLuaTest : public EngineLuaFixture {
 protected:
  void SetUp() override {
    EngineLuaFixture::SetUp();
    tween::Tweens::Clear();
    tween::Tweens::UseEngineDriver(false);
    lua::Binder b(*state);
    RegisterTweenBindings(b);
  }
  void TearDown() override {
    // Tweens are dropped before the base fixture goes down, because their getters and setters
    // capture this fixture and their callbacks may be Lua functions. The driver setting is shared
    // by all tests, so it has to be put back.
    tween::Tweens::Clear();
    tween::Tweens::UseEngineDriver(true);
    EngineLuaFixture::TearDown();
  }
  // The default step is 1/64 of a second, which a float holds exactly, so repeated steps add up
  // without drift: `Step(1.0f)` makes 64 updates. Adding 0.5 before the cast rounds the count to
  // the nearest whole number.
  static void Step(float seconds, float dt = 0.015625f) {
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i)
      tween::Tweens::Update(tween::UpdateType::Normal, dt, dt);
  }
  float value = 0.0f;
};

// The script replaces the end 10 and duration 1 with 20 and 2 before any update runs. One second
// is then the halfway point, where the value is 10, and the next 1.5 seconds run past the end and
// stop at 20. A Vector3 end is refused with false because this tweener animates a float.
TEST_F(TweenLuaTest, ATweenerHandleChainsChangesItsEndAndCallsBackOnce) {
  std::shared_ptr<tween::TweenerBase> tw =
      tween::To<float>([this] { return value; }, [this](const float& v) { value = v; }, 10.0f, 1.0f);
  state->Set("tw", tw);
  Run(R"(
    done = 0
    local same = tw:SetEase(1):OnComplete(function() done = done + 1 end)
    assert(same == tw and same.ChangeEndValue ~= nil)
    assert(tw:IsPlaying() and tw:IsActive())
    assert(tw:ChangeEndValue(20.0, 2.0) == true)
    assert(tw:ChangeEndValue(Vector3.New(1, 2, 3)) == false)
  )");
  Step(1.0f);
  EXPECT_NEAR(value, 10.0f, 1e-3f);
  Step(1.5f);
  EXPECT_FLOAT_EQ(value, 20.0f);
  EXPECT_EQ(state->Get<int>("done"), 1);
  // The finished tween is no longer active, yet the script still holds its handle. Killing or
  // completing it again must not run the completion callback a second time, so `done` stays at 1.
  Run("assert(not tw:IsPlaying() and not tw:IsActive()); tw:Kill(true); tw:Complete()");
  EXPECT_EQ(state->Get<int>("done"), 1);
}

// The tween fills 0 to 1 second and the interval runs to 1.5, where the appended callback sits;
// the inserted one at 0.25 doesn't lengthen the sequence. After half a second the linear tween is
// at 2 of 4 and only "quarter" has been marked. Another second reaches the end, which marks "end"
// and then "kill", since a finished sequence is killed without being asked.
TEST_F(TweenLuaTest, ScriptsBuildSequencesOfHandedTweensIntervalsAndCallbacks) {
  std::shared_ptr<tween::TweenerBase> tw =
      tween::To<float>([this] { return value; }, [this](const float& v) { value = v; }, 4.0f, 1.0f);
  tw->SetEase(tween::Ease::Linear);
  state->Set("tw", tw);
  Run(R"(
    marks = {}
    seq = Sequence.New()
    seq:Append(tw):AppendInterval(0.5):AppendCallback(function() marks[#marks + 1] = "end" end)
    seq:InsertCallback(0.25, function() marks[#marks + 1] = "quarter" end)
    seq:OnKill(function() marks[#marks + 1] = "kill" end)
    assert(seq:Duration() == 1.5)
  )");
  Step(0.5f);
  EXPECT_NEAR(value, 2.0f, 1e-3f);
  Run("assert(#marks == 1 and marks[1] == 'quarter')");
  Step(1.0f);
  Run("assert(#marks == 3 and marks[2] == 'end' and marks[3] == 'kill', table.concat(marks, ','))");
  // Control calls on a finished sequence and a nil tween in an append do nothing.
  Run("seq:Append(nil); seq:Play(); seq:Kill(); assert(not seq:IsActive())");
}

TEST_F(TweenLuaTest, KillingAnUnstartedTweenFromAScriptStopsIt) {
  Run(R"(
    seq = Sequence.New():AppendInterval(1.0):OnComplete(function() error("never") end)
    seq:SetDelay(0.5)
    assert(seq:Delay() == 0.5)
    seq:Pause()
    assert(not seq:IsPlaying())
    seq:Play()
    seq:Kill()
  )");
  // Two seconds is longer than the 0.5 delay plus the 1.0 interval, so a sequence that had
  // survived the kill would finish here and run the callback that raises an error.
  Step(2.0f);
  Run("assert(not seq:IsActive() and not seq:IsComplete())");
}

}  // namespace

#include "board/DOTweenLua.h"
#include "platform/engine/GameObject.h"

namespace {

TEST_F(TweenLuaTest, TheFacadeFromScripts) {
  tween::Tweens::UseEngineDriver(true);
  auto* root = engine::GameObject::Create("root");
  // The fade list in the script takes its two entries from these children, as the root has no Text
  // of its own.
  for (const char* n : {"a", "b"}) {
    auto* go = engine::GameObject::Create(n);
    go->AddComponent<engine::ui::Text>();
    go->transform()->SetParent(root->transform(), false);
  }
  state->Set("root", root);
  Run(R"(
    got = {}
    local list = DOTweenLua.transDOFadeLst(root.transform, 0, 0.25, 0, function(p) got[#got + 1] = p end, "faded")
    assert(list[1] ~= nil and list[2] ~= nil and list[3] == nil and list[4] == nil)
    assert(DOTweenLua.IsPlaying(list[2]) and not DOTweenLua.IsPlaying(nil))
    -- Four arguments: the defaults (randomness 0, no snapping, fade-out, linear).
    shake = DOTweenLua.doShakePosition(root.transform, 0.5, Vector3.New(1, 0, 0), 10)
    move = DOTweenLua.localMoveTo(root.transform, Vector3.New(0, 5, 0), 1.0, 1)
    DOTweenLua.ChangeEndValue(move, Vector3.New(0, 8, 0))
    DOTweenLua.ChangeEndValue(move, nil)
    DOTweenLua.ChangeEndValue(nil, 3)
    assert(DOTweenLua.moveChessTo(12345, Vector3.New(0, 0, 0), 1) == nil)
  )");
  EXPECT_EQ(state->Get<std::shared_ptr<tween::TweenerBase>>("shake")->ease(), tween::Ease::Linear);
  // 70 updates of 1/60 second cover about 1.17 seconds, well past the 0.25 second fades. Two texts
  // fade, but the callback must come once, with the last argument of the call as its parameter.
  for (int i = 0; i < 70; ++i) tween::Tweens::Update(tween::UpdateType::Normal, 1.0f / 60.0f, 1.0f / 60.0f);
  Run("assert(#got == 1 and got[1] == 'faded')");
  auto move = state->Get<std::shared_ptr<tween::TweenerBase>>("move");
  move->Complete();
  // The height is 8 and not the original 5, which shows that the new end was taken and that the
  // later call with a nil end left it alone.
  EXPECT_FLOAT_EQ(root->transform()->localPosition().y, 8.0f);
  // Equality: the same object under two classes, and a destroyed object equals nil.
  Run(R"(
    assert(DOTweenLua.op_Equality(root, root.transform.gameObject))
    assert(not DOTweenLua.op_Equality(root, root.transform))
    assert(DOTweenLua.op_Equality(nil, nil))
    assert(not DOTweenLua.op_Equality(root, nil))
    assert(not pcall(DOTweenLua.op_Equality, 1, 1))
    -- The number tables by name.
    assert(Ease.OutBack == 27 and Ease.InOutFlash == 35 and LoopType.Yoyo == 1 and RotateMode.LocalAxisAdd == 3)
  )");
  // The script's `root` global still holds its handle after this, so the comparison tests a
  // destroyed object and not a missing variable.
  engine::Object::DestroyImmediate(root);
  Run("assert(DOTweenLua.op_Equality(root, nil))");
}

}  // namespace
