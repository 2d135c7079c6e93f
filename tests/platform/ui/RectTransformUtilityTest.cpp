#include "platform/ui/RectTransformUtility.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/engine/Quaternion.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class RectTransformUtilityTest : public PlayerFixture {
 protected:
  void TearDown() override {
    RectTransformUtility::SetScreenPointToRay(nullptr);
    PlayerFixture::TearDown();
  }
};

TEST_F(RectTransformUtilityTest, OverlayPointsMapIntoTheRectanglesOwnSpace) {
  Canvas* canvas = uitest::MakeCanvas();
  RectTransform* rt = uitest::MakeRect(canvas->transform(), "r", 200, 100);
  rt->anchorMin(Vector2(0, 0));
  rt->anchorMax(Vector2(0, 0));
  rt->pivot(Vector2(0, 0));
  rt->anchoredPosition(Vector2(100, 100));
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(150, 120), nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3);
  EXPECT_NEAR(local.y, 20, 1e-3);
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(299, 199), nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(301, 150), nullptr));
  // Turned a quarter about z: the rectangle now stands upward from its pivot.
  rt->localRotation(Quaternion::Euler(0, 0, 90));
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(50, 250), nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(250, 150), nullptr));
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, Vector2(0, 0), nullptr, local));
}

TEST_F(RectTransformUtilityTest, ACamerasRayComesFromTheInstalledFunction) {
  RectTransform* rt = GameObject::Create("r")->AddComponent<RectTransform>();
  rt->sizeDelta(Vector2(10, 10));
  rt->position(Vector3(0, 0, 50));
  auto* cam = reinterpret_cast<const Camera*>(rt);  // any non-null camera; only the function reads it
  // A camera at the origin looking along +z with rays through (x/100, y/100, 1).
  RectTransformUtility::SetScreenPointToRay([](const Camera*, const Vector2& p, Ray& ray) {
    ray = Ray(Vector3(0, 0, 0), Vector3(p.x / 100.0f, p.y / 100.0f, 1));
    return true;
  });
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(8, 4), cam, local));
  EXPECT_NEAR(local.x, 4, 1e-3);
  EXPECT_NEAR(local.y, 2, 1e-3);
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(20, 0), cam));
  // Without a camera the overlay path is taken.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(3, 4), nullptr, local));
  EXPECT_NEAR(local.x, 3, 1e-3);
}

}  // namespace
