/*
 * Drives a ResourceManager and its pools directly, with no list on top. The first take builds a
 * pool under the template's name, and later takes draw on it until it has to grow. A PoolObject
 * marker on each copy names its pool and tells whether the copy is in it. A returned copy goes
 * back under root_ at once but is switched off only in a later frame, so a test that looks at
 * activeSelf steps a frame first.
 */
#include "ui/LoopGridPool.h"

#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace Ext::UI::LoopGrid;

namespace {

class LoopGridPoolTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    root_ = GameObject::Create("cache");
    template_ = GameObject::Create("cell");
  }
  // Asks for a pool of size 1. made_ gains an entry for each copy created, not for each take, so
  // its size shows when the pool grew.
  GameObject* Get(bool autoActive = true) {
    return rm_.GetObjectFromPool(
        root_, template_, [this](GameObject* go) { made_.push_back(go); }, autoActive, 1);
  }
  ResourceManager rm_;
  GameObject* root_ = nullptr;
  GameObject* template_ = nullptr;
  std::vector<GameObject*> made_;
};

TEST_F(LoopGridPoolTest, NewPoolHoldsTwoAndGrowsFromTheTemplateWhenTheLastIsTaken) {
  GameObject* a = Get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(made_.size(), 2u);  // the first copy and one more
  Pool* pool = rm_.GetPool("cell");
  ASSERT_NE(pool, nullptr);
  // Of the two copies made, one is out and one is free.
  EXPECT_EQ(pool->availableCount(), 1);
  EXPECT_EQ(pool->objectsInUse(), 1);
  EXPECT_EQ(a->name(), "cell");
  EXPECT_FALSE(a->GetComponent<PoolObject>()->isPooled);
  // A change made to an item in use never reaches new copies.
  a->name("changed");
  a->AddComponent<Behaviour>();
  GameObject* b = Get();
  EXPECT_EQ(made_.size(), 3u);
  // A copy taken from `a` would also carry the added Behaviour and so count one component more.
  EXPECT_EQ(made_.back()->componentCount(), template_->componentCount() + 1);  // the template and a marker
  EXPECT_NE(b, a);
}

TEST_F(LoopGridPoolTest, ReturnedObjectStaysVisibleUntilTheLateUpdateAndCountsOnce) {
  GameObject* a = Get();
  Pool* pool = rm_.GetPool("cell");
  rm_.ReturnObjectToPool(a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), root_->transform());
  StepFrames(1);
  EXPECT_FALSE(a->activeSelf());
  // The free count before the second return is the baseline: a repeated return must not raise it.
  int32_t free = pool->availableCount();
  rm_.ReturnObjectToPool(a);  // a second return
  EXPECT_EQ(pool->availableCount(), free);
  EXPECT_EQ(pool->objectsInUse(), 0);
  GameObject* b = Get();
  GameObject* c = Get();
  ASSERT_NE(b, c);
  rm_.ReturnObjectToPool(b);
  rm_.ReturnObjectToPool(b);
  // Two were out and `b` came back twice; counting both returns would give 0.
  EXPECT_EQ(pool->objectsInUse(), 1);  // c is still out
}

TEST_F(LoopGridPoolTest, WrongPoolIsLoggedAndReleaseKeepsObjectsInUse) {
  GameObject* a = Get();
  a->transform()->SetParent(nullptr, false);  // an item in use lives elsewhere
  a->GetComponent<PoolObject>()->poolName = "other";
  // Calling the pool itself sets the "cell" pool against a marker that says "other". The message
  // gives the marker's name first, then the pool's.
  rm_.GetPool("cell")->ReturnObjectToPool(a->GetComponent<PoolObject>());
  EXPECT_TRUE(Debug::RecentContains("Trying to add object to incorrect pool other cell", LogType::Error));
  // With the right name restored, the last return below can only be ignored because the pool is
  // gone.
  a->GetComponent<PoolObject>()->poolName = "cell";
  GameObject* loose = GameObject::Create("loose");
  rm_.ReturnObjectToPool(loose);  // no marker: ignored
  rm_.Release();
  // The frame lets any destruction put off by Release take effect before `a` is checked.
  StepFrames(1);
  EXPECT_TRUE(IsAlive(a));
  EXPECT_EQ(rm_.poolCount(), 0u);
  rm_.ReturnObjectToPool(a);  // no pool any more: ignored
  EXPECT_NE(a->transform()->parent(), root_->transform());
}

TEST_F(LoopGridPoolTest, DoublePoolWithNothingHandsOutNothing) {
  rm_.InitPool(root_, template_, 1, nullptr, PoolInflationType::DOUBLE);
  Pool* pool = rm_.GetPool("cell");
  EXPECT_NE(pool->NextAvailableObject(true), nullptr);
  EXPECT_NE(pool->NextAvailableObject(true), nullptr);  // grows by in use + free
  EXPECT_GE(pool->availableCount(), 1);
  ResourceManager empty;
  // A null template registers no pool at all, rather than an empty one.
  empty.InitPool(root_, nullptr, 1, nullptr, PoolInflationType::DOUBLE);
  EXPECT_EQ(empty.poolCount(), 0u);
}

}  // namespace
