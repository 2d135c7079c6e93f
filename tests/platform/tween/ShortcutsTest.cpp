/*
 * Checks the ready-made tweens for transforms and materials against positions, rotations and
 * colours worked out by hand. Each test places the child or material in a known state, starts a
 * shortcut, advances time with Run and compares the result part-way and at the end. Linear easing
 * is set wherever a middle value matters, so half the time means half the distance. Later steps
 * within a test often start from where the previous tween ended, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TweenTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "support/MathExpect.h"

using namespace tween;
using engine::ExpectNear;
using engine::ExpectSameRotation;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

class ShortcutsTest : public TweenFixture {
 protected:
  // The parent stands at x = 10 and the child is attached without keeping its world position, so
  // it starts at local zero and world x = 10. World and local results therefore differ, and mixing
  // up the two spaces fails a test.
  void SetUp() override {
    TweenFixture::SetUp();
    Tweens::UseEngineDriver(false);
    parent = engine::GameObject::Create("parent")->transform();
    parent->position(Vector3(10, 0, 0));
    t = engine::GameObject::Create("child")->transform();
    t->SetParent(parent, false);
  }
  Transform* parent = nullptr;
  Transform* t = nullptr;
};

TEST_F(ShortcutsTest, WorldAndLocalMoves) {
  DOMove(t, Vector3(20, 2, 0), 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->position(), Vector3(15, 1, 0));
  Run(0.5f);
  ExpectNear(t->localPosition(), Vector3(10, 2, 0));
  // The flag at the end turns on snapping. After 0.3 s the raw position is (7, 1.4, 1.2), which
  // rounds to (7, 1, 1).
  DOLocalMove(t, Vector3(0, 0, 4), 1.0f, true)->SetEase(Ease::Linear);
  Run(0.3f);
  ExpectNear(t->localPosition(), Vector3(7, 1, 1));  // snapped to whole numbers
  Run(0.7f);
  // Moves one axis only. The y and z values left by the previous move, 0 and 4, must survive.
  DOLocalMoveX(t, 3.0f, 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->localPosition(), Vector3(1.5f, 0, 4));
}

TEST_F(ShortcutsTest, RotateModes) {
  struct Case {
    RotateMode mode;
    Vector3 end;
    Quaternion half;  // expected after half the time from the start rotation below
  };
  const Quaternion start = Quaternion::Euler(0, 90, 0);
  // Half-way results from a start of 90 degrees. Beyond 360 counts whole turns: (90 + 810) / 2 =
  // 450. The add modes turn by half of 90, with the 45 degree turn multiplied on the left for
  // world axes and on the right for local ones.
  const Case cases[] = {
      {RotateMode::Fast, Vector3(0, 270, 0), Quaternion::Euler(0, 180, 0) * Quaternion::Euler(0, 0, 0)},
      {RotateMode::FastBeyond360, Vector3(0, 810, 0), Quaternion::Euler(0, 450, 0)},
      {RotateMode::WorldAxisAdd, Vector3(90, 0, 0), Quaternion::Euler(45, 0, 0) * start},
      {RotateMode::LocalAxisAdd, Vector3(90, 0, 0), start * Quaternion::Euler(45, 0, 0)},
  };
  for (const Case& c : cases) {
    t->localRotation(start);
    DOLocalRotate(t, c.end, 1.0f, c.mode)->SetEase(Ease::Linear);
    Run(0.5f);
    SCOPED_TRACE(static_cast<int>(c.mode));
    ExpectSameRotation(t->localRotation(), c.half);
    // Finishes the tween so that it can't keep writing the rotation during the next case.
    Run(0.5f);
  }
  // Fast takes the short way: 90 to 270 passes 180; 0 to 270 passes 315.
  t->localRotation(Quaternion::identity());
  // From 0 to 270 the short way is -90, so the middle is -45, the same rotation as 315.
  DOLocalRotate(t, Vector3(0, 270, 0), 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  ExpectSameRotation(t->localRotation(), Quaternion::Euler(0, -45, 0));
  Run(0.5f);
  ExpectSameRotation(t->localRotation(), Quaternion::Euler(0, 270, 0));
  // A known number selects its mode and an unknown one falls back to Fast.
  EXPECT_EQ(RotateModeFromNumber(3), RotateMode::LocalAxisAdd);
  EXPECT_EQ(RotateModeFromNumber(9), RotateMode::Fast);
}

TEST_F(ShortcutsTest, WorldRotationUnderARotatedParent) {
  // With the parent turned by 90, a world rotation of 180 has to be stored as a local 90.
  parent->rotation(Quaternion::Euler(0, 90, 0));
  DORotate(t, Vector3(0, 180, 0), 1.0f);
  Run(1.0f);
  ExpectSameRotation(t->rotation(), Quaternion::Euler(0, 180, 0));
  ExpectSameRotation(t->localRotation(), Quaternion::Euler(0, 90, 0));
}

TEST_F(ShortcutsTest, ScaleAndIncrementalLoops) {
  // Each incremental loop adds the full change of 3 - 1 = 2 to the last one. After 1.5 loops the
  // scale is 1 + 2 + 1 = 4, and after two it is 5.
  DOScale(t, 3.0f, 1.0f)->SetEase(Ease::Linear).SetLoops(2, LoopType::Incremental);
  Run(1.5f);
  ExpectNear(t->localScale(), Vector3(4, 4, 4));
  Run(0.5f);
  ExpectNear(t->localScale(), Vector3(5, 5, 5));
}

TEST_F(ShortcutsTest, LinearPathRunsAtConstantSpeedThroughTheWaypoints) {
  t->localPosition(Vector3(0, 0, 0));
  // The current position is the first point, so the path is 3 + 1 = 4 units long. A quarter of the
  // time covers one unit, and 0.75 s reaches the corner, although the two stretches differ in
  // length.
  auto tw = DOLocalPath(t, {Vector3(3, 0, 0), Vector3(3, 1, 0)}, 1.0f, PathType::Linear, PathMode::TopDown2D, 10);
  tw->SetEase(Ease::Linear);
  Run(0.25f);
  ExpectNear(t->localPosition(), Vector3(1, 0, 0));
  Run(0.5f);
  ExpectNear(t->localPosition(), Vector3(3, 0, 0));
  Run(0.25f);
  ExpectNear(t->localPosition(), Vector3(3, 1, 0));
}

TEST_F(ShortcutsTest, CurvedPathPassesItsWaypointsAndEndsOnTheLast) {
  t->localPosition(Vector3(0, 0, 0));
  bool passedMiddle = false;
  auto tw = DOLocalPath(t, {Vector3(2, 2, 0), Vector3(4, 0, 0)}, 1.0f, PathType::CatmullRom);
  tw->SetEase(Ease::Linear).OnUpdate([&] {
    if ((t->localPosition() - Vector3(2, 2, 0)).magnitude() < 0.1f) passedMiddle = true;
  });
  // Steps of 1/128 s add up to exactly one second. They are also fine enough for some update to
  // fall within 0.1 of the middle waypoint.
  Run(1.0f, 0.0078125f);
  EXPECT_TRUE(passedMiddle);
  ExpectNear(t->localPosition(), Vector3(4, 0, 0));
  // Speed-based: the duration is the path length over the speed.
  t->localPosition(Vector3(0, 0, 0));
  // The third argument acts as a speed once SetSpeedBased is called: 4 units at 2 units per second
  // take 2 s.
  auto sp = DOLocalPath(t, {Vector3(4, 0, 0)}, 2.0f);
  sp->SetSpeedBased();
  Run(0.05f);
  EXPECT_FLOAT_EQ(sp->Duration(), 2.0f);
}

TEST_F(ShortcutsTest, ShakeStaysWithinItsStrengthAndReturnsToTheStart) {
  // A fixed seed makes the random shake the same on each run.
  SeedShakes(7);
  t->localPosition(Vector3(1, 1, 1));
  ShakeOptions o;
  o.vibrato = 20;
  o.randomness = 0.0f;
  auto tw = DOShakePosition(t, 1.0f, Vector3(0.5f, 0, 0), o);
  tw->SetEase(Ease::Linear);
  bool moved = false;
  // The limits are tested inside the callback, so they hold at each update and not just at the
  // end. The flag guards against a shake that passes by never moving.
  tw->OnUpdate([&] {
    Vector3 d = t->localPosition() - Vector3(1, 1, 1);
    EXPECT_LE(std::fabs(d.x), 0.5f + 1e-4f);
    EXPECT_FLOAT_EQ(d.y, 0.0f);  // randomness 0: only along the strength
    moved = moved || std::fabs(d.x) > 0.1f;
  });
  Run(1.0f, 0.0078125f);
  EXPECT_TRUE(moved);
  ExpectNear(t->localPosition(), Vector3(1, 1, 1));

  ShakeOptions wild;
  // A wide random spread must still bring the rotation back to where it began.
  wild.randomness = 180.0f;
  DOShakeRotation(t, 0.5f, Vector3(30, 30, 30), wild);
  Run(0.5f);
  ExpectSameRotation(t->localRotation(), Quaternion::identity());
}

TEST_F(ShortcutsTest, PunchSwingsOutAndBack) {
  t->localScale(Vector3(1, 1, 1));
  auto tw = DOPunchScale(t, Vector3(1, 1, 1), 1.0f, 4, 0.5f);
  tw->SetEase(Ease::Linear);
  // Both start outside the expected range, so the first update replaces them.
  float highest = 0.0f, lowest = 10.0f;
  tw->OnUpdate([&] {
    highest = std::max(highest, t->localScale().x);
    lowest = std::min(lowest, t->localScale().x);
  });
  Run(1.0f, 0.0078125f);
  EXPECT_NEAR(highest, 1.75f, 0.05f);  // first swing: the punch, 3/4 of it after one of four steps
  EXPECT_LT(lowest, 1.0f);             // swings back past the start
  EXPECT_GT(lowest, 0.7f);             // by half as much (elasticity)
  ExpectNear(t->localScale(), Vector3(1, 1, 1));
}

TEST_F(ShortcutsTest, MaterialColourFadeAndOffset) {
  engine::Material m("Standard", "m");
  m.SetColor("_Color", engine::Color(0, 0, 0, 1));
  m.SetColor("_Dyeing_R", engine::Color(0, 0, 0, 1));
  // Without a property name the tween writes _Color. The second tween names its own property, so
  // both can run on one material without disturbing each other.
  DOColor(&m, engine::Color(1, 1, 1, 1), 1.0f)->SetEase(Ease::Linear);
  DOColor(&m, engine::Color(1, 0, 0, 1), "_Dyeing_R", 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(m.GetColor("_Color").r, 0.5f, 1e-3f);
  EXPECT_NEAR(m.GetColor("_Dyeing_R").r, 0.5f, 1e-3f);
  Run(0.5f);
  DOFade(&m, 0.0f, 1.0f)->SetEase(Ease::Linear);
  DOOffset(&m, engine::Vector2(1, 2), 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(m.color().a, 0.5f, 1e-3f);
  // The fade changes alpha alone, so red keeps the 1 that the finished colour tween left.
  EXPECT_NEAR(m.color().r, 1.0f, 1e-3f);
  EXPECT_NEAR(m.mainTextureOffset().y, 1.0f, 1e-3f);
  // The two colour tweens have already ended, leaving just the fade and the offset to count.
  // Killing them here also means that no tween still points to the local material when it goes out
  // of scope.
  EXPECT_EQ(Tweens::Kill(&m), 2);
}

}  // namespace

namespace {

TEST_F(ShortcutsTest, JumpHopsAboveTheStraightLineAndLandsOnTheEnd) {
  t->localPosition(Vector3(0, 0, 0));
  auto tw = DOLocalJump(t, Vector3(4, 0, 0), 2.0f, 2, 1.0f);
  // Stops the test on an empty result, because the pointer is dereferenced next.
  ASSERT_TRUE(tw);
  tw->SetEase(Ease::Linear);
  // Two hops over one second: tops at 0.25 s and 0.75 s, touching the line at 0.5 s.
  Run(0.25f);
  ExpectNear(t->localPosition(), Vector3(1, 2, 0));
  Run(0.25f);
  ExpectNear(t->localPosition(), Vector3(2, 0, 0));
  // At 0.625 s the second hop is a quarter done, so its height is 4 * 2 * 0.25 * 0.75 = 1.5.
  Run(0.125f);
  ExpectNear(t->localPosition(), Vector3(2.5f, 1.5f, 0));
  Run(0.375f);
  ExpectNear(t->localPosition(), Vector3(4, 0, 0));
  EXPECT_FALSE(tw->IsActive());
  // World jumps rise on the world's y between different heights; a count below 1 hops once.
  t->position(Vector3(0, 0, 0));
  // The single hop adds its height to the straight line: half-way the line is at y = 2 and the top
  // adds 1, giving 3.
  DOJump(t, Vector3(0, 4, 0), 1.0f, 0, 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->position(), Vector3(0, 3, 0));
  Run(0.5f);
  ExpectNear(t->position(), Vector3(0, 4, 0));
  // A null transform starts nothing and gives an empty result.
  EXPECT_FALSE(DOJump(nullptr, Vector3(), 1.0f, 1, 1.0f));
}

TEST_F(ShortcutsTest, PathModeDecidesHowALookingPathTurnsItsObject) {
  struct Case {
    PathMode mode;
    Vector3 end;
    Quaternion expected;
  };
  // Full 3D turns the forward axis towards +x, a yaw of 90. Top-down turns about z by the heading,
  // here 90 for straight up. The side-scroller flips by 180 to face left and then tilts 45 for the
  // climb. Ignore leaves the rotation alone.
  const Case cases[] = {
      {PathMode::Full3D, Vector3(4, 0, 0), Quaternion::Euler(0, 90, 0)},
      {PathMode::TopDown2D, Vector3(0, 4, 0), Quaternion::Euler(0, 0, 90)},
      {PathMode::Sidescroller2D, Vector3(-4, 4, 0), Quaternion::Euler(0, 180, 45)},
      {PathMode::Ignore, Vector3(4, 0, 0), Quaternion::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Position and rotation are reset for each case, since the path begins at the current position
    // and the last case left the object turned.
    t->localPosition(Vector3(0, 0, 0));
    t->localRotation(Quaternion::identity());
    auto tw = DOLocalPath(t, {c.end}, 1.0f, PathType::Linear, c.mode);
    tw->SetEase(Ease::Linear);
    // Looking ahead is what makes the path steer the rotation. The mode only decides how.
    tw->SetLookAhead(0.1f);
    Run(0.5f);
    ExpectNear(t->localPosition(), c.end * 0.5f);
    ExpectSameRotation(t->localRotation(), c.expected);
    Run(0.5f);  // at the end it keeps the last stretch's direction
    ExpectSameRotation(t->localRotation(), c.expected);
  }
  // Without looking ahead no mode turns the object.
  t->localPosition(Vector3(0, 0, 0));
  t->localRotation(Quaternion::identity());
  auto still = DOLocalPath(t, {Vector3(0, 4, 0)}, 1.0f, PathType::Linear, PathMode::TopDown2D);
  Run(1.0f);
  ExpectSameRotation(t->localRotation(), Quaternion::identity());
  // The mode and the measured length can still be read after the tween has finished.
  EXPECT_EQ(still->pathMode(), PathMode::TopDown2D);
  EXPECT_NEAR(still->PathLength(), 4.0f, 1e-4f);
}

}  // namespace
