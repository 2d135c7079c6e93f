// The player camera on scripted input and the virtual clock: the focal point and distance with
// the defaults, the pull-in in front of a wall and the ease back out, drags in both modes,
// wheel and pinch zoom with the dead zone, fingers that started on the UI, the shake lock, the
// distance by screen ratio and the mode switch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LayerHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/Screen.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTestSupport.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "world/CameraHandler.h"
#include "world/PlayerCameraWidget.h"

using engine::GameObject;
using engine::InputFrame;
using engine::InputSimulator;
using engine::Quaternion;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

class FakeTarget : public IPlayerCameraTarget {
 public:
  Vector3 pos;
  Quaternion rot = Quaternion::identity();
  bool disposed = false;
  Vector3 Forward() override { return rot * Vector3::forward(); }
  Vector3 Position() override { return pos; }
  Quaternion Rotation() override { return rot; }
  bool IsDispose() override { return disposed; }
};

// The view direction at (yaw, pitch).
Vector3 ViewDir(float yaw, float pitch) { return Quaternion::Euler(pitch, yaw, 0) * Vector3::forward(); }

}  // namespace

class PlayerCameraTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::ui::EventSystem::Reset();
  }
  void TearDown() override {
    PlayerCameraWidget::Release();
    engine::ui::EventSystem::Reset();
    PlayerFixture::TearDown();
  }
  PlayerCameraWidget* Make() {
    GameObject* go = GameObject::Create("cam");
    go->AddComponent<engine::Camera>();
    auto* pcw = go->AddComponent<PlayerCameraWidget>();
    pcw->initilize();
    return pcw;
  }
  // How far the camera stands from the focal point along its view line (the 0.5 lift removed).
  static float Distance(PlayerCameraWidget* pcw) {
    return Vector3::Distance(pcw->transform()->position() - Vector3::up() * 0.5f, pcw->FocalPoint()->position());
  }
  FakeTarget target_;
};

TEST_F(PlayerCameraTest, WithTheDefaultsTheCameraSettlesNineteenBehindTheFocalPoint) {
  PlayerCameraWidget* pcw = Make();
  EXPECT_EQ(PlayerCameraWidget::Instance(), pcw);
  EXPECT_TRUE(pcw->_enable);
  EXPECT_EQ(pcw->masklayer(), -1) << "the camera's mask, copied at initilize";
  EXPECT_FLOAT_EQ(pcw->curScreenRatio(), 720.0f / 1280.0f);
  ASSERT_NE(pcw->handler(), nullptr);
  EXPECT_EQ(pcw->handler(), pcw->handler(CameraHandlerType::Free));
  EXPECT_EQ(pcw->handler(CameraHandlerType::Trun), nullptr);

  pcw->LookAtTargetImm(&target_);
  StepFrames(60);
  engine::ExpectNear(pcw->FocalPoint()->position(), Vector3(0, -0.422f, 0));
  EXPECT_EQ(pcw->FocalPoint()->gameObject()->name(), "focalPoint");
  const Vector3 expected = Vector3(0, -0.422f, 0) - ViewDir(0, 45) * 19.0f + Vector3::up() * 0.5f;
  engine::ExpectNear(pcw->transform()->position(), expected, 1e-3f);
  engine::ExpectNear(pcw->transform()->forward(), (Vector3(0, -0.422f, 0) - expected).normalized(), 1e-3f);
  EXPECT_NEAR(pcw->handler()->oldDistance(), 19.0f, 1e-4f);
}

TEST_F(PlayerCameraTest, AWallPullsTheCameraInAtOnceAndItEasesBackOut) {
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);
  StepFrames(2);
  const Vector3 focal = pcw->FocalPoint()->position();
  // A thin wall across the view line, its near face 10 from the focal point.
  GameObject* wall = GameObject::Create("wall");
  wall->layer(LayerHelper::BlockCameraMask);
  wall->transform()->position(focal - ViewDir(0, 45) * 10.05f);
  wall->transform()->rotation(Quaternion::Euler(45, 0, 0));
  wall->AddComponent<engine::BoxCollider>()->size(Vector3(6, 6, 0.1f));
  StepFrames(1);
  EXPECT_NEAR(Distance(pcw), 10.0f, 1e-3f);
  StepFrames(5);
  EXPECT_NEAR(Distance(pcw), 10.0f, 1e-3f) << "held in front of the wall";

  // A wall on another layer is no wall.
  wall->layer(0);
  StepFrames(1);
  EXPECT_NEAR(Distance(pcw), 10.0f + 9.0f * (5.0f / 60.0f), 1e-3f) << "eases out at rate 5";
  float last = Distance(pcw);
  for (int i = 0; i < 120; ++i) {
    StepFrames(1);
    EXPECT_GE(Distance(pcw), last - 1e-4f);
    last = Distance(pcw);
  }
  EXPECT_NEAR(last, 19.0f, 1e-2f);
}

TEST_F(PlayerCameraTest, MouseDragsTurnThePitchInFreeAndTheYawInFixed) {
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);
  // Free: a purely horizontal drag leaves the angle but pulls an outside pitch into range, and
  // switches the rotation smoothing to 5.
  pcw->UpdateAngle(Vector2(30, 70));
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300));
  InputSimulator::Enqueue(InputFrame().MouseDown(0));
  InputSimulator::Enqueue(InputFrame().MouseMove(340, 300));
  StepFrames(3);
  EXPECT_FLOAT_EQ(pcw->Angle.x, 30.0f);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 50.0f);
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 5.0f);
  // Moving the mouse up by 5 pixels (axis 0.5) lowers the pitch by 4.
  InputSimulator::Enqueue(InputFrame().MouseMove(340, 305));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 46.0f);
  // A long drag is clamped to one unit: 8 degrees, then the floor of 10.
  for (int i = 0; i < 10; ++i) InputSimulator::Enqueue(InputFrame().MouseMove(340, 400.0f + i * 100.0f));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 38.0f);
  StepFrames(9);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 10.0f);
  InputSimulator::Enqueue(InputFrame().MouseUp(0));
  StepFrames(1);

  // Fixed: the angles of its own, a vertical drag ignored, a horizontal one turns the yaw.
  pcw->ChangeMode(CameraHandlerType::Fixed);
  EXPECT_EQ(pcw->HandlerType, CameraHandlerType::Fixed);
  EXPECT_FLOAT_EQ(pcw->distance, 9.0f);
  EXPECT_EQ(pcw->Angle, Vector2(0, 45));
  pcw->UpdateAngle(Vector2(90, 20));
  EXPECT_EQ(pcw->Angle, Vector2(0, 45)) << "the Fixed mode ignores UpdateAngle";
  pcw->rotationSmoothing = 15;
  InputSimulator::Enqueue(InputFrame().MouseDown(0));
  InputSimulator::Enqueue(InputFrame().MouseMove(340, 500));
  StepFrames(2);
  EXPECT_EQ(pcw->Angle, Vector2(0, 45));
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 15.0f) << "an ignored drag changes nothing";
  InputSimulator::Enqueue(InputFrame().MouseMove(345, 500));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->Angle.x, 4.0f);
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 5.0f);
  // A mode that does not exist is ignored.
  pcw->ChangeMode(CameraHandlerType::Trun);
  EXPECT_EQ(pcw->HandlerType, CameraHandlerType::Fixed);
}

TEST_F(PlayerCameraTest, TheWheelZoomsByOneStepWithinTheLimits) {
  PlayerCameraWidget* pcw = Make();
  InputSimulator::Enqueue(InputFrame().Scroll(0, 3));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->distance, 18.0f) << "only the sign counts";
  InputSimulator::Enqueue(InputFrame().Scroll(0, -1));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  for (int i = 0; i < 10; ++i) InputSimulator::Enqueue(InputFrame().Scroll(0, -1));
  StepFrames(10);
  EXPECT_FLOAT_EQ(pcw->distance, 25.0f);
  pcw->allowZoom = false;
  InputSimulator::Enqueue(InputFrame().Scroll(0, 1));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->distance, 25.0f);
}

TEST_F(PlayerCameraTest, APinchInsideTheDeadZoneDoesNotZoomAndOneBeyondItZoomsWhileAFingerMoves) {
  engine::Application::SetPlatform(engine::Platform::Android);
  PlayerCameraWidget* pcw = Make();
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 500).Touch(1, TouchPhase::Began, 200, 500));
  InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Moved, 206, 500));
  StepFrames(2);
  EXPECT_EQ(pcw->handler()->touchType(), TouchType::Zoom);
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f) << "6 px is inside the dead zone of 7";
  InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Moved, 208, 500));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->distance, 18.5f);
  // Resting fingers do not zoom; the start distance is taken again.
  StepFrames(3);
  EXPECT_FLOAT_EQ(pcw->distance, 18.5f);
  for (int i = 1; i <= 20; ++i) InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Moved, 208.0f + i, 500));
  StepFrames(20);
  EXPECT_FLOAT_EQ(pcw->distance, 13.0f) << "0.5 a moving frame once beyond the dead zone, down to 13";
}

TEST_F(PlayerCameraTest, AFingerThatStartedOnTheUiNeverTurnsTheCamera) {
  engine::Application::SetPlatform(engine::Platform::Android);
  // A panel over the bottom left of the screen, with an event system that sees it.
  engine::Canvas* canvas = uitest::MakeCanvas();
  canvas->gameObject()->AddComponent<engine::ui::GraphicRaycaster>();
  engine::RectTransform* panel = uitest::MakeRect(canvas->transform(), "panel", 300, 300);
  panel->anchorMin(Vector2(0, 0));
  panel->anchorMax(Vector2(0, 0));
  panel->pivot(Vector2(0, 0));
  panel->anchoredPosition(Vector2(0, 0));
  panel->gameObject()->AddComponent<engine::ui::Image>();
  GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);

  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 100));
  for (int i = 1; i <= 5; ++i) InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 100, 100.0f + i * 100));
  StepFrames(6);
  EXPECT_EQ(pcw->handler()->touchType(), TouchType::None);
  EXPECT_EQ(pcw->Angle, Vector2(0, 45));
  // A second finger on the scene while the first is held: a drag by slot 1, never a pinch.
  InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Began, 500, 900));
  StepFrames(1);
  EXPECT_EQ(pcw->handler()->touchType(), TouchType::Drag);
  // Lifting the panel finger and pressing again on the scene counts again.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 100, 600).Touch(1, TouchPhase::Ended, 500, 900));
  StepFrames(2);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 500, 900));
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 500, 905));
  StepFrames(2);
  EXPECT_EQ(pcw->handler()->touchType(), TouchType::Drag);
  // 5 px × 0.7 = 3.5, clamped to 1: 8 degrees down.
  EXPECT_FLOAT_EQ(pcw->Angle.y, 37.0f);
}

TEST_F(PlayerCameraTest, WhileTheShakeLockIsSetNeitherDragsNorTheWheelChangeTheCamera) {
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);
  pcw->shakeLock = true;
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300).MouseDown(0));
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 310).Scroll(0, 1));
  StepFrames(2);
  EXPECT_EQ(pcw->Angle, Vector2(0, 45));
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  pcw->shakeLock = false;
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 320).Scroll(0, 1));
  StepFrames(1);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 37.0f);
  EXPECT_FLOAT_EQ(pcw->distance, 18.0f);
}

// Before initilize the screen's own ratio counts (the recorded one is not there yet), and a
// distance that does not come out finite is ignored.
TEST_F(PlayerCameraTest, SetDistanceScalesByTheScreenRatioAndIgnoresAResultThatIsNotFinite) {
  struct Case {
    int32_t w, h;
    bool initialised;
    float dist, expected;
  };
  for (const Case& c : {Case{1080, 1920, true, 10, 31.6049f}, Case{1080, 1920, false, 10, 31.6049f},
                        Case{720, 1280, true, 19, 60.0494f}, Case{1920, 1080, true, 10, 10.0f},
                        Case{1080, 1920, true, std::numeric_limits<float>::infinity(), 19.0f},
                        Case{1080, 1920, false, std::nanf(""), 19.0f}}) {
    engine::Screen::width(c.w);
    engine::Screen::height(c.h);
    GameObject* go = GameObject::Create("cam");
    go->AddComponent<engine::Camera>();
    auto* pcw = go->AddComponent<PlayerCameraWidget>();
    if (c.initialised) pcw->initilize();
    pcw->setDistance(c.dist);
    EXPECT_NEAR(pcw->distance, c.expected, 1e-3f) << c.w << "x" << c.h << " initialised " << c.initialised;
    EXPECT_TRUE(std::isfinite(pcw->distance));
    engine::Object::DestroyImmediate(go);
  }
  // The ratio recorded at initilize holds after the screen turns.
  engine::Screen::width(1080);
  engine::Screen::height(1920);
  PlayerCameraWidget* pcw = Make();
  engine::Screen::width(1920);
  engine::Screen::height(1080);
  pcw->setDistance(10);
  EXPECT_NEAR(pcw->distance, 31.6049f, 1e-3f);
}

TEST_F(PlayerCameraTest, ASwitchedOffCameraNeitherReadsInputNorPlacesItselfAndFollowsAMovingTarget) {
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);
  const Vector3 placed = pcw->transform()->position();
  pcw->SetEnable(false);
  target_.pos = Vector3(4, 0, 0);
  InputSimulator::Enqueue(InputFrame().Scroll(0, 1));
  StepFrames(30);
  engine::ExpectNear(pcw->transform()->position(), placed);
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  // Switched on again, the focal point follows smoothly (frame time × 4 a frame).
  pcw->autoDisable();
  pcw->followType = FollowType::Smooth;
  StepFrames(1);
  EXPECT_NEAR(pcw->FocalPoint()->position().x, 4.0f * (4.0f / 60.0f), 1e-4f);
  StepFrames(300);
  EXPECT_NEAR(pcw->FocalPoint()->position().x, 4.0f, 1e-3f);
  // A disposed target is no longer followed.
  target_.disposed = true;
  target_.pos = Vector3(-10, 0, 0);
  StepFrames(10);
  EXPECT_NEAR(pcw->FocalPoint()->position().x, 4.0f, 1e-3f);
}

TEST_F(PlayerCameraTest, CullingLayersAreRecordedAndAppliedOnlyWhileEnabled) {
  PlayerCameraWidget* pcw = Make();
  engine::Camera* cam = pcw->getCamera();
  pcw->cullingLayer(LayerHelper::UI, true);
  EXPECT_EQ(cam->cullingMask(), ~LayerHelper::Mask(LayerHelper::UI));
  pcw->SetEnable(false);
  pcw->cullingLayer(LayerHelper::UI, false);
  EXPECT_EQ(pcw->masklayer(), -1);
  EXPECT_EQ(cam->cullingMask(), ~LayerHelper::Mask(LayerHelper::UI)) << "only recorded while off";
  // The default focal offset raises the focal point by one.
  PlayerCameraWidget::SetDefaultFocalOffset(true);
  EXPECT_FLOAT_EQ(pcw->focalOffsetY(), 1.0f);
  pcw->target(&target_);
  pcw->LookAtTargetImm();
  engine::ExpectNear(pcw->FocalPoint()->position(), Vector3(0, 0.578f, 0));
  PlayerCameraWidget::SetDefaultFocalOffset(false);
  EXPECT_FLOAT_EQ(pcw->focalOffsetY(), 0.0f);
  // The modes' focal distance switch: out to the maximum and back.
  pcw->handler()->UpdateFocalDistance(true);
  EXPECT_FLOAT_EQ(pcw->distance, 25.0f);
  pcw->handler()->UpdateFocalDistance(false);
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  Vector2 a(-190, 200);
  CameraHandler::ClampAngle(a);
  EXPECT_EQ(a, Vector2(170, -160));
}

TEST_F(PlayerCameraTest, ReleaseDisposesTheCameraObjectAndItsFocalPoint) {
  PlayerCameraWidget* pcw = Make();
  pcw->LookAtTargetImm(&target_);
  engine::Handle<GameObject> camObj = pcw->gameObject();
  engine::Handle<GameObject> focal = pcw->FocalPoint()->gameObject();
  PlayerCameraWidget::Release();
  EXPECT_EQ(PlayerCameraWidget::Instance(), nullptr);
  StepFrames(1);
  EXPECT_EQ(camObj.get(), nullptr);
  EXPECT_EQ(focal.get(), nullptr);
  PlayerCameraWidget::Release();  // nothing left to release
}
