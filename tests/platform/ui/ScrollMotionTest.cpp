#include "platform/ui/ScrollMotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Mathf.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A view of 400 x 500 centred on the origin.
const Bounds kView(Vector3(0, 0, 0), Vector3(400, 500, 0));

// A content box of 400 x 2000 whose top edge is `top` (250 is flush with the view's top).
Bounds ContentWithTop(float top) { return Bounds(Vector3(0, top - 1000, 0), Vector3(400, 2000, 0)); }

ScrollMotion Motion(ScrollMovementType type) {
  ScrollMotion m;
  m.horizontal = false;
  m.movementType = type;
  return m;
}

TEST(ScrollMotionTest, GapsOfAThousandthOrLessAreNoEnd) {
  struct Case {
    float top;        // the content's top edge; the view's top is 250
    float expectedY;  // the offset that brings it back
  };
  for (const Case& c :
       {Case{250.0f, 0.0f}, Case{249.9995f, 0.0f}, Case{250.0005f, 0.0f}, Case{249.99f, 0.01f}, Case{230.0f, 20.0f}}) {
    Vector2 offset = Motion(ScrollMovementType::Elastic).CalculateOffset(ContentWithTop(c.top), kView, Vector2(0, 0));
    EXPECT_NEAR(offset.y, c.expectedY, 1e-4) << "top " << c.top;
    EXPECT_EQ(offset.x, 0);
  }
  // The bottom end: the content's bottom 0.0005 above the view's is no end either.
  Bounds lifted = ContentWithTop(1750.0005f);
  EXPECT_EQ(Motion(ScrollMovementType::Clamped).CalculateOffset(lifted, kView, Vector2(0, 0)).y, 0);
  EXPECT_NEAR(Motion(ScrollMovementType::Clamped).CalculateOffset(ContentWithTop(1760), kView, Vector2(0, 0)).y, -10,
              1e-3);
  EXPECT_EQ(Motion(ScrollMovementType::Unrestricted).CalculateOffset(ContentWithTop(100), kView, Vector2(0, 0)).y, 0);
}

TEST(ScrollMotionTest, ClampedContentAtRestBeyondAnEndComesBack) {
  // No velocity and no inertia: the frame still takes the content back within the view.
  ScrollMotion m = Motion(ScrollMovementType::Clamped);
  m.inertia = false;
  Vector2 velocity(0, 0);
  bool elasticLast[2] = {false, false};
  Bounds content = ContentWithTop(200);  // 50 below the view's top
  Vector2 offset = m.CalculateOffset(content, kView, Vector2(0, 0));
  Vector2 position;
  ASSERT_TRUE(
      m.Coast(Vector2(0, -50), offset, {velocity, elasticLast}, m.elasticity, 1.0f / 60, content, kView, position));
  EXPECT_NEAR(position.y, 0, 1e-4);
  EXPECT_NEAR(offset.y, 50, 1e-4);
  // Nothing to do: no move.
  offset = m.CalculateOffset(ContentWithTop(250), kView, Vector2(0, 0));
  EXPECT_FALSE(m.Coast(Vector2(0, 0), offset, {velocity, elasticLast}, m.elasticity, 1.0f / 60, ContentWithTop(250),
                       kView, position));
}

TEST(ScrollMotionTest, ElasticSpringUsesTheGivenSmoothingTimeAndLeavesNoInertia) {
  ScrollMotion m = Motion(ScrollMovementType::Elastic);
  const float dt = 1.0f / 60;
  for (float smoothTime : {0.1f, 0.3f}) {
    Vector2 velocity(0, 0);
    bool elasticLast[2] = {false, false};
    Bounds content = ContentWithTop(220);
    Vector2 offset = m.CalculateOffset(content, kView, Vector2(0, 0));
    Vector2 position;
    ASSERT_TRUE(m.Coast(Vector2(0, -30), offset, {velocity, elasticLast}, smoothTime, dt, content, kView, position));
    float speed = 0;
    float expected = Mathf::SmoothDamp(-30.0f, 0.0f, speed, smoothTime, Mathf::Infinity, dt);
    EXPECT_FLOAT_EQ(position.y, expected) << smoothTime;
    EXPECT_FLOAT_EQ(velocity.y, speed) << smoothTime;
    EXPECT_TRUE(elasticLast[1]);
    // The gap closes (the content grew into it): the spring's speed does not fling the content.
    content = ContentWithTop(250);
    offset = m.CalculateOffset(content, kView, Vector2(0, 0));
    ASSERT_TRUE(m.Coast(position, offset, {velocity, elasticLast}, smoothTime, dt, content, kView, position));
    EXPECT_EQ(velocity.y, 0);
    EXPECT_FLOAT_EQ(position.y, expected);
  }
}

TEST(ScrollMotionTest, InertiaDeceleratesAndStopsBelowOneUnitPerSecond) {
  ScrollMotion m = Motion(ScrollMovementType::Elastic);
  Vector2 velocity(0, 600);
  bool elasticLast[2] = {false, false};
  Bounds content = ContentWithTop(600);  // well inside
  Vector2 offset(0, 0);
  Vector2 position;
  ASSERT_TRUE(m.Coast(Vector2(0, 350), offset, {velocity, elasticLast}, m.elasticity, 0.5f, content, kView, position));
  EXPECT_NEAR(velocity.y, 600 * std::pow(0.135f, 0.5f), 1e-3);
  EXPECT_NEAR(position.y, 350 + velocity.y * 0.5f, 1e-3);
  velocity = Vector2(0, 1.05f);
  ASSERT_TRUE(m.Coast(Vector2(0, 350), offset, {velocity, elasticLast}, m.elasticity, 0.5f, content, kView, position));
  EXPECT_EQ(velocity.y, 0);
  EXPECT_EQ(position.y, 350);
}

}  // namespace
