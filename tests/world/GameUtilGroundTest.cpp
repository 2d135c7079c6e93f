// GameUtil's ground probes over box colliders on the "GroundMask" and "Ground" layers: hits,
// misses, the mask that gates the ground ray, and the halving search for a sample point.
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "support/PlayerFixture.h"
#include "world/GameUtil.h"

using engine::Vector3;

namespace {
const Vector3 kNone(-10000, -10000, -10000);

engine::GameObject* Slab(const char* layer, const Vector3& centre, const Vector3& size) {
  auto* go = engine::GameObject::Create(layer);
  go->layer(engine::LayerMask::NameToLayer(layer));
  go->transform()->position(centre);
  go->AddComponent<engine::BoxCollider>()->size(size);
  return go;
}
}  // namespace

class GameUtilGroundTest : public PlayerFixture {};

TEST_F(GameUtilGroundTest, TheGroundIsSampledOnlyWhereTheMaskLies) {
  Slab("GroundMask", Vector3(0, -1, 0), Vector3(10, 0.2f, 10));  // top at y = -0.9
  Slab("Ground", Vector3(0, 0, 0), Vector3(20, 1, 20));          // top at y = 0.5
  Slab("Default", Vector3(30, 0, 0), Vector3(4, 4, 4));

  const Vector3 mask = GameUtil::GetGroundMask(Vector3(1, 55, 2));
  EXPECT_NEAR(mask.y, -0.9f, 1e-4f) << "only the mask layer counts";
  EXPECT_NEAR(mask.x, 1.0f, 1e-4f);
  EXPECT_NEAR(mask.z, 2.0f, 1e-4f);
  EXPECT_NEAR(GameUtil::GetGround(Vector3(1, 0, 2)).y, 0.5f, 1e-4f);

  // Ground without mask under it: the sentinel, whatever the ground ray would find.
  EXPECT_EQ(GameUtil::GetGround(Vector3(8, 0, 8)), kNone);
  EXPECT_EQ(GameUtil::GetGroundMask(Vector3(30, 0, 0)), kNone);
  // Beyond the ray's reach (300 down to -100).
  Slab("GroundMask", Vector3(100, -150, 0), Vector3(10, 1, 10));
  EXPECT_EQ(GameUtil::GetGroundMask(Vector3(100, 0, 0)), kNone);
}

TEST_F(GameUtilGroundTest, TheSamplePointHalvesItsDistanceUntilTheMaskIsHit) {
  Slab("GroundMask", Vector3(0, 0, 0), Vector3(2.2f, 1, 2.2f));  // x from -1.1 to 1.1
  const Vector3 origin(0, 0, 0);
  // 8, 4, 2 miss; 1 hits.
  const Vector3 p = GameUtil::GetSamplePoint2(origin, Vector3(1, 0, 0), 8.0f);
  EXPECT_NEAR(p.x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  EXPECT_EQ(GameUtil::GetSamplePoint2(origin, Vector3(1, 0, 0), 0.005f), origin) << "no ray below 0.01";
  // Nowhere along the direction: the origin after the search runs out.
  const Vector3 far(50, 0, 0);
  EXPECT_EQ(GameUtil::GetSamplePoint2(far, Vector3(0, 0, 1), 8.0f), far);
  EXPECT_EQ(GameUtil::GetSamplePoint2(far, Vector3(0, 0, 1), std::numeric_limits<float>::infinity()), far);
}
