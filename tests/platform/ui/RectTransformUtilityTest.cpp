/*
 * Checks the mapping from screen points to a rectangle's local space, and the containment test for
 * the same points. Without a camera, screen pixels are taken as world coordinates; with one, the
 * point is followed from the camera to the rectangle's plane.
 */
#include "platform/ui/RectTransformUtility.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Quaternion.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class RectTransformUtilityTest : public PlayerFixture {};

TEST_F(RectTransformUtilityTest, OverlayPointsMapIntoTheRectanglesOwnSpace) {
  Canvas* canvas = uitest::MakeCanvas();
  RectTransform* rt = uitest::MakeRect(canvas->transform(), "r", 200, 100);
  rt->anchorMin(Vector2(0, 0));
  rt->anchorMax(Vector2(0, 0));
  rt->pivot(Vector2(0, 0));
  rt->anchoredPosition(Vector2(100, 100));
  Vector2 local;
  // Local coordinates count from the pivot at (100, 100), so (150, 120) becomes (50, 20).
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(150, 120), nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3);
  EXPECT_NEAR(local.y, 20, 1e-3);
  // The rectangle covers x 100 to 300 and y 100 to 200, so these two points lie one pixel inside
  // and one pixel outside its right edge.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(299, 199), nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(301, 150), nullptr));
  // Turned a quarter about z: the rectangle now stands upward from its pivot.
  rt->localRotation(Quaternion::Euler(0, 0, 90));
  // After the turn it covers x 0 to 100 and y 100 to 300. The point (50, 250) was outside before,
  // and (250, 150) was inside.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(50, 250), nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(250, 150), nullptr));
  // A null rectangle is answered with false.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, Vector2(0, 0), nullptr, local));
}

TEST_F(RectTransformUtilityTest, ThroughACameraPointsMapBackToWhereTheyWereSeen) {
  RectTransform* rt = GameObject::Create("r")->AddComponent<RectTransform>();
  rt->sizeDelta(Vector2(10, 10));
  rt->position(Vector3(1, -2, 50));
  // Tilted so that depth differs across the rectangle: a mapping that assumed one depth for all
  // points would miss the two off-centre ones.
  rt->localRotation(Quaternion::Euler(0, 30, 0));
  Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->fieldOfView(60);
  // Where the camera shows a point of the rectangle, the rectangle's local space finds it again.
  for (Vector3 local : {Vector3(0, 0, 0), Vector3(4, 2, 0), Vector3(-3, 4.5f, 0)}) {
    Vector3 screen = cam->WorldToScreenPoint(rt->TransformPoint(local));
    Vector2 got;
    // Only x and y are passed on; the depth has to be found again from the rectangle's plane.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(screen.x, screen.y), cam, got));
    EXPECT_NEAR(got.x, local.x, 1e-2);
    EXPECT_NEAR(got.y, local.y, 1e-2);
  }
  // Local x = 6 lies on the same plane but past the half width of 5.
  Vector3 outside = cam->WorldToScreenPoint(rt->TransformPoint(Vector3(6, 0, 0)));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(outside.x, outside.y), cam));
}

}  // namespace
