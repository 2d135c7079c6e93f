// The fog and colour blend of an environment volume, the spinning scene object and the scene
// records, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Object.h"
#include "platform/engine/Player.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/PlayerFixture.h"
#include "world/EnvironmectChange.h"
#include "world/SceneData.h"
#include "world/SceneMarkers.h"
#include "world/SceneObjRotate.h"

using engine::Color;
using engine::GameObject;
using engine::RenderSettings;

namespace {

// Tests scene components by stepping real frames and reading global render settings, materials and
// transforms. EnvironmectChange starts a blend when an object tagged MainPlayer enters its
// trigger, then moves fog, ambient light and sky colour a fixed share of the remaining way each
// frame until its count is used up. Entry and exit are seen on the fixed step, so a test moves the
// player and then runs a frame. The spinning object and the scene records are checked on their
// own. Render settings, time scale and the scene model are shared state, so tests set or restore
// the values they depend on.
class Environment : public PlayerFixture {
 protected:
  // One frame of 1/50 s, holding one fixed step.
  static void Frame() { engine::Player::Step(0.02); }

  // The box reaches 2 units each way from the origin, so a player at x 0 is inside and one at x 10
  // is outside. The colours and fog values are the targets of the blend, and the timer is its
  // length in seconds.
  EnvironmectChange* Volume(float timer) {
    GameObject* go = GameObject::Create("fog");
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size({4, 4, 4});
    box->isTrigger(true);
    auto* env = go->AddComponent<EnvironmectChange>();
    env->timer = timer;
    env->fogMode = static_cast<int32_t>(engine::FogMode::Linear);
    env->fogColor = Color(1, 0, 0, 1);
    env->fogdensity = 1;
    env->fogend = 100;
    env->ambientColor = Color(0, 0, 1, 1);
    env->skyColor = Color(0, 1, 0, 1);
    return env;
  }
  GameObject* PlayerAt(float x) {
    GameObject* go = GameObject::Create("player");
    go->tag("MainPlayer");
    go->transform()->position({x, 0, 0});
    go->AddComponent<engine::CharacterController>();
    return go;
  }
  static GameObject* Sky(bool withRenderer) {
    GameObject* go = GameObject::Create("sky");
    go->tag("sky");
    if (withRenderer) {
      auto* r = go->AddComponent<engine::MeshRenderer>();
      auto m = std::make_shared<engine::Material>(engine::Shader::Find("Standard"));
      // Starts black so that the green channel climbs from 0 to 1, just as the red of the fog
      // does, and the two can be compared directly.
      m->SetColor("_Color", Color(0, 0, 0, 1));
      r->sharedMaterial(m);
    }
    return go;
  }
};

TEST_F(Environment, BlendLastsTimerOverFrameTimeFramesEachTakingThatShareOfTheWay) {
  // Fog red and density both run from 0 to a target of 1, so the value read is the share of the
  // way covered.
  RenderSettings::fogColor(Color(0, 0, 0, 1));
  RenderSettings::fogDensity(0);
  GameObject* sky = Sky(true);
  Sky(false);  // a sky object without a renderer is skipped
  EnvironmectChange* env = Volume(2.0f);
  GameObject* player = PlayerAt(10);
  // A frame outside the volume lets it gather the sky materials first: one from two sky objects,
  // since the second has no renderer.
  Frame();
  ASSERT_EQ(env->skyMats.size(), 1u);
  EXPECT_FALSE(env->active);

  player->transform()->position({0, 0, 0});
  Frame();  // the fixed step sees the entry; this frame's update blends once
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::Linear);
  // 2 seconds at 0.02 a frame makes 100 frames, each taking 1/100 x 2 = 0.02 of the remaining way,
  // the same as the frame time.
  EXPECT_EQ(env->updateCount, 100);
  EXPECT_EQ(env->currCount, 1);
  EXPECT_NEAR(RenderSettings::fogColor().r, 0.02f, 1e-5f);
  EXPECT_NEAR(RenderSettings::fogDensity(), 0.02f, 1e-5f);
  // Ambient blue starts at 0.2, so the first step gives 0.2 + 0.8 x 0.02 = 0.216.
  EXPECT_NEAR(RenderSettings::ambientLight().b, 0.2f + 0.8f * 0.02f, 1e-5f);
  Frame();
  EXPECT_NEAR(RenderSettings::fogColor().r, 0.02f + 0.98f * 0.02f, 1e-5f) << "2 percent of the remaining way";
  // With the two frames above this makes 100, the whole count.
  for (int i = 0; i < 98; ++i) Frame();
  EXPECT_FALSE(env->active);
  const float reached = RenderSettings::fogColor().r;
  // Each frame leaves 98 percent of the gap, so after 100 frames about 0.133 of it remains and the
  // colour stands near 0.867.
  EXPECT_NEAR(reached, 1.0f - std::pow(0.98f, 100.0f), 1e-3f) << "close to the target, not on it";
  EXPECT_NEAR(sky->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetColor("_Color").g, reached, 1e-3f);
  Frame();
  EXPECT_EQ(RenderSettings::fogColor().r, reached) << "the 101st frame changes nothing";
}

TEST_F(Environment, LeavingStopsTheBlendAndEnteringAgainRestartsTheCount) {
  RenderSettings::fogColor(Color(0, 0, 0, 1));
  EnvironmectChange* env = Volume(2.0f);
  GameObject* player = PlayerAt(0);
  // Half of the 100 frames, so the blend is still running when the player leaves.
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_TRUE(env->active);
  player->transform()->position({10, 0, 0});
  Frame();
  EXPECT_FALSE(env->active);
  // Leaving clears the count but keeps the colours reached so far; they do not go back.
  EXPECT_EQ(env->currCount, 0);
  const float stopped = RenderSettings::fogColor().r;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(RenderSettings::fogColor().r, stopped);

  player->transform()->position({0, 0, 0});
  Frame();
  EXPECT_TRUE(env->active);
  EXPECT_EQ(env->currCount, 1);
}

TEST_F(Environment, NoTimerChangesNothingOthersTagsNeither) {
  RenderSettings::fogColor(Color(0, 0, 0, 1));
  EnvironmectChange* env = Volume(0.0f);
  PlayerAt(0);
  Frame();
  Frame();
  EXPECT_FALSE(env->active);
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::ExponentialSquared) << "not even the fog mode";

  // The player is already inside and makes no new entry, so from here only the stranger could
  // start a blend.
  env->timer = 2;
  GameObject* stranger = GameObject::Create("stranger");
  stranger->transform()->position({0, 0, 5});
  stranger->AddComponent<engine::CharacterController>();
  // Its controller was added outside the box, at z 5, so this move is a true entry and only the
  // missing tag keeps the blend from starting.
  stranger->transform()->position({0, 0, 0});
  Frame();
  EXPECT_FALSE(env->active);
}

TEST_F(Environment, AnEntryInAFrameWithoutFrameTimeStillBlendsAFrame) {
  EnvironmectChange* env = Volume(2.0f);
  GameObject* player = PlayerAt(10);
  engine::Time::timeScale(0);
  Frame();
  ASSERT_EQ(engine::Time::deltaTime(), 0.0f);
  // Called directly, because no fixed step comes while time stands still.
  env->OnTriggerEnter(player->GetComponent<engine::CharacterController>());
  EXPECT_TRUE(env->active);
  // Timer over frame time would divide by zero here; the count is 1 instead.
  EXPECT_EQ(env->updateCount, 1);
  // The time scale is global and would freeze later tests if left at 0.
  engine::Time::timeScale(1);
}

TEST_F(Environment, SpinStartsFromYawZeroWhateverTheObjectsYaw) {
  GameObject* go = GameObject::Create("mill");
  go->transform()->localEulerAngles({10, 30, 20});
  auto* spin = go->AddComponent<SceneObjRotate>();
  spin->mExcute = true;
  spin->speed = 90;
  spin->left = true;
  AdvanceSeconds(1.0);
  const engine::Vector3 e = go->transform()->localEulerAngles();
  // Counting from the object's own yaw of 30 would give 120. The spin keeps its own angle from 0,
  // and leaves x and z as they were.
  EXPECT_NEAR(e.y, 90.0f, 2.0f) << "one second at 90 degrees a second";
  EXPECT_NEAR(e.x, 10.0f, 1e-3f);
  EXPECT_NEAR(e.z, 20.0f, 1e-3f);
  spin->left = false;
  spin->mExcute = false;
  const float y = spin->y;
  StepFrames(3);
  EXPECT_EQ(spin->y, y) << "no spin while off";
}

TEST_F(Environment, SceneRecordsHoldTheirValuesAndForgetDestroyedObjects) {
  Scene::SceneDataModel& model = Scene::SceneDataModel::Instance();
  EXPECT_EQ(&model, &Scene::SceneDataModel::Instance());
  model.sceneInfo = std::make_shared<Scene::SceneConfig>();
  model.sceneInfo->sceneName = "hall";
  EXPECT_EQ(Scene::SceneDataModel::Instance().sceneInfo->sceneName, "hall");
  // The model is one shared instance that outlives the test, so the record is taken out again.
  model.sceneInfo.reset();

  Scene::MapNavData nav;
  GameObject* go = GameObject::Create("nav");
  nav.SetObj(go);
  EXPECT_EQ(nav.GetObj(), go);
  engine::Object::DestroyImmediate(go);
  // The record answers null once its object is destroyed, so callers do not get a stale pointer.
  EXPECT_EQ(nav.GetObj(), nullptr);
  EXPECT_EQ(Scene::MapTriggerType::ENTANCE, 1);
  EXPECT_EQ(Scene::MapTriggerType::EXIT, 2);
  EXPECT_STREQ(TouchEntityCmd::Touch_Entity_TouchExit, "Touch_Entity_TouchExit");
}

}  // namespace
