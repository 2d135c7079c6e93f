/*
 * Checks a rectangle stored as a corner plus a size: its edge setters, hit test, overlap test and
 * conversion to and from 0..1 coordinates. In the first test each setter works on the rectangle
 * the previous one left, so those lines depend on their order.
 */
#include "platform/engine/Rect.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RectTest, EdgesAndCentre) {
  Rect r(10, 20, 30, 40);
  EXPECT_EQ(r.xMax(), 40.0f);
  EXPECT_EQ(r.yMax(), 60.0f);
  EXPECT_EQ(r.center(), Vector2(25, 40));
  EXPECT_EQ(r.size(), Vector2(30, 40));
  // Moving a min edge keeps the max edge.
  r.xMin(0);
  EXPECT_EQ(r, Rect(0, 20, 40, 40));
  // Setting the max edge keeps the min edge: the height becomes 30 - 20 = 10.
  r.yMax(30);
  EXPECT_EQ(r, Rect(0, 20, 40, 10));
  r.center({0, 0});
  EXPECT_EQ(r, Rect(-20, -5, 40, 10));
  r.position({1, 1});
  EXPECT_EQ(r, Rect(1, 1, 40, 10));
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
  EXPECT_EQ(Rect(1, 2, 3, 4).ToString(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}

TEST(RectTest, ContainsIncludesMinExcludesMax) {
  Rect r(0, 0, 10, 5);
  const std::pair<Vector2, bool> cases[] = {
      {{0, 0}, true}, {{5, 2}, true}, {{10, 2}, false}, {{9.99f, 4.99f}, true}, {{-0.01f, 2}, false}, {{5, 5}, false},
  };
  for (auto [p, in] : cases) EXPECT_EQ(r.Contains(p), in) << p;
  EXPECT_TRUE(r.Contains(Vector3(5, 2, 100)));
  Rect inverted(10, 5, -10, -5);
  // With a negative width, x would have to be at least 10 and below 0, so nothing fits unless
  // inverse sizes are allowed.
  EXPECT_FALSE(inverted.Contains(Vector3(5, 2, 0)));
  EXPECT_TRUE(inverted.Contains(Vector3(5, 2, 0), true));
}

TEST(RectTest, Overlaps) {
  Rect r(0, 0, 10, 10);
  EXPECT_TRUE(r.Overlaps({5, 5, 10, 10}));
  EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));  // touching edges do not overlap
  EXPECT_FALSE(r.Overlaps({20, 20, 1, 1}));
  EXPECT_TRUE(r.Overlaps({2, 2, 1, 1}));
  EXPECT_FALSE(r.Overlaps({15, 15, -10, -10}));
  EXPECT_TRUE(r.Overlaps({15, 15, -10, -10}, true));
}

TEST(RectTest, NormalizedCoordinates) {
  Rect r(10, 20, 100, 50);
  EXPECT_EQ(Rect::NormalizedToPoint(r, {0.5f, 0.5f}), Vector2(60, 45));
  // Input is clamped to 0..1 first: {2, -1} becomes {1, 0}, giving 10 + 100 and 20.
  EXPECT_EQ(Rect::NormalizedToPoint(r, {2, -1}), Vector2(110, 20));
  EXPECT_EQ(Rect::PointToNormalized(r, {60, 45}), Vector2(0.5f, 0.5f));
  EXPECT_EQ(Rect::PointToNormalized(r, {0, 1000}), Vector2(0, 1));
  // A zero size answers 0 instead of dividing by it.
  EXPECT_EQ(Rect::PointToNormalized(Rect(1, 1, 0, 0), {5, 5}), Vector2(0, 0));
}

}  // namespace
}  // namespace engine
