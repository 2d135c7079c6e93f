/*
 * Checks the single host object that asset coroutines run on: how it is made, adopted, replaced,
 * released and kept across scene loads. The tests hand endless counting tasks to the host and step
 * frames by hand, so a counter shows exactly how many steps a task got. Host identity is checked
 * through handles, which read empty once their object is gone, and through a count of root objects
 * that bear the host's name.
 */
#include "assets/AssetThread.h"

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

using KivBundle::AssetThread;
using namespace engine;

namespace {

// Teardown destroys the host without Release; the next test must still get a fresh one.
class AssetThreadTest : public PlayerFixture {};

// Never finishes by itself. It counts before it waits, so a task that has just started shows 1 and
// after three frames shows 4.
Task CountFrames(int* counter) {
  for (;;) {
    ++*counter;
    co_await NextFrame{};
  }
}

// Looks at root objects of the active and the persistent scene, so a duplicate host in either one
// raises the result to 2.
int CountNamed(const std::string& name) {
  int n = 0;
  for (Scene* s : {SceneManager::GetActiveScene(), SceneManager::persistentScene()}) {
    for (GameObject* go : s->GetRootGameObjects()) n += go->name() == name ? 1 : 0;
  }
  return n;
}

TEST_F(AssetThreadTest, InstanceMakesOnePersistentHost) {
  AssetThread* a = AssetThread::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "_assetThread");
  EXPECT_EQ(a->gameObject()->scene(), SceneManager::persistentScene());
  EXPECT_EQ(AssetThread::Instance(), a);
  AssetThread::initilize();
  EXPECT_EQ(AssetThread::Instance(), a);
  EXPECT_EQ(CountNamed("_assetThread"), 1);
}

TEST_F(AssetThreadTest, ExistingObjectWithoutTheComponentGetsIt) {
  // A plain object with the host's name is already there, so Instance must adopt it instead of
  // making a second one.
  GameObject* existing = GameObject::Create("_assetThread");
  AssetThread* host = AssetThread::Instance();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->gameObject(), existing);
  EXPECT_EQ(CountNamed("_assetThread"), 1);
}

TEST_F(AssetThreadTest, DestroyedHostIsReplacedByANewOne) {
  AssetThread* first = AssetThread::Instance();
  Handle<GameObject> oldObject(first->gameObject());
  Object::Destroy(first->gameObject());
  // Destroy is deferred, so a frame has to pass before the handle reads empty and a replacement
  // can be asked for.
  StepFrames(1);
  ASSERT_FALSE(oldObject);
  AssetThread* second = AssetThread::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->gameObject(), nullptr);
  EXPECT_EQ(second->gameObject()->name(), "_assetThread");
  EXPECT_EQ(CountNamed("_assetThread"), 1);
}

TEST_F(AssetThreadTest, TasksRunOneStepPerFrame) {
  int parsed = 0, general = 0;
  AssetThread::LoadFileFromAnsyc(CountFrames(&parsed));
  AssetThread::DoTaskAnsyc(CountFrames(&general));
  EXPECT_EQ(parsed, 1);  // runs at once up to its first wait
  StepFrames(3);
  EXPECT_EQ(parsed, 4);
  EXPECT_EQ(general, 4);
}

TEST_F(AssetThreadTest, ReleaseEndsEveryTaskAndALaterTaskRunsOnANewHost) {
  int a = 0, b = 0;
  Coroutine ca = AssetThread::DoTaskAnsyc(CountFrames(&a));
  Coroutine cb = AssetThread::LoadFileFromAnsyc(CountFrames(&b));
  Handle<GameObject> oldHost(AssetThread::Instance()->gameObject());
  StepFrames(1);
  AssetThread::Release();
  EXPECT_FALSE(oldHost);
  EXPECT_FALSE(ca.running());
  EXPECT_FALSE(cb.running());
  // Both counters went from 1 to 2 in the single frame before Release. Two more frames must leave
  // them at 2.
  StepFrames(2);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);

  int c = 0;
  Coroutine cc = AssetThread::DoTaskAnsyc(CountFrames(&c));
  EXPECT_TRUE(cc.running());
  GameObject* newHost = AssetThread::Instance()->gameObject();
  EXPECT_NE(newHost, oldHost.get());
  EXPECT_EQ(newHost->name(), "_assetThread");
  StepFrames(2);
  EXPECT_EQ(c, 3);
  AssetThread::Release();
  AssetThread::Release();  // nothing without an instance
}

TEST_F(AssetThreadTest, HostSurvivesASceneLoad) {
  SceneManager::AddSceneSource([](const std::string& name, Scene&) { return name == "next"; });
  int n = 0;
  AssetThread::DoTaskAnsyc(CountFrames(&n));
  AssetThread* host = AssetThread::Instance();
  SceneManager::LoadScene("next");
  StepFrames(3);
  EXPECT_EQ(AssetThread::Instance(), host);
  // One count at the start plus three frames gives 4, so the load cost the task no frame.
  EXPECT_EQ(n, 4);
}

}  // namespace
