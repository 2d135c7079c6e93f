// The simple effect: placement by every bind type, the clock, shake repeats and the shake rule,
// colour and rotation, scaling undone and the effect object back in its pool, load failures,
// placement failures, and objects arriving after disposal.
#include <gtest/gtest.h>

#include "core/LayerHelper.h"
#include "effects/EffectTestUtil.h"
#include "effects/EffectTransform.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "support/MathExpect.h"
#include "world/CameraShakeWidget.h"

using namespace fxtest;
using engine::Vector3;

namespace {

class SimpleEffectTest : public EffectFixture {
 protected:
  // Returns whatever the manager has registered under the id, so null if the effect is already
  // gone. A test that passes its own d gives away only a copy of the shared pointer and can later
  // read what the effect writes back into the same data. The object may still be loading at this
  // point, in which case effectObject() is null.
  SimpleEffect* Start(std::shared_ptr<EffectData> d, const std::shared_ptr<TestActor>& caster,
                      const std::shared_ptr<TestActor>& target, const Vector3& init = Vector3::zero()) {
    // Read first, because d is null once it has been moved into the call.
    const int32_t uid = d->uniqueID;
    EffectMgr::createSkillEffect(std::move(d), Ref(caster), Ref(target), false, init, calls.Complete(), calls.Begin());
    return EffectMgr::GetEffect(uid);
  }
  // Null while the camera carries no shake widget, so a test that may run before the first shake
  // has to check the result before using it.
  CameraShakeWidget* Shake() const { return camera->gameObject()->GetComponent<CameraShakeWidget>(); }
};

// Each row starts one effect and checks where its holder lands and what it hangs from. The heights
// can be followed by hand: bind 1 gives start height 2 + lift 0.5 + 0.01 = 2.51; bind 4 multiplies
// the lift by the caster's scale first, 0.5 × 2 + 0.01 = 1.01; bind 10 adds the lift to the label,
// 1.5 + 0.5 = 2.0.
TEST_F(SimpleEffectTest, EveryBindTypePlacesTheHolder) {
  struct Case {
    int32_t bind;
    // A missing actor is passed as null. Binds 3, 4 and 7 then leave the holder at the world
    // origin without a parent, while bind 2 still uses the start position and bind 5 falls back to
    // a point in front of the caster.
    bool caster, target;
    Vector3 world;       // the holder's world position
    const char* parent;  // the holder's parent's name ("" none)
  };
  // Caster at the origin facing +z (scale 2, label 1.5); target at (4, 0, 0) (scale 2, label
  // 1.5); start (1, 2, 3); lift 0.5, forward shift 0.5. The bone "bone" sits 1 up in each model.
  const Case cases[] = {
      {1, true, true, {1, 2.51f, 3}, EffectCommon::kRootName},
      {2, true, true, {1, 2.51f, 3.5f}, "caster"},
      {2, false, true, {1, 2.51f, 3.5f}, ""},
      {3, true, true, {4, 0.51f, 0.5f}, "target"},  // facing +x: Z·f runs along x
      {3, true, false, {0, 0, 0}, ""},
      {4, true, true, {0, 1.01f, 0.5f}, EffectCommon::kRootName},
      {4, false, true, {0, 0, 0}, ""},
      {5, true, true, {6, 1.01f, 0}, EffectCommon::kRootName},      // 2 beyond the target (4 × 0.5)
      {5, true, false, {0, 0.51f, 0.5f}, EffectCommon::kRootName},  // the target's factor: 1 without one
      {6, true, true, {0, 1, 0}, "bone"},
      {7, true, true, {4, 1, 0}, "bone"},
      {7, false, true, {0, 0, 0}, ""},
      {8, true, true, {1, 2.51f, 3.5f}, "caster"},
      {9, true, true, {4, 0.51f, 0.5f}, "target"},
      {10, true, true, {0, 2.0f, 0.5f}, "caster"},
      {11, true, true, {4, 2.0f, 0.5f}, "target"},
      {12, true, true, {1, 2.51f, 3.5f}, "caster"},
      {13, true, true, {0, 0, 0}, ""},
  };
  int32_t uid = 100;
  for (const Case& c : cases) {
    auto caster = c.caster ? std::make_shared<TestActor>(Vector3::zero(), "caster") : nullptr;
    auto target = c.target ? std::make_shared<TestActor>(Vector3(4, 0, 0), "target") : nullptr;
    // Both actors get a bone of the same name, so the rows for binds 6 and 7 also prove that the
    // right actor's model is searched: the bone is found at x = 0 for the caster and x = 4 for the
    // target.
    for (auto* a : {caster.get(), target.get()}) {
      if (a == nullptr) continue;
      auto* bone = engine::GameObject::Create("bone");
      bone->transform()->SetParent(a->model->transform(), false);
      bone->transform()->localPosition(Vector3(0, 1, 0));
    }
    auto d = Data(++uid, EffectType::Simple, "fx_bone");
    d->showType = 2;  // an empty holder: no load
    d->bindtype = c.bind;
    d->offset_height = 0.5f;
    d->offset_forward = 0.5f;
    SimpleEffect* e = Start(d, caster, target, Vector3(1, 2, 3));
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(c.bind);
    engine::ExpectNear(e->transform()->position(), c.world, 1e-4f);
    engine::Transform* parent = e->transform()->parent();
    // A holder without a parent is compared as an empty name, which is how the table writes it.
    EXPECT_EQ(parent != nullptr ? parent->gameObject()->name() : std::string(), c.parent);
    // The effect object sits on the holder for every placement but 13.
    ASSERT_NE(e->effectObject(), nullptr);
    EXPECT_EQ(e->effectObject()->transform()->parent() == e->transform(), c.bind != 13);
    // With nothing to load, the begin call has already been made by the time Start returns.
    EXPECT_EQ(calls.begins.back(), uid);
    EffectMgr::Remove(uid);
    // A frame passes before the next row, because a removed holder can be taken again for a later
    // effect. A parent or position left over from this row would then show up as a wrong placement
    // in the next.
    StepFrames(1);
  }
}

TEST_F(SimpleEffectTest, UIPlacementTakesTheUILayerAndTheCastersLayer) {
  auto caster = std::make_shared<TestActor>(Vector3::zero(), "caster");
  // Set before the start, since the layer is copied at the moment of placement. A value other than
  // the UI layer is needed to tell the holder's layer from the object's.
  caster->go->layer(5);
  auto d = Data(20);
  d->bindtype = EffectBindType::UIEFFECT;
  auto* child = engine::GameObject::Create("r");
  SimpleEffect* e = Start(d, caster, nullptr);
  (void)child;
  EXPECT_EQ(e->gameObject()->layer(), 5);  // SetChild copies the parent's layer onto the holder only
  EXPECT_EQ(e->effectObject()->layer(), LayerHelper::UI);
}

TEST_F(SimpleEffectTest, APlacementFailureIsLoggedAndTheEffectGoesOn) {
  auto* gone = engine::GameObject::Create("gone");
  // The wrapper has to be made while the transform still exists. Destroying the object afterwards
  // leaves an actor that is not null but has no transform, which is a different case from passing
  // no caster at all.
  auto caster = std::make_shared<EffectTransform>(gone->transform());
  engine::Object::DestroyImmediate(gone);
  auto d = Data(21);
  d->bindtype = EffectBindType::CasterWorldSpace;
  d->rotate = Vector3(0, 90, 0);
  // Called directly because Start takes only a TestActor, and this caster is a bare
  // EffectTransform.
  EffectMgr::createSkillEffect(d, EffectActorRef(caster), nullptr, false, Vector3::zero(), calls.Complete(),
                               calls.Begin());
  EXPECT_TRUE(HasError("caster has no transform"));
  ASSERT_EQ(calls.begins, std::vector<int32_t>{21});  // the later steps still ran
  EXPECT_NEAR(EffectMgr::GetEffect(21)->effectObject()->transform()->localEulerAngles().y, 90.0f, 1e-3f);
}

// Covers both ways to complete. With a duration of 1 s the effect is alive at 0.9 s and finished
// at 1.1 s, and finishing also removes it from the manager. With duration 0 it reports completion
// at once but remains registered.
TEST_F(SimpleEffectTest, TheClockEndsTheEffectOrDurationZeroCompletesAtOnce) {
  SimpleEffect* e = Start(Data(22, EffectType::Simple, "", 1.0f), nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  AdvanceSeconds(0.9);
  EXPECT_TRUE(calls.completes.empty());
  AdvanceSeconds(0.2);
  ASSERT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(calls.completes[0], std::make_pair(22, true));
  EXPECT_EQ(EffectMgr::GetEffect(22), nullptr);

  Start(Data(23), nullptr, nullptr);
  ASSERT_EQ(calls.completes.size(), 2u);  // during arrival
  // Far longer than the first effect lived, to show that no clock is running for this one.
  AdvanceSeconds(3);
  EXPECT_NE(EffectMgr::GetEffect(23), nullptr);  // stays until removed
}

// Counting the timers shows which entries of the repeat list were kept. In the first row 9 lies
// beyond the duration of 1 s and is dropped, so the clock plus 0.2 and 0.5 make 3. In the third,
// "x" is skipped and 0.3 kept, which makes 2. An empty list leaves the clock alone and shakes
// immediately.
TEST_F(SimpleEffectTest, ShakeRepeatsFollowTheListWithinTheDuration) {
  struct Case {
    std::string repeat;
    float duration;
    size_t timers;  // the clock and the kept repeats
    bool atOnce;
  } cases[] = {
      {"0.2,0.5,9", 1.0f, 3, false},
      {"0.2,0.5", 0.0f, 0, false},  // duration 0: no clock, every positive entry dropped
      {"x, 0.3", 1.0f, 2, false},   // an entry that is no number is skipped
      {"", 1.0f, 1, true},
  };
  int32_t uid = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    auto d = Data(++uid, EffectType::Simple, "", c.duration);
    d->shaker_type = 1;
    d->shader_amplitude = 0.2f;
    d->shaker_repeat = c.repeat;
    SimpleEffect* e = Start(d, nullptr, nullptr);
    EXPECT_EQ(e->delayIDs().size(), c.timers);
    // The widget is expected even in the rows that do not shake yet; it is IsShaking() that tells
    // them apart.
    ASSERT_NE(Shake(), nullptr);
    EXPECT_EQ(Shake()->IsShaking(), c.atOnce);
    EffectMgr::Remove(uid);
    // Lets a running shake die out. The last row shakes at once, and without this pause it could
    // still be going when the timed part below expects the camera to be still.
    AdvanceSeconds(0.5);
  }
  // The 0.2 and 0.5 shakes happen then, and nothing before.
  auto d = Data(40, EffectType::Simple, "", 1.0f);
  d->shaker_type = 1;
  d->shader_amplitude = 0.2f;
  d->shaker_repeat = "0.2,0.5,9";
  Start(d, nullptr, nullptr);
  // The checks fall at 0.15, 0.25, 0.40 and 0.52 s: before the first shake, during it, after it
  // has ended, and during the second. They rely on a shake lasting less than 0.2 s with these
  // settings, so a longer one would break the third check.
  AdvanceSeconds(0.15);
  EXPECT_FALSE(Shake()->IsShaking());
  AdvanceSeconds(0.1);
  EXPECT_TRUE(Shake()->IsShaking());
  AdvanceSeconds(0.15);
  EXPECT_FALSE(Shake()->IsShaking());
  AdvanceSeconds(0.12);
  EXPECT_TRUE(Shake()->IsShaking());
}

// The id that the shake rule compares the caster's id with: 500 matches and 77 does not. It is a
// plain function because its address is what gets installed.
int64_t Desk() { return 500; }

// A caster with a foreign id does not shake the camera. A missing caster, a matching id or the
// force flag each lets the shake through.
TEST_F(SimpleEffectTest, OnlyTheTableShakesUnlessForcedAndADelayWaits) {
  struct Case {
    bool caster;
    int64_t casterId;
    int32_t force;
    bool shakes;
  } cases[] = {{true, 77, 0, false}, {false, 0, 0, true}, {true, 500, 0, true}, {true, 77, 1, true}};
  EffectCommon::InstallDeskID(&Desk);
  int32_t uid = 50;
  for (const Case& c : cases) {
    auto caster = c.caster ? std::make_shared<TestActor>(Vector3::zero()) : nullptr;
    if (caster) caster->id = c.casterId;
    auto d = Data(++uid);
    d->shaker_type = 3;
    d->shader_amplitude = 0.2f;
    d->shaker_force = c.force;
    Start(d, caster, nullptr);
    // The first row must not shake, and no earlier effect in this test has put a widget on the
    // camera, so null counts as not shaking.
    EXPECT_EQ(Shake() != nullptr && Shake()->IsShaking(), c.shakes) << uid;
    EffectMgr::Remove(uid);
    // Ends the shake of this row, so that the next row and the delay check below do not see it.
    AdvanceSeconds(0.5);
  }
  // Without a caster the shake is allowed, which leaves the delay of 0.2 s as the only thing
  // holding it back: still at the start, shaking at 0.25 s.
  auto d = Data(60);
  d->shaker_type = 2;
  d->shaker_timer = 0.3f;
  d->shaker_delay = 0.2f;
  Start(d, nullptr, nullptr);
  EXPECT_FALSE(Shake()->IsShaking());
  AdvanceSeconds(0.25);
  EXPECT_TRUE(Shake()->IsShaking());
}

TEST_F(SimpleEffectTest, NoMainCameraNoShake) {
  // Destroyed immediately, so that the camera is gone before the effect looks for it. Shake() must
  // not be used in this test, as it goes through that camera.
  engine::Object::DestroyImmediate(camera->gameObject());
  auto d = Data(61);
  d->shaker_type = 1;
  Start(d, nullptr, nullptr);
  EXPECT_EQ(calls.begins, std::vector<int32_t>{61});
}

// Follows one pooled object through scaling, return and reuse. If the scaling were not undone
// before the return, the next effect to take the object would start with a root scale of 4 and
// doubled particles.
TEST_F(SimpleEffectTest, ScalingIsUndoneAndTheObjectGoesBackToItsPool) {
  auto caster = std::make_shared<TestActor>(Vector3::zero());
  caster->effectScale = 2.0f;
  auto d = Data(70, EffectType::Simple, "fx_piece");
  d->bindtype = EffectBindType::CasterWorldSpace;
  d->poolType = 3;
  SimpleEffect* e = Start(d, caster, nullptr);
  // The bundle arrives over several frames; before that there is no effect object to inspect.
  StepFrames(4);
  engine::GameObject* obj = e->effectObject();
  ASSERT_NE(obj, nullptr);
  // The handle turns null when the object is destroyed. A raw pointer could not show that, so the
  // survival check further down depends on it.
  engine::Handle<engine::GameObject> held(obj);
  // The root carries a mesh renderer too: its scale compounds to 4.
  engine::ExpectNear(obj->transform()->localScale(), Vector3(4, 4, 4), 1e-5f);
  auto* fx = obj->transform()->Find("fx")->gameObject()->GetComponent<engine::ParticleSystem>();
  // The piece's start size of 0.5 has been multiplied by the caster's effect scale of 2.
  EXPECT_FLOAT_EQ(fx->main().startSize().constant, 1.0f);
  EffectMgr::Remove(70);
  // Back at once, off the holder, unscaled; it survives the holder's destruction.
  EXPECT_NE(obj->transform()->parent(), e->transform());
  engine::ExpectNear(obj->transform()->localScale(), Vector3(1, 1, 1), 1e-5f);
  EXPECT_FLOAT_EQ(fx->main().startSize().constant, 0.5f);
  // Time for the holder to go. An object still hanging under it would be destroyed along with it.
  StepFrames(2);
  ASSERT_NE(held.get(), nullptr);
  auto pool = KivBundle::PoolCacheMgr::Instance()->pool("models/piece");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->CachedCount(), 1);
  // The next effect reuses it.
  auto again = Data(71, EffectType::Simple, "fx_piece");
  again->poolType = 3;
  SimpleEffect* next = Start(again, nullptr, nullptr);
  StepFrames(4);
  EXPECT_EQ(next->effectObject(), held.get());
}

// The holder hangs under the target, so destroying the target takes the holder and its pooled
// object down as well, without any call to Remove. The effect must leave the manager, and the
// object must not be cached, or the pool would later hand out a destroyed instance.
TEST_F(SimpleEffectTest, AHolderDestroyedWithItsActorLeavesNoDeadEntryInThePool) {
  auto target = std::make_shared<TestActor>(Vector3::zero(), "target");
  auto d = Data(72, EffectType::Simple, "fx_piece");
  d->bindtype = EffectBindType::TargetLocalSpace;
  d->poolType = 3;
  Start(d, nullptr, target);
  StepFrames(4);
  ASSERT_NE(EffectMgr::GetEffect(72)->effectObject(), nullptr);
  engine::Object::Destroy(target->go);
  // Destroy is deferred, so nothing has happened to the hierarchy until frames have passed.
  StepFrames(2);
  EXPECT_EQ(EffectMgr::GetEffect(72), nullptr);
  auto pool = KivBundle::PoolCacheMgr::Instance()->pool("models/piece");
  EXPECT_EQ(pool->CachedCount(), 0);  // the dying object was refused
  // The pool still serves a live instance.
  auto more = Data(73, EffectType::Simple, "fx_piece");
  more->poolType = 3;
  SimpleEffect* next = Start(more, nullptr, nullptr);
  StepFrames(4);
  ASSERT_NE(next->effectObject(), nullptr);
  EXPECT_FALSE(next->effectObject()->isDestroying());
}

TEST_F(SimpleEffectTest, AnObjectArrivingAfterDisposalIsHandedBack) {
  SimpleEffect* e = Start(Data(74), nullptr, nullptr);
  EffectMgr::Remove(74);
  auto* late = engine::GameObject::Create("late");
  engine::Handle<engine::GameObject> lateAlive(late);  // its memory is gone once destroyed
  // The effect made its own begin call when it started, so the test compares with the count so far
  // and not with zero.
  const size_t begins = calls.begins.size();
  // Plays the part of a loader that answers successfully after the effect was removed. The object
  // must neither trigger a begin call nor be put on the holder.
  e->onRoleSpawned("x", true, late);
  EXPECT_EQ(calls.begins.size(), begins);
  EXPECT_EQ(late->transform()->parent(), nullptr);
  AdvanceSeconds(0.5);  // an object without a pool is destroyed after 0.3 s
  EXPECT_EQ(lateAlive.get(), nullptr);
}

TEST_F(SimpleEffectTest, ALoadStillOnItsWayWhenTheEffectEndsNeverReachesTheHoldersNextEffect) {
  auto d = Data(78, EffectType::Simple, "fx_piece");
  d->poolType = 3;
  SimpleEffect* first = Start(d, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->effectObject(), nullptr);  // the pool is still loading
  EffectMgr::Remove(78);
  // One frame is enough for the removed holder to become available again.
  StepFrames(1);
  SimpleEffect* next = Start(Data(79), nullptr, nullptr);  // no bundle: an empty object at once
  // The test depends on this reuse: only when both effects share one holder could the late load of
  // the first reach the second.
  ASSERT_EQ(next, first);
  engine::GameObject* own = next->effectObject();
  ASSERT_NE(own, nullptr);
  StepFrames(6);  // the load completes
  auto pool = KivBundle::PoolCacheMgr::Instance()->pool("models/piece");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(next->effectObject(), own);
  EXPECT_EQ(pool->CachedCount(), 0);  // nothing was spawned for the withdrawn request
  // Only the second effect reports, and it does so at once because its duration is 0. The
  // withdrawn one gives neither success nor failure.
  EXPECT_EQ(calls.completes, (std::vector<std::pair<int32_t, bool>>{{79, true}}));
}

// A failed load completes with false and removes the effect, unlike a successful one of duration
// 0, which stays. The log shows the bundle name in lower case although it was given in mixed case.
TEST_F(SimpleEffectTest, ALoadFailureReportsWithNoObjectAndLogs) {
  Start(Data(75, EffectType::Simple, "FX_Missing"), nullptr, nullptr);
  StepFrames(2);
  ASSERT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(calls.completes[0], std::make_pair(75, false));
  EXPECT_TRUE(HasError("SimpleEffect onRoleSpawned-----Error-----------   fx_missing  975"));
  EXPECT_EQ(EffectMgr::GetEffect(75), nullptr);
}

TEST_F(SimpleEffectTest, ColourAndRotationAreWrittenBackAndApplied) {
  auto d = Data(76, EffectType::Simple, "fx_piece");
  Start(d, nullptr, nullptr);
  StepFrames(4);
  SimpleEffect* e = EffectMgr::GetEffect(76);
  auto* fx = e->effectObject()->transform()->Find("fx")->gameObject()->GetComponent<engine::ParticleSystem>();
  // Taken before the first change, as the reference for particles that were left alone.
  const engine::Color authored = fx->main().startColor().color;
  // A colour of all zeros is remembered in the data but not applied, while the red one below goes
  // to both the data and the particles.
  EffectMgr::ChangeEffectColor(76, engine::Color(0, 0, 0, 0));
  EXPECT_EQ(fx->main().startColor().color, authored);  // stored, particles untouched
  EXPECT_EQ(d->color, engine::Color(0, 0, 0, 0));
  EffectMgr::ChangeEffectColor(76, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(fx->main().startColor().color, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(d->color, engine::Color(1, 0, 0, 1));
  EffectMgr::ChangeEffectRotate(76, Vector3(0, 45, 0));
  EXPECT_EQ(d->rotate, Vector3(0, 45, 0));
  EXPECT_NEAR(e->effectObject()->transform()->localEulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(SimpleEffectTest, CutSceneEffectsTakeTheDefaultLayerAndCasterLocalFollowsTheCaster) {
  auto caster = std::make_shared<TestActor>(Vector3::zero(), "caster");
  auto d = Data(77);
  d->bindtype = EffectBindType::CasterLocalSpace;
  EffectMgr::createSkillEffect(d, Ref(caster), nullptr, true, Vector3::zero(), nullptr, nullptr);
  SimpleEffect* e = EffectMgr::GetEffect(77);
  EXPECT_EQ(e->effectObject()->layer(), LayerHelper::Default);
  // Detached with its world pose kept, so that a turn of the caster can no longer reach the holder
  // through the hierarchy. What turns it afterwards is the effect's own following.
  e->transform()->SetParent(nullptr, true);  // no longer turned with the caster's tree
  caster->go->transform()->eulerAngles(Vector3(0, 90, 0));
  // The following happens in the frame update. A yaw of 90 degrees turns forward from +z to +x,
  // hence forward().x = 1.
  StepFrames(1);
  EXPECT_NEAR(e->transform()->forward().x, 1.0f, 1e-4f);
}

}  // namespace
