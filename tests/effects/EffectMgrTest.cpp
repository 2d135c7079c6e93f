// The effect manager: registration by unique id, replacement, removal, the show counter, the
// factory's choice of component, the scale factor per bind type and the release.
#include <gtest/gtest.h>

#include "effects/EffectFactory.h"
#include "effects/EffectTestUtil.h"
#include "effects/EffectTransform.h"
#include "effects/LineEffect.h"
#include "effects/PathEffect.h"
#include "effects/PickUpEffect.h"
#include "effects/RevolutionEffect.h"
#include "platform/engine/GameObject.h"

using namespace fxtest;
using engine::Vector3;

namespace {

// Exercises the static manager calls on effects that end in different ways: replaced by a new one
// with the same id, removed, disposed, destroyed from outside or released with the manager. An id
// leads to an effect through GetEffect, and the tests check when that lookup turns null and what
// the counters show. Ended holders go to a pool and come back from the next frame with a new run
// number, which is how late answers to an old run are told apart. The last tests cover the
// factory, the scale rule and the helpers without going through a registered effect.
class EffectMgrTest : public EffectFixture {};

TEST_F(EffectMgrTest, TheSameUniqueIdTwiceDisposesTheFirstBeforeTheSecondRegisters) {
  auto first = Data(5);
  EffectMgr::createEffect(first, Vector3::zero(), calls.Complete());
  SimpleEffect* a = EffectMgr::GetEffect(5);
  ASSERT_NE(a, nullptr);
  // The handle turns null if the object is destroyed, which a plain pointer cannot show.
  engine::Handle<SimpleEffect> ha(a);
  EffectMgr::createSkillEffect(Data(5), nullptr, nullptr, false, Vector3::zero(), calls.Complete(), calls.Begin());
  SimpleEffect* b = EffectMgr::GetEffect(5);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Already marked before any frame has passed: the replacement disposes the old effect inside the
  // create call.
  EXPECT_TRUE(a->getIsDestroy());
  StepFrames(2);
  // The first holder is parked for reuse: inactive, no longer an effect anyone can reach.
  ASSERT_NE(ha.get(), nullptr);
  EXPECT_FALSE(ha->gameObject()->activeInHierarchy());
  // Its disposal did not report an end, so the second stays registered.
  EXPECT_EQ(EffectMgr::GetEffect(5), b);
  EXPECT_EQ(EffectMgr::EffectCount(), 1);
}

TEST_F(EffectMgrTest, ASelfEndedEffectsIdIsReusedWithoutASecondDisposal) {
  auto d = Data(6, EffectType::Simple, "fx_piece");
  d->showType = 1;
  EffectMgr::createSkillEffect(d, nullptr, nullptr, false, Vector3::zero(), nullptr, nullptr);
  StepFrames(4);
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 1);
  EffectMgr::GetEffect(6)->Dispose();  // ends itself, as a landed pick-up does
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 0);
  auto again = Data(6, EffectType::Simple, "fx_piece");
  again->showType = 1;
  EffectMgr::createSkillEffect(again, nullptr, nullptr, false, Vector3::zero(), nullptr, nullptr);
  // No frame has run since the create call, so an effect with a bundle raises the counter at once
  // and not when its object arrives.
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 1);  // a second disposal would have lowered it
  StepFrames(4);
  EXPECT_EQ(EffectMgr::EffectCount(), 1);
  // The object's arrival during these frames does not count the effect a second time.
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 1);
}

TEST_F(EffectMgrTest, RemoveTwiceAndUnknownIdsDoNothing) {
  EffectMgr::createEffect(Data(7), Vector3::zero(), nullptr);
  EffectMgr::Remove(7);
  EffectMgr::Remove(7);
  // Nothing was ever registered under this id; the colour and rotation calls below must accept
  // that as well.
  EffectMgr::Remove(123);
  EffectMgr::ChangeEffectColor(123, engine::Color(1, 0, 0, 1));
  EffectMgr::ChangeEffectRotate(123, Vector3(0, 90, 0));
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
  EXPECT_EQ(EffectMgr::GetEffect(7), nullptr);
}

TEST_F(EffectMgrTest, AnEffectDestroyedFromOutsideLeavesTheManager) {
  auto target = std::make_shared<TestActor>(Vector3(1, 0, 0), "target");
  auto d = Data(8);
  // This bind type puts the holder below the target in the tree.
  d->bindtype = EffectBindType::TargetLocalSpace;
  EffectMgr::createSkillEffect(d, nullptr, Ref(target), false, Vector3::zero(), nullptr, nullptr);
  ASSERT_NE(EffectMgr::GetEffect(8), nullptr);
  engine::Object::Destroy(target->go);  // the holder sits under the target and goes with it
  // Destroy takes effect at the end of the frame, so the holder still exists until this step.
  StepFrames(1);
  EXPECT_EQ(EffectMgr::GetEffect(8), nullptr);
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
  // The colour and rotation calls and Remove treat it as absent.
  EffectMgr::ChangeEffectColor(8, engine::Color(1, 0, 0, 1));
  EffectMgr::ChangeEffectRotate(8, Vector3(0, 90, 0));
  EffectMgr::Remove(8);
}

TEST_F(EffectMgrTest, AGoneHolderIsTreatedAsAbsentEvenBeforeItsEndReport) {
  EffectMgr::createEffect(Data(9), Vector3::zero(), nullptr);
  SimpleEffect* e = EffectMgr::GetEffect(9);
  // The manager normally learns of an end through this callback. With it cut, the entry stays
  // behind and GetEffect itself has to notice that the holder is gone.
  e->OnComplete = nullptr;  // no end report reaches the manager
  engine::Object::DestroyImmediate(e->gameObject());
  EXPECT_EQ(EffectMgr::GetEffect(9), nullptr);
  EffectMgr::ChangeEffectColor(9, engine::Color(1, 0, 0, 1));
  EffectMgr::Remove(9);
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
}

TEST_F(EffectMgrTest, TheShowCounterNeverGoesBelowZeroAndOutlivesRelease) {
  // Lowering from 0 is held at 0 and leaves no debt: the two raises further down give 2, not 1.
  EffectMgr::AddShowEffectNum(-1);
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 0);
  // An empty show effect does not raise the counter but lowers it (held at 0) when disposed.
  auto d = Data(10);
  d->showType = 1;
  EffectMgr::createEffect(d, Vector3::zero(), nullptr);
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 0);
  EffectMgr::Remove(10);
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 0);
  EffectMgr::AddShowEffectNum(1);
  EffectMgr::AddShowEffectNum(1);
  // Ends the manager but leaves the counter alone, so the count does not live and die with the
  // instance.
  EffectMgr::Release();
  EXPECT_EQ(EffectMgr::GetShowEffectCount(), 2);
}

TEST_F(EffectMgrTest, ReleaseDisposesEverythingAndTheNextCallStartsAfresh) {
  EffectMgr::createEffect(Data(11), Vector3::zero(), nullptr);
  EffectMgr::createEffect(Data(12), Vector3::zero(), nullptr);
  SimpleEffect* a = EffectMgr::GetEffect(11);
  ASSERT_NE(engine::GameObject::Find(EffectCommon::kRootName), nullptr);
  EffectMgr::Release();
  // Current reports the manager as it is, null included, while Instance below makes a new one with
  // a new root.
  EXPECT_EQ(EffectMgr::Current(), nullptr);
  EXPECT_TRUE(a->getIsDestroy());
  EXPECT_EQ(engine::GameObject::Find(EffectCommon::kRootName), nullptr);
  StepFrames(1);
  ASSERT_NE(EffectMgr::Instance(), nullptr);
  EXPECT_NE(engine::GameObject::Find(EffectCommon::kRootName), nullptr);
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
}

// Types 1 to 5 each have their own component. 0 and 6 lie just outside that range and fall back to
// SimpleEffect, so an unknown type still gives a usable effect.
TEST_F(EffectMgrTest, TheFactoryNamesTheHolderAndPicksTheComponentByType) {
  struct Case {
    int32_t etype;
    const char* component;
  } cases[] = {{1, "SimpleEffect"},     {2, "PathEffect"},   {3, "PickUpEffect"}, {4, "LineEffect"},
               {5, "RevolutionEffect"}, {0, "SimpleEffect"}, {6, "SimpleEffect"}};
  for (const Case& c : cases) {
    SimpleEffect* e = EffectFactory::Create(42, c.etype);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->typeName(), c.component) << c.etype;
    EXPECT_EQ(e->gameObject()->name(), "42");
    engine::Object::DestroyImmediate(e->gameObject());
  }
}

TEST_F(EffectMgrTest, AHolderIsReusedFromTheNextFrameWithAFreshRun) {
  auto target = std::make_shared<TestActor>(Vector3(4, 0, 0), "target");
  auto d = Data(80, EffectType::Simple, "", 1.0f);
  d->bindtype = EffectBindType::TargetLocalSpace;
  EffectMgr::createSkillEffect(d, nullptr, Ref(target), false, Vector3::zero(), calls.Complete(), nullptr);
  SimpleEffect* a = EffectMgr::GetEffect(80);
  ASSERT_NE(a, nullptr);
  // The number tells one use of a holder from the next. It is kept here to play a late answer to
  // the first run further down.
  const uint32_t firstRun = a->run();
  engine::GameObject* holder = a->gameObject();
  engine::GameObject* empty = a->effectObject();  // no bundle: the factory's empty object
  ASSERT_NE(empty, nullptr);
  // These layers and the scale are dirt left on purpose, to be found reset after the reuse.
  holder->layer(5);
  empty->layer(6);
  empty->transform()->localScale(Vector3(2, 2, 2));
  EffectMgr::Remove(80);
  // Remove parks the holder at once by moving it below the pool root.
  EXPECT_EQ(holder->transform()->parent()->gameObject()->name(), EffectFactory::kPoolRootName);
  EXPECT_EQ(EffectFactory::ParkedCount(), 1);
  // Not in the frame it was parked: the ended run may still be on the stack.
  EffectMgr::createEffect(Data(81), Vector3::zero(), nullptr);
  EXPECT_NE(EffectMgr::GetEffect(81), a);
  StepFrames(1);
  EffectMgr::createSkillEffect(Data(82), nullptr, nullptr, false, Vector3::zero(), calls.Complete(), nullptr);
  SimpleEffect* b = EffectMgr::GetEffect(82);
  // Effect 81 had to take a new holder, and one frame later effect 82 gets the parked one.
  ASSERT_EQ(b, a);
  EXPECT_NE(b->run(), firstRun);
  EXPECT_EQ(holder->name(), "982");
  EXPECT_EQ(holder->transform()->parent(), nullptr);
  EXPECT_TRUE(holder->activeInHierarchy());
  EXPECT_EQ(holder->layer(), 0);
  // The first run had a target and this one has none, so the old actor must not stay behind.
  EXPECT_EQ(b->target(), nullptr);
  EXPECT_FALSE(b->getIsDestroy());
  // The empty effect object came back too, as fresh as a new one.
  ASSERT_EQ(b->effectObject(), empty);
  EXPECT_EQ(empty->name(), "New Game Object");
  EXPECT_EQ(empty->layer(), 0);
  EXPECT_EQ(empty->transform()->localScale(), Vector3::one());
  EXPECT_TRUE(empty->activeInHierarchy());
  // The old id reads absent; the old run's countdown never fires; a late answer to the old run
  // goes back instead of becoming the new effect object.
  EXPECT_EQ(EffectMgr::GetEffect(80), nullptr);
  // Effects 81 and 82.
  EXPECT_EQ(EffectMgr::EffectCount(), 2);
  auto* late = engine::GameObject::Create("late");
  // Plays a spawn answer that carries the old run number. It no longer matches, so the object is
  // refused and is not attached below the holder.
  b->onRunSpawned(firstRun, "x", true, late);
  EXPECT_NE(b->effectObject(), late);
  EXPECT_EQ(late->transform()->parent(), nullptr);
  // The first run had a duration of 1 s; 1.5 s is enough for its countdown to show up if the
  // removal had left it running.
  AdvanceSeconds(1.5);
  EXPECT_EQ(calls.completes, (std::vector<std::pair<int32_t, bool>>{{82, true}}));
  EXPECT_EQ(EffectMgr::GetEffect(82), b);  // duration 0: stays until removed
}

TEST_F(EffectMgrTest, ADisposedEffectReadsGoneFromTheNextFrame) {
  EffectMgr::createEffect(Data(83), Vector3::zero(), nullptr);
  SimpleEffect* e = EffectMgr::GetEffect(83);
  // Called on the effect itself, not through the manager, so the entry lasts until the frame ends.
  // Remove, by contrast, makes the id read as absent at once.
  e->Dispose();
  EXPECT_EQ(EffectMgr::GetEffect(83), e);  // as a destroyed holder, until the frame ends
  StepFrames(1);
  EXPECT_EQ(EffectMgr::GetEffect(83), nullptr);
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
}

TEST_F(EffectMgrTest, TheScaleFactorFollowsTheBindType) {
  TestActor caster(Vector3::zero());
  caster.effectScale = 2.0f;
  caster.selectedScale = 5.0f;
  TestActor target(Vector3::zero());
  target.effectScale = 3.0f;
  // Expected factors for bind types 1 to 12, so type bt sits at index bt - 1. Types 2, 4, 6 and 10
  // take the caster's effect scale, 3, 5, 7 and 11 the target's, and 9 the caster's selected
  // scale. 1, 8 and 12 use no actor and give 1.
  const float both[] = {1, 2, 3, 2, 3, 2, 3, 1, 5, 2, 3, 1};
  for (int32_t bt = 1; bt <= 12; ++bt) {
    EXPECT_FLOAT_EQ(EffectMgr::ScaleFactor(bt, &caster, &target), both[bt - 1]) << bt;
    EXPECT_FLOAT_EQ(EffectMgr::ScaleFactor(bt, nullptr, nullptr), 1.0f) << bt;
  }
  // Type 9 needs the caster; the target's scale does not stand in for a missing one.
  EXPECT_FLOAT_EQ(EffectMgr::ScaleFactor(9, nullptr, &target), 1.0f);
  EXPECT_FLOAT_EQ(EffectMgr::ScaleFactor(13, &caster, &target), 1.0f);
  EXPECT_FLOAT_EQ(EffectMgr::ScaleFactor(0, &caster, &target), 1.0f);
}

TEST_F(EffectMgrTest, ATransformActorAnswersItsFixedValues) {
  auto* go = engine::GameObject::Create("t");
  go->transform()->eulerAngles(Vector3(0, 90, 0));
  EffectTransform a(go->transform());
  EXPECT_EQ(a.ID(), 0);
  EXPECT_TRUE(a.Initilized());
  // A yaw of 90 degrees turns forward from +z to +x.
  EXPECT_NEAR(a.Forward().x, 1.0f, 1e-5f);
  EXPECT_EQ(a.ModelObject(), go);
  EXPECT_FLOAT_EQ(a.EffectScale() + a.SelectedScale() + a.BillBoardHight(), 3.0f);
  // A null transform is allowed and gives the default forward and no model object.
  EffectTransform none(nullptr);
  EXPECT_EQ(none.Forward(), Vector3::forward());
  EXPECT_EQ(none.ModelObject(), nullptr);
}

TEST_F(EffectMgrTest, GetCompontesToListWalksTheWholeTreeInOrderInactiveIncluded) {
  auto* root = engine::GameObject::Create("root");
  auto* a = engine::GameObject::Create("a");
  auto* b = engine::GameObject::Create("b");
  auto* a1 = engine::GameObject::Create("a1");
  a->transform()->SetParent(root->transform(), false);
  b->transform()->SetParent(root->transform(), false);
  a1->transform()->SetParent(a->transform(), false);
  // Switches off a whole branch: a1 below it is inactive in the tree too, yet its particle system
  // must still be listed.
  a->SetActive(false);
  auto* p0 = root->AddComponent<engine::ParticleSystem>();
  auto* p1 = a1->AddComponent<engine::ParticleSystem>();
  auto* p2 = b->AddComponent<engine::ParticleSystem>();
  std::vector<engine::ParticleSystem*> list;
  EffectCommon::GetCompontesToList(root->transform(), list);
  // Each node comes before its children and a branch is finished before the next sibling, so a1
  // precedes b. Going level by level would give p0, p2, p1.
  EXPECT_EQ(list, (std::vector<engine::ParticleSystem*>{p0, p1, p2}));
  // A null root adds nothing and does not clear the list, so results from several trees can be
  // gathered in one list.
  EffectCommon::GetCompontesToList<engine::ParticleSystem>(nullptr, list);
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
