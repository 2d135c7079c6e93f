// The camera shake on the virtual clock: ShakeY's sine along the camera's up axis and its
// length, ShakeZ along the forward axis, ShaKeAny inside its amplitude, the input lock it sets
// and clears, a direct PlayCameraShake that starts from where the camera is, the order against
// the player camera's placement, and paused time.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "world/CameraHandler.h"
#include "world/CameraShakeWidget.h"
#include "world/PlayerCameraWidget.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

class FixedTarget : public IPlayerCameraTarget {
 public:
  Vector3 Forward() override { return Vector3::forward(); }
  Vector3 Position() override { return Vector3::zero(); }
  Quaternion Rotation() override { return Quaternion::identity(); }
  bool IsDispose() override { return false; }
};

constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

class CameraShakeTest : public PlayerFixture {
 protected:
  void TearDown() override {
    PlayerCameraWidget::Release();
    PlayerFixture::TearDown();
  }
  // A camera object turned so that its own axes differ from the world's.
  CameraShakeWidget* Make(const Vector3& at = Vector3(1, 2, 3)) {
    GameObject* go = GameObject::Create("shakeCam");
    go->transform()->position(at);
    go->transform()->rotation(Quaternion::Euler(0, 90, 0));
    return go->AddComponent<CameraShakeWidget>();
  }
};

TEST_F(CameraShakeTest, ShakeYFollowsTheSineAlongTheCameraUpAxisForATenthOfASecondThenReturns) {
  CameraShakeWidget* s = Make();
  const Vector3 home = s->transform()->position();
  const Vector3 up = s->transform()->rotation() * Vector3::up();
  s->ShakeY(1.0f);
  EXPECT_FLOAT_EQ(s->m_ShakeTimeLength, 0.1f);
  EXPECT_FLOAT_EQ(s->m_Frequency, 0.1f);
  EXPECT_EQ(s->m_shakeDir, ShakeDir::e_shakedir_y);
  int frames = 0;
  while (s->IsShaking() && frames < 100) {
    StepFrames(1);
    ++frames;
    const float t = frames * kFrame;
    const float v = std::sin(0.1f * t * 2.0f * engine::Mathf::PI);
    engine::ExpectNear(s->transform()->position(), home + up * v, 1e-4f);
  }
  // 0.1 s of 1/60 s frames: the frame that passes the length is the last.
  EXPECT_NEAR(frames * kFrame, 0.1f, kFrame + 1e-4f);
  EXPECT_LT(std::sin(0.1f * frames * kFrame * 2.0f * engine::Mathf::PI), 0.1f) << "a few hundredths";
  StepFrames(1);
  engine::ExpectNear(s->transform()->position(), home);
}

TEST_F(CameraShakeTest, ShakeZRunsAlongForwardAtItsOwnFrequencyAndLength) {
  CameraShakeWidget* s = Make();
  const Vector3 home = s->transform()->position();
  const Vector3 fwd = s->transform()->forward();
  s->ShakeZ(2.0f);
  StepFrames(1);
  const float v = std::sin(0.2f * kFrame * 2.0f * engine::Mathf::PI) * 2.0f;
  engine::ExpectNear(s->transform()->position(), home + fwd * v, 1e-5f);
  int frames = 1;
  while (s->IsShaking()) {
    StepFrames(1);
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 0.05f, kFrame + 1e-4f) << "0.05 s";
}

TEST_F(CameraShakeTest, ShakeAnyStaysWithinItsAmplitudeOfTheCachedPointAndMovesEveryFrame) {
  CameraShakeWidget* s = Make();
  const Vector3 home = s->transform()->position();
  s->ShaKeAny(0.5f, 0.1f, 0.1f);
  Vector3 last = home;
  int moved = 0;
  for (int i = 0; i < 29; ++i) {
    StepFrames(1);
    const Vector3 p = s->transform()->position();
    EXPECT_LE(Vector3::Distance(p, home), 0.1f + 1e-5f);
    if (p != last) ++moved;
    last = p;
  }
  EXPECT_GE(moved, 25);
  EXPECT_TRUE(s->IsShaking());
  StepFrames(3);
  EXPECT_FALSE(s->IsShaking());
}

TEST_F(CameraShakeTest, TheShakeLocksThePlayerCameraAndTheLockClearsInTheFirstFrameWithout) {
  GameObject* go = GameObject::Create("cam");
  go->AddComponent<engine::Camera>();
  auto* pcw = go->AddComponent<PlayerCameraWidget>();
  pcw->initilize();
  CameraShakeWidget* s = Make();  // on another object: still the player camera's lock
  s->ShakeY(1.0f);
  EXPECT_TRUE(pcw->shakeLock);
  while (s->IsShaking()) {
    StepFrames(1);
    EXPECT_TRUE(pcw->shakeLock);
  }
  StepFrames(1);
  EXPECT_FALSE(pcw->shakeLock);
  // Without a player camera a shake still runs.
  PlayerCameraWidget::Release();
  StepFrames(1);
  s->ShakeY(1.0f);
  StepFrames(1);
  EXPECT_TRUE(s->IsShaking());
}

// A direct PlayCameraShake used to leave the cached point where an older shake had put it, so
// the camera jumped back there.
TEST_F(CameraShakeTest, ADirectPlayCameraShakeStartsFromWhereTheCameraIsNow) {
  CameraShakeWidget* s = Make(Vector3(0, 0, 0));
  s->ShakeY(1.0f);
  StepFrames(10);
  ASSERT_FALSE(s->IsShaking());
  s->transform()->position(Vector3(5, 5, 5));
  s->PlayCameraShake(ShakeDir::e_shakedir_x, 0.01f, 1.0f, 0.2f);
  engine::ExpectNear(s->_shakePreCachePoint, Vector3(5, 5, 5));
  StepFrames(1);
  EXPECT_LT(Vector3::Distance(s->transform()->position(), Vector3(5, 5, 5)), 0.011f);
  // While one runs, a new request keeps the point of the running one.
  s->PlayCameraShake(ShakeDir::e_shakedir_z, 0.01f, 1.0f, 0.2f);
  engine::ExpectNear(s->_shakePreCachePoint, Vector3(5, 5, 5));
}

TEST_F(CameraShakeTest, OnThePlayerCameraTheShakeLandsOnTopOfTheFramesPlacement) {
  FixedTarget target;
  for (bool shakeFirst : {false, true}) {
    GameObject* go = GameObject::Create("cam");
    go->AddComponent<engine::Camera>();
    CameraShakeWidget* s = shakeFirst ? go->AddComponent<CameraShakeWidget>() : nullptr;
    auto* pcw = go->AddComponent<PlayerCameraWidget>();
    pcw->initilize();
    if (!shakeFirst) s = go->AddComponent<CameraShakeWidget>();
    pcw->LookAtTargetImm(&target);
    StepFrames(2);
    const Vector3 placed = go->transform()->position();
    s->ShakeY(0.5f);
    StepFrames(1);
    const Vector3 up = go->transform()->rotation() * Vector3::up();
    const float v = std::sin(0.1f * kFrame * 2.0f * engine::Mathf::PI) * 0.5f;
    SCOPED_TRACE(shakeFirst ? "shake added first" : "shake added last");
    engine::ExpectNear(go->transform()->position(), placed + up * v, 1e-5f);
    StepFrames(10);
    engine::ExpectNear(go->transform()->position(), placed, 1e-4f);  // placed by the player camera again
    PlayerCameraWidget::Release();
    StepFrames(1);
  }
}

TEST_F(CameraShakeTest, WhileTimeStandsStillTheCameraStaysOnTheCachedPoint) {
  CameraShakeWidget* s = Make();
  const Vector3 home = s->transform()->position();
  s->ShakeY(1.0f);
  StepFrames(2);
  engine::Time::timeScale(0.0f);
  StepFrames(5);
  engine::ExpectNear(s->transform()->position(), home);
  EXPECT_TRUE(s->IsShaking()) << "the shake's clock stands still too";
  engine::Time::timeScale(1.0f);
  StepFrames(10);
  EXPECT_FALSE(s->IsShaking());
}
