// Pools and the pool registry over templates held in memory: parking and spawning, the model
// animator reset, UI layouts, effects, give-backs, sweeps by live time and by scene load.
#include <gtest/gtest.h>

#include <limits>

#include "core/TimerMgr.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/RectTransform.h"
#include "support/PoolTestUtil.h"

using namespace KivBundle;

namespace {
// The position's z of 3 has a purpose: the spawned hero is expected at (1, 2, 0), so a spawn keeps
// the template's x and y but sets z to 0.
const char* kHero = R"({"name":"Hero","position":[1,2,3],"scale":[1,1,1],
  "components":[{"type":"Animator","fields":{"controller":"anim/hero"}}],
  "children":[{"name":"Body"}]})";
// The hero idles first and runs while "action" is 3.
const char* kHeroController = R"({"parameters":[{"name":"action","type":"float"},{"name":"speed","type":"float"}],
  "defaultState":"idle",
  "states":[{"name":"idle","length":1,"loop":true},{"name":"run","length":0.5,"loop":true}],
  "transitions":[{"from":"idle","to":"run","conditions":[{"parameter":"action","mode":"equals","threshold":3}]}]})";
const char* kPanel = R"({"name":"Panel","position":[5,6,7],
  "components":[{"type":"RectTransform","fields":{"anchorMin":[0.25,0.5],"anchorMax":[0.75,0.5],
    "pivot":[0,1],"sizeDelta":[120,60],"anchoredPosition":[5,6]}}]})";
const char* kPlain = R"({"name":"Tile","position":[4,5,6]})";

// Wraps a template parsed from text in a KivAsset, so a pool can be built without loading a
// bundle. A parse error is reported as a non-fatal failure and the asset is still returned, then
// with a null prefab.
std::shared_ptr<KivAsset> Template(const std::string& url, const char* json) {
  std::string err;
  auto prefab = engine::Prefab::FromJson("main", json, &err);
  EXPECT_TRUE(prefab) << err;
  return std::make_shared<KivAsset>(url, prefab);
}

// Checks for exactly two levels: the instance hangs from its pool's own root, and that root hangs
// from PoolRoot. It needs a live registry, because with PoolRoot null the child of a top-level
// object would pass too.
bool UnderPoolRoot(engine::GameObject* go) {
  return go->transform()->parent() != nullptr && go->transform()->parent()->parent() == PoolCacheMgr::PoolRoot();
}
}  // namespace

class PoolCacheTest : public pooltest::PoolFixture {
 protected:
  // The hero template names its controller "anim/hero", so the controller file is written before a
  // case can clone that template. initilize then creates the registry and the root that Make hangs
  // its pools from.
  void SetUp() override {
    PoolFixture::SetUp();
    WriteFile(resourcesPath(), "anim/hero.controller", kHeroController);
    PoolCacheMgr::initilize();
  }
  // Builds a pool of class P and registers it. SetPoolInfo has to run before addPool, since it
  // gives the pool its name and the registry refuses a pool whose name is empty. The count is the
  // number of instances parked up front, and the minutes become the live time.
  template <class P = BasePool>
  std::shared_ptr<P> Make(const std::string& url, const char* json, PoolType type, int32_t minutes, int32_t count,
                          PoolUseType use) {
    auto pool = std::make_shared<P>();
    EXPECT_TRUE(pool->SetPoolInfo(Template(url, json), PoolCacheMgr::PoolRoot(), type, use, minutes, count));
    EXPECT_TRUE(PoolCacheMgr::Instance()->addPool(pool));
    return pool;
  }
  static double Now() { return KivTimer::TimerMgr::GetNowTime(); }
};

TEST_F(PoolCacheTest, RegistryRootIsFarAwayAndSurvivesSceneLoads) {
  engine::GameObject* root = engine::GameObject::Find("_PoolMgr");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform(), PoolCacheMgr::PoolRoot());
  // Parked instances end up at this distance; the hero test reads z = 100000 back from a recycled
  // instance.
  EXPECT_EQ(root->transform()->position(), engine::Vector3(0, 0, 100000));
  EXPECT_EQ(root->componentCount(), 1) << "only its transform";
  EXPECT_EQ(PoolCacheMgr::Instance()->checkTime(), 1);
  EXPECT_GT(PoolCacheMgr::Instance()->timeId(), 0);

  PoolCacheMgr::Release();
  // One frame is stepped so that a destruction put off to the end of the frame has happened before
  // Find looks for the root.
  StepFrames(1);
  EXPECT_EQ(engine::GameObject::Find("_PoolMgr"), nullptr);
  EXPECT_EQ(PoolCacheMgr::PoolRoot(), nullptr);
  EXPECT_FALSE(PoolCacheMgr::HasPool("anything"));
  PoolCacheMgr::Recycle(nullptr);  // nothing without a registry
}

TEST_F(PoolCacheTest, ModelPoolWithCountOneParksOneAndResetsItsAnimator) {
  // The mixed-case url is given on purpose: the pool's name, its root's name and the ResId of its
  // instances are all expected in lower case.
  auto pool = Make<ModelPool>("Models/Hero", kHero, PoolType::UseTime, 10, 1, PoolUseType::Model);
  EXPECT_EQ(pool->PoolName(), "models/hero");
  ASSERT_NE(pool->Root(), nullptr);
  EXPECT_EQ(pool->Root()->name(), "[UseTime][Model]models/hero");
  EXPECT_EQ(pool->Root()->transform()->parent(), PoolCacheMgr::PoolRoot());
  // The live time is asked for in minutes and kept in milliseconds: 10 * 60000 = 600000.
  EXPECT_EQ(pool->PreLiveTime(), 600000);
  ASSERT_NE(pool->Context(), nullptr);
  EXPECT_EQ(pool->Context()->name(), "Hero");
  EXPECT_FALSE(pool->Context()->GetComponent<engine::Animator>()->enabled()) << "the master copy's animator is off";
  EXPECT_FALSE(pool->Context()->GetComponent<engine::Animator>()->logWarnings());
  // The count of 1 is the parked instance alone; the master copy returned by Context is not part
  // of it.
  ASSERT_EQ(pool->CachedCount(), 1);

  engine::GameObject* hero = pool->spawn();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->name(), "Hero");
  EXPECT_EQ(pool->CachedCount(), 0) << "the parked instance came out";
  EXPECT_EQ(hero->transform()->parent(), nullptr);
  EXPECT_EQ(hero->transform()->position(), engine::Vector3(1, 2, 0));
  auto* anim = hero->GetComponent<engine::Animator>();
  auto* po = hero->GetComponent<PoolObj>();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(po, nullptr);
  EXPECT_TRUE(anim->enabled());
  EXPECT_EQ(po->AnimContorl(), anim) << "its own animator, not the master copy's";
  // The hash is taken from the full path, layer name included, to match fullPathHash below. IsName
  // further down is given the short state name instead.
  const int32_t idle = engine::Animator::StringToHash("Base Layer.idle");
  EXPECT_EQ(po->firstNameHash, idle);
  EXPECT_EQ(po->ResId(), "models/hero");
  EXPECT_EQ(po->PType(), PoolType::UseTime);
  EXPECT_EQ(po->PUType(), PoolUseType::Model);

  // Out in the scene it runs for a while and is scaled.
  anim->SetFloat("action", 3);
  // No transition reads "speed", so finding it at 0 later shows that the reset covers parameters
  // that have no effect on the states.
  anim->SetFloat("speed", 2);
  // The frames let the idle to run transition happen. Without the check that follows, the hero
  // might still be idle and the reset to the first state would prove nothing.
  StepFrames(3);
  ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("run"));
  hero->transform()->localScale(engine::Vector3(4, 4, 4));

  // No frame is stepped between the give-back and the checks on parameters and state, so Recycle
  // itself has to zero the parameters, apply the first state and then switch the animator off.
  PoolCacheMgr::Recycle(hero);
  EXPECT_EQ(anim->GetFloat("action"), 0.0f);
  EXPECT_EQ(anim->GetFloat("speed"), 0.0f);
  const auto state = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(state.fullPathHash, idle) << "the first state is applied at once";
  EXPECT_EQ(state.normalizedTime, 0.0f);
  EXPECT_FALSE(anim->enabled());
  StepFrames(2);
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << "a parked animator stands still";
  EXPECT_EQ(hero->transform()->localScale(), engine::Vector3(1, 1, 1)) << "the scale taken at spawn returns";
  EXPECT_TRUE(UnderPoolRoot(hero));
  EXPECT_FLOAT_EQ(hero->transform()->position().z, 100000.0f);
  EXPECT_EQ(pool->CachedCount(), 1);
}

// With a count of 0 nothing is parked, so both spawns have to clone. Giving back a and then b and
// getting a first shows a queue; a stack would hand out b first.
TEST_F(PoolCacheTest, EmptyPoolClonesAndGiveBacksComeOutOldestFirst) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  EXPECT_EQ(pool->CachedCount(), 0);
  engine::GameObject* a = pool->spawn();
  engine::GameObject* b = pool->spawn();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "Tile");
  EXPECT_NE(a->GetComponent<PoolObj>(), nullptr);
  PoolMgr::Destroy(a);
  PoolMgr::Destroy(b);
  EXPECT_EQ(pool->spawn(), a);
  EXPECT_EQ(pool->spawn(), b);
}

// The vector parked mirrors the pool's queue and is changed in step with it, so each spawn can be
// compared with its front. Four instances go round, with one given back in even rounds and two in
// odd ones.
TEST_F(PoolCacheTest, ParkingAndSpawningInTurnKeepTheOrderOverManyRounds) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  std::vector<engine::GameObject*> out;
  std::vector<engine::GameObject*> parked;  // the expected queue, oldest first
  for (int i = 0; i < 4; ++i) out.push_back(pool->spawn());
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Give back one or two (the queue's storage wraps and compacts), then take one.
    for (int k = 0; k < 1 + round % 2 && !out.empty(); ++k) {
      engine::GameObject* back = out.front();
      out.erase(out.begin());
      PoolMgr::Destroy(back);
      parked.push_back(back);
    }
    ASSERT_EQ(pool->CachedCount(), static_cast<int32_t>(parked.size()));
    engine::GameObject* got = pool->spawn();
    // The front exists here, because a round starts with at least two instances out and so parks
    // at least one before it spawns.
    ASSERT_EQ(got, parked.front());
    parked.erase(parked.begin());
    out.push_back(got);
    // Keeps at least two instances out after each round, which the use of out[0] and out[1] after
    // the loop depends on. Round 5 is the first to need it: both instances go back, one comes out,
    // and the extra spawn makes two again.
    if (out.size() < 2) {
      engine::GameObject* extra = pool->spawn();  // a parked one first, else a new clone
      if (!parked.empty()) {
        ASSERT_EQ(extra, parked.front());
        parked.erase(parked.begin());
      }
      out.push_back(extra);
    }
  }
  // A second give-back of a parked instance takes it out of the middle of the queue.
  engine::GameObject* a = out[0];
  engine::GameObject* b = out[1];
  PoolMgr::Destroy(a);
  PoolMgr::Destroy(b);
  // The queue held the older entries, then a, then b. The second give-back of a removes its entry,
  // so the count grows by one instead of two and b follows directly after the older entries.
  PoolMgr::Destroy(a);
  EXPECT_EQ(pool->CachedCount(), static_cast<int32_t>(parked.size()) + 1);
  for (engine::GameObject* p : parked) EXPECT_EQ(pool->spawn(), p);
  EXPECT_EQ(pool->spawn(), b);
  EXPECT_EQ(pool->CachedCount(), 0);
}

TEST_F(PoolCacheTest, GivingBackTwiceWarnsAndTheInstanceIsNeverSpawnedAgain) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  engine::GameObject* a = pool->spawn();
  PoolMgr::Destroy(a);
  PoolMgr::Destroy(a);
  EXPECT_TRUE(engine::Debug::RecentContains("Pool ResId:tile obj is Recycle Error", engine::LogType::Warning));
  engine::GameObject* next = pool->spawn();  // same frame: the doomed instance stays out of reach
  EXPECT_NE(next, a);
  // The handle is taken while the instance still exists, since its destruction waits for the end
  // of the frame. After the step the handle tests false, where the raw pointer could no longer be
  // asked.
  engine::Handle<engine::GameObject> gone(a);
  StepFrames(1);
  EXPECT_FALSE(gone);
}

TEST_F(PoolCacheTest, ParkedInstanceDestroyedBySomeoneElseIsReplaced) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 2, PoolUseType::None);
  ASSERT_EQ(pool->CachedCount(), 2);
  engine::GameObject* first = pool->Root()->transform()->GetChild(1)->gameObject();  // child 0 is the master copy
  // Immediate destruction leaves the pool with a queue entry for a dead object, and that entry is
  // the next in line. Spawn drops it and clones, so the count goes from 2 to 1 although the other
  // parked instance was not used.
  engine::Object::DestroyImmediate(first);
  engine::GameObject* got = pool->spawn();
  ASSERT_NE(got, nullptr);
  EXPECT_FALSE(got->destroyed());
  EXPECT_EQ(pool->CachedCount(), 1) << "the dead entry went, a fresh clone came, the other stays parked";
}

TEST_F(PoolCacheTest, UIInstanceGetsItsRecordedLayoutBackAtEverySpawn) {
  engine::Application::SetPlatform(engine::Platform::Android);
  auto pool = Make<UIPool>("ui/panel", kPanel, PoolType::UseTime, 3, 0, PoolUseType::UI);
  EXPECT_EQ(pool->PreLiveTime(), 1200000) << "UI pools ignore the live time asked for";
  engine::GameObject* panel = pool->spawn();
  auto* rect = dynamic_cast<engine::RectTransform*>(panel->transform());
  ASSERT_NE(rect, nullptr) << "the template's rect transform is the instance's transform";
  EXPECT_EQ(rect->anchorMin(), engine::Vector2(0.25f, 0.5f));
  // The record is filled when the instance is made, so it holds the template's layout before the
  // test moves anything. Later spawns write these values back.
  auto rec = std::dynamic_pointer_cast<UIRecord>(panel->GetComponent<PoolObj>()->GetRecode());
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->anchorMax, engine::Vector2(0.75f, 0.5f));
  EXPECT_EQ(rec->sizeDelta, engine::Vector2(120, 60));
  EXPECT_EQ(rec->pivot, engine::Vector2(0, 1));
  // Both offsets are read while the layout is untouched, to be compared once the anchors, size and
  // position have been changed and restored.
  const engine::Vector2 offsetMin = rect->offsetMin();
  const engine::Vector2 offsetMax = rect->offsetMax();
  // The offsets go back before the anchors and the pivot, so they land where they were as long
  // as the pivot is the recorded one; everything else may have moved.
  rect->anchorMin(engine::Vector2(0, 0));
  rect->anchorMax(engine::Vector2(1, 1));
  rect->sizeDelta(engine::Vector2(300, 40));
  rect->anchoredPosition3D(engine::Vector3(-7, 8, 9));
  panel->transform()->localScale(engine::Vector3(2, 2, 2));
  // Given back inactive, the panel has to come out active again; the last check of the test relies
  // on this.
  panel->SetActive(false);
  PoolMgr::Destroy(panel);
  EXPECT_EQ(pool->spawn(), panel);
  EXPECT_EQ(rect->anchorMin(), engine::Vector2(0.25f, 0.5f));
  EXPECT_EQ(rect->anchorMax(), engine::Vector2(0.75f, 0.5f));
  EXPECT_EQ(rect->pivot(), engine::Vector2(0, 1));
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(120, 60));
  // For a rect transform the record's pos holds the anchored position. For a plain transform the
  // same field holds the world position, as the test without a rect layout shows.
  EXPECT_EQ(rect->anchoredPosition3D(), rec->pos);
  EXPECT_EQ(rect->offsetMin(), offsetMin);
  EXPECT_EQ(rect->offsetMax(), offsetMax);
  EXPECT_EQ(panel->transform()->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_TRUE(panel->activeSelf());
}

// The minutes differ between the cases but the result follows the platform: 1200000 ms is 20
// minutes for Android and Editor, and 10000 ms is 10 seconds for IPhone. The platform is set
// before setLiveTime, and no template is needed for this.
TEST_F(PoolCacheTest, UIPoolLiveTimeDependsOnThePlatformOnly) {
  const struct {
    engine::Platform platform;
    int32_t minutes;
    int32_t expected;
  } cases[] = {{engine::Platform::Android, 10, 1200000},
               {engine::Platform::Android, 0, 1200000},
               {engine::Platform::IPhone, 10, 10000},
               {engine::Platform::Editor, 1, 1200000}};
  for (const auto& c : cases) {
    engine::Application::SetPlatform(c.platform);
    UIPool pool;
    pool.setLiveTime(c.minutes);
    EXPECT_EQ(pool.PreLiveTime(), c.expected) << engine::PlatformName(c.platform);
  }
}

TEST_F(PoolCacheTest, UIWithoutRectLayoutReturnsToItsWorldPosition) {
  auto pool = Make<UIPool>("ui/plain", kPlain, PoolType::Global, 1, 0, PoolUseType::UI);
  engine::GameObject* a = pool->spawn();
  auto rec = std::dynamic_pointer_cast<UIRecord>(a->GetComponent<PoolObj>()->GetRecode());
  ASSERT_TRUE(rec);
  const engine::Vector3 recorded = a->transform()->position();
  EXPECT_EQ(recorded, rec->pos) << "the world position taken when the instance was made";
  a->transform()->position(engine::Vector3(-1, -1, -1));
  PoolMgr::Destroy(a);
  // The pool has one parked instance, so this spawn brings back a itself and its position can be
  // read through the old pointer.
  pool->spawn();
  EXPECT_EQ(a->transform()->position(), recorded);
}

TEST_F(PoolCacheTest, EffectsAreInactiveWhileParked) {
  auto pool = Make<EffectPool>("fx/boom", kPlain, PoolType::Global, 1, 2, PoolUseType::Effect);
  ASSERT_EQ(pool->CachedCount(), 2);
  engine::GameObject* fx = pool->spawn();
  EXPECT_TRUE(fx->activeSelf());
  // The template stands at z = 6, so the 0 comes from the spawn, as it does for model pools.
  EXPECT_FLOAT_EQ(fx->transform()->position().z, 0.0f);
  PoolMgr::Destroy(fx);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_TRUE(UnderPoolRoot(fx));
}

TEST_F(PoolCacheTest, LiveTimeSweepDisposesOnlyIdleUseTimePools) {
  auto idle = Make("a", kPlain, PoolType::UseTime, 10, 0, PoolUseType::None);
  auto used = Make("b", kPlain, PoolType::UseTime, 10, 0, PoolUseType::None);
  auto global = Make("c", kPlain, PoolType::Global, 10, 0, PoolUseType::None);
  engine::GameObject* outOfIdle = idle->spawn();
  // The second pool is used one second after the first. At the sweep, "a" has been idle for 1000 +
  // 599000 = 600000 ms, which equals its live time and is enough to dispose it, while "b" stands
  // at 599000 ms and stays.
  engine::Clock::Instance().AdvanceWallClock(1000);
  used->spawn();
  engine::Clock::Instance().AdvanceWallClock(599000);  // idle: exactly 10 minutes; used: 9:59
  PoolCacheMgr::Instance()->CheckTimePool();
  EXPECT_FALSE(PoolCacheMgr::HasPool("a"));
  EXPECT_TRUE(PoolCacheMgr::HasPool("b"));
  EXPECT_TRUE(PoolCacheMgr::HasPool("c"));
  EXPECT_EQ(idle->Root(), nullptr);

  // An instance that was out when its pool went is destroyed 0.3 s after it is given back.
  engine::Handle<engine::GameObject> h(outOfIdle);
  PoolMgr::Destroy(outOfIdle);
  // Two steps of 0.2 s lie on either side of the 0.3 s delay: at 0.2 s the instance still exists,
  // at 0.4 s it is gone.
  AdvanceSeconds(0.2);
  EXPECT_TRUE(h);
  AdvanceSeconds(0.2);
  EXPECT_FALSE(h);
}

TEST_F(PoolCacheTest, MinuteBeatRunsTheSweep) {
  Make("short", kPlain, PoolType::UseTime, 1, 0, PoolUseType::None);
  Make("long", kPlain, PoolType::UseTime, 5, 0, PoolUseType::None);
  PoolCacheMgr::Instance()->CheckPool(PoolCacheMgr::Instance()->timeId() + 1, 0);  // not its timer
  // The beat comes once a minute, so 61 seconds take in one. By then "short" has used up its 60000
  // ms, while "long" has 300000 ms to go through.
  AdvanceSeconds(61.0);
  EXPECT_FALSE(PoolCacheMgr::HasPool("short"));
  EXPECT_TRUE(PoolCacheMgr::HasPool("long"));
}

TEST_F(PoolCacheTest, SceneLoadDisposesLevelPoolsOnly) {
  Make("l", kPlain, PoolType::Level, 1, 0, PoolUseType::None);
  Make("u", kPlain, PoolType::UseTime, 1, 0, PoolUseType::None);
  Make("g", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  // The clock is not advanced, so live time plays no part and the pool type alone decides which
  // pool goes.
  PoolMgr::OnLoadLevel();
  EXPECT_FALSE(PoolCacheMgr::HasPool("l"));
  EXPECT_TRUE(PoolCacheMgr::HasPool("u"));
  EXPECT_TRUE(PoolCacheMgr::HasPool("g"));
}

TEST_F(PoolCacheTest, ObjectsFromNoLivePoolAreDestroyedShortlyAfter) {
  engine::GameObject* plain = engine::GameObject::Create("plain");
  engine::GameObject* unpooled = engine::GameObject::Create("unpooled");
  // A PoolObj with a resource id is not enough to count as pooled: with type None the object is
  // destroyed after the delay, just like one that has no PoolObj.
  unpooled->AddComponent<PoolObj>()->ResId("tile");  // type None
  engine::Handle<engine::GameObject> a(plain), b(unpooled);
  PoolMgr::Destroy(plain);
  PoolMgr::Destroy(unpooled);
  StepFrames(1);
  EXPECT_TRUE(a && b);
  AdvanceSeconds(0.31);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST_F(PoolCacheTest, DuplicateAndEmptyIdsAreRefused) {
  Make("dup", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  auto second = std::make_shared<BasePool>();
  ASSERT_TRUE(second->SetPoolInfo(Template("dup", kPlain), PoolCacheMgr::PoolRoot(), PoolType::Global,
                                  PoolUseType::None, 1, 0));
  EXPECT_FALSE(PoolCacheMgr::Instance()->addPool(second));
  EXPECT_TRUE(engine::Debug::RecentContains("has the pool Name:dup", engine::LogType::Error));
  // The refused pool must not replace the registered one, so looking up the name still has to give
  // the first pool.
  EXPECT_NE(PoolCacheMgr::Instance()->pool("dup"), second);
  auto empty = std::make_shared<BasePool>();
  // This pool never went through SetPoolInfo and so has no name, which is why the registry refuses
  // it.
  EXPECT_FALSE(PoolCacheMgr::Instance()->addPool(empty));
  EXPECT_FALSE(PoolCacheMgr::HasPool(""));
}

TEST_F(PoolCacheTest, ContentThatIsNoTemplateCannotBackAnObjectPool) {
  auto asset = std::make_shared<KivAsset>("textures/face", std::make_shared<engine::Texture2D>(2, 2));
  ModelPool pool;
  EXPECT_FALSE(pool.SetPoolInfo(asset, PoolCacheMgr::PoolRoot(), PoolType::UseTime, PoolUseType::Model, 1, 1));
  // The frame lets anything that was created during the failed set-up and then destroyed disappear
  // before the root's children are counted.
  StepFrames(1);
  EXPECT_EQ(PoolCacheMgr::PoolRoot()->childCount(), 0) << "the pool left nothing behind";
}

TEST_F(PoolCacheTest, LiveTimeIsHeldAtTheIntegerRange) {
  BasePool pool;
  // The largest int32 is 2147483647. 35791 * 60000 = 2147460000 still fits, while 35792 * 60000 =
  // 2147520000 does not and is held at the maximum. A negative number of minutes is multiplied as
  // it is.
  const struct {
    int32_t minutes;
    int32_t ms;
  } cases[] = {{1, 60000},
               {35791, 2147460000},
               {35792, std::numeric_limits<int32_t>::max()},
               {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
               {-1, -60000}};
  for (const auto& c : cases) {
    pool.setLiveTime(c.minutes);
    EXPECT_EQ(pool.PreLiveTime(), c.ms) << c.minutes;
  }
}

TEST_F(PoolCacheTest, DebugNamesTheRootAfterItsState) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 0, PoolUseType::None);
  engine::Clock::Instance().AdvanceWallClock(1500);
  pool->debug();
  // liveTime is the time since the pool was last used, here the 1500 ms the clock was advanced,
  // and preLiveTime is the limit of one minute. Two spaces separate the name from the state.
  EXPECT_EQ(pool->Root()->name(), "[Global][None]tile  ref:[0] liveTime:[1500] preLiveTime:[60000]");
}

TEST_F(PoolCacheTest, DisposeLeavesInstancesThatAreOut) {
  auto pool = Make("tile", kPlain, PoolType::Global, 1, 1, PoolUseType::None);
  engine::GameObject* out = pool->spawn();
  // The upper-case id finds the pool registered as "tile". The pool's root goes with what hangs
  // below it, while the spawned instance has no parent in the pool and survives.
  PoolMgr::DestroyPool("TILE");
  StepFrames(1);
  EXPECT_FALSE(PoolCacheMgr::HasPool("tile"));
  EXPECT_FALSE(out->destroyed());
  EXPECT_EQ(PoolCacheMgr::PoolRoot()->childCount(), 0);
}
