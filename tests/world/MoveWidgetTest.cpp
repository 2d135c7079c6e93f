// The character-controller mover on the virtual clock: routes, stops, speed changes, timed and
// untimed jumps with the ground snap, freezing, turning, and the angle helper.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/LayerHelper.h"
#include "core/MathHelper.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "world/MoveWidget.h"
#include "world/MoverTestAgent.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// Gives each test two coincident ground slabs, walkers built on demand, and frames stepped by
// hand, so elapsed game time is the frame count times 0.02 s.
class Mover : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    LayerHelper::InitPhysicsManager();
    // The ground probe needs the ground mask above the ground itself; walkers pass the mask.
    for (int32_t layer : {LayerHelper::GroundMask, LayerHelper::Ground}) {
      GameObject* g = GameObject::Create("ground");
      g->layer(layer);
      // A centre at -0.5 with a height of 1 puts the top face at y = 0, and the width of 100 ends
      // the ground 50 units from the origin.
      g->transform()->position({0, -0.5f, 0});
      g->AddComponent<engine::BoxCollider>()->size({100, 1, 100});
    }
  }
  // One frame of 1/50 s.
  static void Frame() { engine::Player::Step(0.02); }

  // The fixture keeps only the newest agent, while the widget is given a raw pointer. Creating a
  // second walker with an agent frees the first agent, so the earlier mover must be destroyed
  // before that.
  MoveWidget* Walker(const Vector3& feet, bool withAgent = true) {
    GameObject* go = GameObject::Create("walker");
    go->layer(LayerHelper::MainRole);
    go->transform()->position(feet);
    auto* cc = go->AddComponent<engine::CharacterController>();
    cc->center({0, 1, 0});
    cc->skinWidth(0.01f);
    auto* w = go->AddComponent<MoveWidget>();
    if (withAgent) {
      agent = std::make_unique<movertest::Agent>(go);
      w->SetAgent(agent.get());
    }
    return w;
  }
  std::unique_ptr<movertest::Agent> agent;
};

TEST_F(Mover, FirstFrameReportsAnUnfinishedMoveOnceAndWorksWithoutAnAgent) {
  MoveWidget* w = Walker({0, 0.01f, 0});
  // The unfinished move is reported on the first frame and not again on the second. Later tests
  // that compare the whole log step one frame and clear it first to drop this entry.
  Frame();
  Frame();
  EXPECT_EQ(agent->log, std::vector<std::string>{"reached(false)"});
  MoveWidget* lone = Walker({5, 0.01f, 0}, /*withAgent=*/false);
  lone->MoveTo(Vector3(6, 0, 0), 10, true, false);
  // Speed 10 covers 0.2 units a frame, so the one-unit walk needs about 5 frames and ten leave
  // slack.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NEAR(lone->transform()->position().x, 6.0f, 1e-4f);
  (void)w;
}

TEST_F(Mover, ThreeWaypointsReachOnceAndLandExactlyOnTheLast) {
  MoveWidget* w = Walker({0, 0.01f, 0});
  Frame();
  agent->log.clear();
  w->MoveTo(std::vector<Vector3>{{1, 0, 0}, {1, 0, 1.5f}, {-0.3f, 0, 1.5f}}, 5, true, false);
  // The start is reported inside MoveTo, before any frame runs.
  EXPECT_EQ(agent->log, std::vector<std::string>{"init"});
  int frames = 0;
  // The cap of 200 frames turns a mover that never arrives into a failed check instead of an
  // endless loop.
  while (agent->Count("reached") == 0 && frames < 200) {
    Frame();
    ++frames;
  }
  // 1 + 1.5 + 1.3 units at 0.1 a frame, one frame per waypoint landing short of a full step.
  EXPECT_GE(frames, 38);
  EXPECT_LE(frames, 42);
  // Extra frames after arrival would expose a second report or a drift past the last waypoint.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(agent->log, (std::vector<std::string>{"init", "reached"}));
  const Vector3 p = w->transform()->position();
  EXPECT_FLOAT_EQ(p.x, -0.3f);
  EXPECT_FLOAT_EQ(p.z, 1.5f);
  EXPECT_TRUE(MathHelper::IsInvalid(w->Goal()));
  // Facing the last leg (toward -x).
  engine::ExpectNear(w->transform()->forward(), {-1, 0, 0}, 1e-3f);
}

TEST_F(Mover, StopBreaksWithoutReachingAndSpeedZeroEndsUnsuccessfully) {
  MoveWidget* w = Walker({0, 0.01f, 0});
  Frame();
  agent->log.clear();
  w->MoveTo(Vector3(10, 0, 0), 5, false, false);
  Frame();
  w->StopMove();
  // The log must end at the break: these frames would show a late "reached" if the stopped move
  // were still alive.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(agent->log, (std::vector<std::string>{"init", "break"}));

  agent->log.clear();
  w->MoveTo(Vector3(10, 0, 0), 5, false, false);
  Frame();
  w->SetSpeed(0);
  // The zero speed is noticed while stepping, and the second frame shows that the failure is
  // reported only once.
  Frame();
  Frame();
  EXPECT_EQ(agent->log, (std::vector<std::string>{"init", "reached(false)"}));
  // The cast selects the tracker overload, which rejects null by throwing instead of starting a
  // move.
  EXPECT_THROW(w->MoveTo(static_cast<ITracker*>(nullptr), 1, false), std::logic_error);
}

TEST_F(Mover, JumpInPlaceOnTheGroundEndsNextFrameWithTheSnap) {
  MoveWidget* w = Walker({0, 0, 0});
  Frame();
  // Puts the feet back at ground level, whatever the first frame did to the height, so that the
  // snap is measured from y = 0.
  w->transform()->position({0, 0, 0});
  agent->log.clear();
  w->Jump(0, 0);
  EXPECT_EQ(agent->log, std::vector<std::string>{"jumpInit"});
  Frame();
  EXPECT_EQ(agent->Count("jumpReached"), 1);
  EXPECT_NEAR(w->transform()->position().y, 0.1f, 1e-4f);
}

TEST_F(Mover, TimedJumpTakesExactlyItsTime) {
  // At 0.02 s a frame these are 25, 50 and 65 whole frames, so the landing time can match within a
  // millisecond.
  for (float t : {0.5f, 1.0f, 1.3f}) {
    SCOPED_TRACE(t);
    MoveWidget* w = Walker({0, 0.1f, 0});
    Frame();
    const float start = engine::Time::time();
    w->Jump(2.0f, t);
    int frames = 0;
    while (agent->jumpReachedAt < 0 && frames < 500) {
      Frame();
      ++frames;
    }
    EXPECT_NEAR(agent->jumpReachedAt - start, t, 1e-3f);
    // Snapped 0.1 above the ground, then that frame's fall lands the capsule on it.
    EXPECT_GE(w->transform()->position().y, 0.0f);
    EXPECT_LE(w->transform()->position().y, 0.1f + 1e-4f);
    // Must come before the next pass, where Walker replaces the agent this mover still points to.
    engine::Object::DestroyImmediate(w->gameObject());
  }
}

TEST_F(Mover, UntimedJumpRisesToItsHeightAndComesDown) {
  MoveWidget* w = Walker({0, 0, 0});
  Frame();
  w->Jump(1.5f, 0);
  float top = 0;
  for (int i = 0; i < 100 && agent->jumpReachedAt < 0; ++i) {
    Frame();
    // The height is sampled once a frame, so the true peak can fall between samples; the check
    // below allows 0.2 for it.
    top = std::max(top, w->transform()->position().y);
  }
  EXPECT_NEAR(top, 1.5f, 0.2f);
  // The time is still -1 if the loop ran out of its 100 frames (2 s) without a landing.
  EXPECT_GT(agent->jumpReachedAt, 0);
}

TEST_F(Mover, NoGroundNoJumpAndFreezeStopsEverything) {
  MoveWidget* w = Walker({200, 0, 0});  // off the ground's edge
  Frame();
  agent->log.clear();
  // With no ground below, the jump is refused outright: not even "jumpInit" is logged.
  w->Jump(1, 1);
  EXPECT_TRUE(agent->log.empty());

  w->transform()->position({0, 0, 0});
  w->Jump(1, 0.2f);
  w->MoveTo(Vector3(5, 0, 0), 5, false, false);
  w->Freeze(true);
  const Vector3 at = w->transform()->position();
  // Thirty frames are 0.6 s, well past the 0.2 s jump, yet neither the jump nor the walk may
  // advance.
  for (int i = 0; i < 30; ++i) Frame();
  engine::ExpectNear(w->transform()->position(), at);
  EXPECT_EQ(agent->Count("jumpReached"), 0);
  w->Freeze(false);
  Frame();
  EXPECT_EQ(agent->Count("jumpReached"), 1) << "the overdue jump ends on the first free frame";
}

TEST_F(Mover, TurnsToAYawAtOnceOrSmoothly) {
  MoveWidget* w = Walker({0, 0.01f, 0});
  w->RotateToImme(90.0f);
  EXPECT_NEAR(w->transform()->eulerAngles().y, 90.0f, 1e-3f);
  // Only the horizontal part of a direction counts: the height of 5 is dropped and -z gives yaw
  // 180 with no pitch.
  w->RotateToImme(Vector3(0, 5, -1));
  EXPECT_NEAR(w->transform()->eulerAngles().y, 180.0f, 1e-3f);
  EXPECT_NEAR(w->transform()->eulerAngles().x, 0.0f, 1e-3f);

  w->RotateTo(270.0f, 100);
  Frame();
  const float first = w->transform()->eulerAngles().y;
  EXPECT_GT(first, 180.0f);
  EXPECT_LT(first, 270.0f);
  // m_changeYaw stays set while the turn is running, and the loop gives it at most 60 frames (1.2
  // s).
  for (int i = 0; i < 60 && w->m_changeYaw; ++i) Frame();
  EXPECT_FALSE(w->m_changeYaw);
  EXPECT_NEAR(w->transform()->eulerAngles().y, 270.0f, 0.1f);
}

TEST_F(Mover, AngleAroundAxisIsSignedByTheAxis) {
  // The part along the axis is ignored, so (0, 3, 1) counts as +z. Yaw 90 faces +x and yaw 0 faces
  // +z, hence -90 from one to the other.
  EXPECT_NEAR(MoveWidget::AngleAroundAxis({1, 0, 0}, {0, 3, 1}, {0, 1, 0}), -90.0f, 1e-3f);
  EXPECT_NEAR(MoveWidget::AngleAroundAxis({1, 0, 0}, {0, 3, -1}, {0, 1, 0}), 90.0f, 1e-3f);
  EXPECT_NEAR(MoveWidget::AngleAroundAxis({1, 0, 0}, {2, 0, 0}, {0, 1, 0}), 0.0f, 1e-3f);
}

}  // namespace
