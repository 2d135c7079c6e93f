// The close-up camera with its blurred scene camera, the follow camera's offset change and
// damped follow, and the look helper's angles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/LayerHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "world/CameraLookHelper.h"
#include "world/GameCameraWidget.h"
#include "world/NpcCameraWidget.h"
#include "world/PlayerCameraWidget.h"
#include "world/ShadowWidget.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// A piece as the close-up sees it; an engine component, so it can be destroyed.
class CloseUpPiece : public engine::Behaviour, public mj::ICloseUpTarget, public IPlayerCameraTarget {
 public:
  // Each requested layer in call order; the object's real layer is left alone, so tests can check
  // the whole sequence.
  std::vector<int32_t> layers;
  Vector3 Position() override { return transform()->position(); }
  Vector3 Forward() override { return transform()->forward(); }
  Quaternion Rotation() override { return transform()->rotation(); }
  // Stays false even for a destroyed piece, so the tests with a piece that is gone depend on the
  // engine object's destruction, not on this flag.
  bool IsDispose() override { return false; }
  void ChangeLayer(int32_t layer) override { layers.push_back(layer); }
};

}  // namespace

class NpcCameraTest : public PlayerFixture {
 protected:
  // The widgets are released through static calls before the base fixture is torn down, so that no
  // instance carries over into the next test. This also runs after tests that made none of them or
  // released them already.
  void TearDown() override {
    NpcCameraWidget::ReleaseRes();
    PlayerCameraWidget::Release();
    KivWorld::ShadowWidget::Release();
    PlayerFixture::TearDown();
  }
  // Adding the component is enough to set it up; the player camera, in contrast, needs its own
  // initilize call.
  NpcCameraWidget* MakeNpc() {
    GameObject* go = GameObject::Create("NpcCamera");
    return go->AddComponent<NpcCameraWidget>();
  }
  // Yaw 0 faces the piece along +z and yaw 90 along +x, which decides the side the close-up is
  // placed on.
  CloseUpPiece* MakePiece(const Vector3& at, float yaw) {
    GameObject* go = GameObject::Create("7");
    go->transform()->position(at);
    go->transform()->rotation(Quaternion::Euler(0, yaw, 0));
    return go->AddComponent<CloseUpPiece>();
  }
};

TEST_F(NpcCameraTest, SetUpBuildsTheFocusObjectAndASwitchedOffBlurredSceneCamera) {
  NpcCameraWidget* npc = MakeNpc();
  EXPECT_EQ(NpcCameraWidget::Instance(), npc);
  ASSERT_NE(npc->c.get(), nullptr) << "its camera, added when the object has none";
  GameObject* focus = GameObject::Find(NpcCameraWidget::kFocusName);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(npc->_npcTargetFocus.get(), focus);
  NpcSceneCameraWidget* scene = npc->_nscw.get();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->gameObject()->name(), NpcCameraWidget::kSceneName);
  EXPECT_EQ(scene->transform()->parent(), npc->transform());
  ASSERT_NE(scene->c.get(), nullptr);
  ASSERT_NE(scene->blur.get(), nullptr);
  EXPECT_FALSE(scene->blur->enabled());
  EXPECT_FLOAT_EQ(scene->c->depth(), -3.0f);
  // An empty mask together with clearing nothing means the scene camera leaves the picture
  // untouched while it is off.
  EXPECT_EQ(scene->c->cullingMask(), 0);
  EXPECT_EQ(scene->c->clearFlags(), engine::CameraClearFlags::Nothing);
  EXPECT_EQ(npc->c->cullingMask(), 0) << "the close-up starts off";

  npc->Enable(true);
  // Switched on, the two cameras share the work: this one draws just the Npc layer, while the
  // scene camera draws the surroundings with the blur, so the piece itself stays sharp.
  EXPECT_EQ(npc->c->cullingMask(), LayerHelper::Mask(LayerHelper::Npc));
  EXPECT_FLOAT_EQ(scene->c->depth(), -1.0f);
  EXPECT_EQ(scene->c->cullingMask(), LayerHelper::Mask(LayerHelper::Ground) |
                                         LayerHelper::Mask(LayerHelper::BlockCameraMask) |
                                         LayerHelper::Mask(LayerHelper::Default));
  EXPECT_EQ(scene->c->clearFlags(), engine::CameraClearFlags::Skybox);
  EXPECT_TRUE(scene->blur->enabled());
  npc->Enable(false);
  EXPECT_EQ(npc->c->cullingMask(), 0);
  EXPECT_FALSE(scene->blur->enabled());

  NpcCameraWidget::ReleaseRes();
  EXPECT_EQ(NpcCameraWidget::Instance(), nullptr);
  // The instance is cleared at once, but the focus object goes away only when a frame has passed.
  StepFrames(1);
  EXPECT_EQ(GameObject::Find(NpcCameraWidget::kFocusName), nullptr);
}

TEST_F(NpcCameraTest, MoveToPlacesTheCloseUpAtTheOffsetItIsGivenInFrontOfThePiece) {
  NpcCameraWidget* npc = MakeNpc();
  CloseUpPiece* piece = MakePiece(Vector3(2, 0, 3), 90);
  int completed = 0;
  npc->moveTo(
      piece, [&] { ++completed; }, Vector2(4, 1.5f));
  // No frame has been stepped yet: moveTo places the camera and calls the completion before it
  // returns.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(piece->layers, std::vector<int32_t>{LayerHelper::Npc});
  // Facing +x: 4 in front along x, 1.5 up, looking at the piece one unit up.
  const Vector3 at(6, 1.5f, 3);
  engine::ExpectNear(npc->_npcTargetFocus->transform()->position(), at);
  engine::ExpectNear(npc->transform()->position(), at);
  engine::ExpectNear(npc->transform()->forward(), (Vector3(2, 1, 3) - at).normalized(), 1e-4f);
  EXPECT_TRUE(npc->hasTarget());
  EXPECT_EQ(npc->target(), piece);
  // Outside the editor a changed Offize does not move it.
  npc->Offize = Vector2(1, 1);
  StepFrames(1);
  engine::ExpectNear(npc->transform()->position(), at);
}

TEST_F(NpcCameraTest, InTheEditorAChangedOffsetPlacesTheCloseUpAgain) {
  // Offize is watched for changes only on the editor platform; the previous test shows the same
  // edit being ignored elsewhere.
  engine::Application::SetPlatform(engine::Platform::Editor);
  NpcCameraWidget* npc = MakeNpc();
  CloseUpPiece* piece = MakePiece(Vector3(0, 0, 0), 0);
  npc->moveTo(piece, nullptr, Vector2(3, 0));
  EXPECT_EQ(npc->Offize, Vector2(3, 0));
  // moveTo stores the offset in both fields, so a later difference between them reveals an edit
  // made by hand.
  EXPECT_EQ(npc->_OldOffize, Vector2(3, 0));
  npc->Offize = Vector2(5, 2);
  StepFrames(1);
  // The piece stands at the origin facing +z, so the offset (5, 2) means 5 ahead along z and 2 up.
  engine::ExpectNear(npc->transform()->position(), Vector3(0, 2, 5));
  // The old value has caught up with the edit, so the two fields agree again until the next
  // change.
  EXPECT_EQ(npc->_OldOffize, Vector2(5, 2));
}

TEST_F(NpcCameraTest, ReleaseRestoresTheCamerasOnceAndSkipsAPieceThatIsGone) {
  GameObject* camGo = GameObject::Create("cam");
  camGo->AddComponent<engine::Camera>();
  auto* pcw = camGo->AddComponent<PlayerCameraWidget>();
  pcw->initilize();
  auto* shadow = GameObject::Create("Shadow")->AddComponent<KivWorld::ShadowWidget>();
  shadow->ShadowCullingMask(LayerHelper::Mask(LayerHelper::Role));
  StepFrames(1);  // the shadow starts
  NpcCameraWidget* npc = MakeNpc();

  // Without a target: nothing, not even the completion.
  int completed = 0;
  npc->Release([&] { ++completed; });
  EXPECT_EQ(completed, 0);

  CloseUpPiece* piece = MakePiece(Vector3(0, 0, 0), 0);
  // The player camera and the shadow are switched off by hand here, so that Release has something
  // to bring back.
  pcw->SetEnable(false);
  shadow->Enable(false);
  npc->Enable(true);
  npc->moveTo(piece, nullptr, Vector2(3, 1));
  npc->Release([&] { ++completed; });
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(pcw->_enable);
  EXPECT_EQ(shadow->shadowCamera()->cullingMask(), LayerHelper::Mask(LayerHelper::Role));
  EXPECT_EQ(npc->c->cullingMask(), 0);
  // The piece is moved to the Npc layer by moveTo and handed to the Role layer by Release.
  EXPECT_EQ(piece->layers, (std::vector<int32_t>{LayerHelper::Npc, LayerHelper::Role}));
  EXPECT_FALSE(npc->hasTarget());
  // A second Release does nothing.
  pcw->SetEnable(false);
  // The player camera was switched off again just before, so a Release that still touched the
  // cameras would show up as _enable turning true.
  npc->Release([&] { ++completed; });
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(pcw->_enable);

  // A piece destroyed during the close-up is skipped; the cameras still come back.
  CloseUpPiece* gone = MakePiece(Vector3(0, 0, 0), 0);
  npc->moveTo(gone, nullptr, Vector2(3, 1));
  engine::Object::Destroy(gone->gameObject());
  // Destroy is deferred, so a frame must pass before the piece counts as gone.
  StepFrames(1);
  EXPECT_EQ(npc->target(), nullptr);
  // The target already reads as null here, yet the completion runs, unlike in the first call of
  // this test. Release therefore has to tell a piece that was lost from one that was never set.
  npc->Release([&] { ++completed; });
  EXPECT_EQ(completed, 2);
  EXPECT_TRUE(pcw->_enable);
}

TEST_F(NpcCameraTest, TheFollowCameraChangesItsOffsetOverTimeAndHoldsItUntilTheKeepTime) {
  GameObject* go = GameObject::Create("follow");
  auto* g = go->AddComponent<GameCameraWidget>();
  EXPECT_EQ(GameCameraWidget::Instance(), g);
  EXPECT_EQ(g->m_curTargetOffset, GameCameraWidget::DefaultTargetOffset);
  EXPECT_FLOAT_EQ(g->m_cameraDamping, 0.3f);
  GameObject* target = GameObject::Create("target");
  // With the last argument true the camera takes its place without a frame: the target at the
  // origin plus (0, 5, -5).
  g->SetTargetObj(target->transform(), Vector3(30, 0, 0), Vector3(0, 5, -5), true);
  engine::ExpectNear(go->transform()->position(), Vector3(0, 5, -5));
  engine::ExpectSameRotation(go->transform()->rotation(), Quaternion::Euler(30, 0, 0));
  EXPECT_EQ(g->m_curTargetOffset, GameCameraWidget::DefaultTargetOffset) << "the offset in use is not changed";
  // The height checks below count from the y of 5 in this offset.
  g->SetLookAt(Vector3::zero(), Vector3(30, 0, 0), Vector3(0, 5, -5));

  // Adds 2 to the height over 1 s and holds it until 3 s after the start, counting the rise.
  g->PlayChangeOffset(Vector3(0, 2, 0), 1.0f, 3.0f);
  AdvanceSeconds(0.5);
  // Halfway through the rise: 5 + 2 × 0.5 = 6.
  EXPECT_NEAR(g->m_curTargetOffset.y, 6.0f, 0.05f);
  AdvanceSeconds(0.6);
  EXPECT_NEAR(g->m_curTargetOffset.y, 7.0f, 0.05f) << "risen by 2 over the first second";
  AdvanceSeconds(1.5);
  EXPECT_NEAR(g->m_curTargetOffset.y, 7.0f, 0.05f) << "held until 3 s after the start";
  // The steps so far add up to 0.5 + 0.6 + 1.5 = 2.6 s, still inside the hold; this one reaches
  // 3.1 s and passes its end.
  AdvanceSeconds(0.5);
  // Exactly 5 only 0.1 s after the hold ends, so the offset returns in one go and does not glide
  // back over another second.
  EXPECT_FLOAT_EQ(g->m_curTargetOffset.y, 5.0f) << "then back";
  EXPECT_FLOAT_EQ(g->m_KeepTime, 0.0f);

  // The damped follow reaches a moved target without overshooting.
  target->transform()->position(Vector3(10, 0, 0));
  float lastX = go->transform()->position().x;
  for (int i = 0; i < 180; ++i) {
    StepFrames(1);
    const float x = go->transform()->position().x;
    // Each frame may only move toward the target; the small slack is for rounding.
    EXPECT_GE(x, lastX - 1e-4f);
    EXPECT_LE(x, 10.0f + 1e-4f);
    lastX = x;
  }
  EXPECT_NEAR(lastX, 10.0f, 1e-2f);
  // Its own shake stays within the amplitude of the followed point, and Hide deactivates it.
  g->ShaleAny(0.2f);
  StepFrames(1);
  // The resting point is the target at x = 10 plus the offset (0, 5, -5), and the permitted
  // distance is half of the 0.2 passed to ShaleAny.
  EXPECT_LE(Vector3::Distance(go->transform()->position(), Vector3(10, 5, -5)), 0.1f + 1e-4f);
  g->Hide();
  EXPECT_FALSE(go->activeSelf());
  g->Show();
  EXPECT_TRUE(go->activeSelf());
}

TEST_F(NpcCameraTest, TheLookHelperAsksThePlayerCameraForItsAngles) {
  GameObject* camGo = GameObject::Create("cam");
  camGo->AddComponent<engine::Camera>();
  auto* pcw = camGo->AddComponent<PlayerCameraWidget>();
  pcw->initilize();
  CloseUpPiece* piece = MakePiece(Vector3(1, 0, 1), 0);
  CameraLookHelper helper(piece);
  helper.lookAt(90);
  // Angle holds the yaw in x and the pitch in y; lookAt sets both, and the smoothing as well.
  EXPECT_EQ(pcw->Angle, Vector2(270, 15));
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 1.0f);
  // From the piece at (1, 0, 1) the point lies straight along +x, so the yaw is 90 and the height
  // of 7 plays no part. The other arguments are the smoothing and the pitch.
  helper.truning(Vector3(2, 7, 1), 3.0f, 20.0f);
  EXPECT_NEAR(pcw->Angle.x, 90.0f, 1e-4f) << "the heading toward +x";
  EXPECT_FLOAT_EQ(pcw->Angle.y, 20.0f);
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 3.0f);
  EXPECT_EQ(helper.targetPoint, Vector3(2, 0, 1)) << "only x and z are set";
  // A piece that is gone turns nothing.
  engine::Object::DestroyImmediate(piece->gameObject());
  helper.truning(Vector3(0, 0, 5), 9.0f, 30.0f);
  // Still the 3 from the earlier call, not 9, so the helper gave up before touching the camera's
  // smoothing.
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 3.0f);
}
