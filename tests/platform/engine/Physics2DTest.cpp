/*
 * Checks 2D overlap queries against boxes placed through their transforms. The Box helper puts
 * each collider on an object of its own, and a single test then changes scale, offset, enabled
 * state and activity in turn. Later queries depend on those earlier changes, so the order of the
 * steps matters.
 */
#include "platform/engine/Physics2D.h"

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class Physics2DTest : public PlayerFixture {
 protected:
  BoxCollider2D* Box(const char* name, Vector3 pos, Vector2 size, int layer = 0) {
    auto* go = GameObject::Create(name);
    go->layer(layer);
    go->transform()->position(pos);
    auto* b = go->AddComponent<BoxCollider2D>();
    b->size(size);
    return b;
  }
};

TEST_F(Physics2DTest, OverlapAreaFindsBoxesUnderTransformsAndMasks) {
  BoxCollider2D* a = Box("a", Vector3(0, 0, 0), Vector2(2, 2));
  BoxCollider2D* b = Box("b", Vector3(10, 0, 0), Vector2(2, 2), 5);
  BoxCollider2D* c = Box("c", Vector3(5, 5, 0), Vector2(1, 1));
  c->transform()->localScale(Vector3(4, 4, 1));  // now 4 x 4 around (5, 5)
  // The two corners are opposite ones in mixed order. They span x from -0.5 to 12 and y from -1 to
  // 0.5, so c, which starts at y = 3, stays out.
  auto hits = Physics2D::OverlapAreaAll(Vector2(12, -1), Vector2(-0.5f, 0.5f));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], a);
  EXPECT_EQ(hits[1], b);
  EXPECT_EQ(Physics2D::OverlapAreaAll(Vector2(-5, -5), Vector2(20, 20), ~(1 << 5)).size(), 2u);
  EXPECT_EQ(Physics2D::OverlapArea(Vector2(3.1f, 3.1f), Vector2(3.2f, 3.2f)), c);
  c->offset(Vector2(10, 0));  // local offset, scaled: centre at (45, 5)
  EXPECT_EQ(Physics2D::OverlapArea(Vector2(3.1f, 3.1f), Vector2(3.2f, 3.2f)), nullptr);
  EXPECT_TRUE(c->OverlapPoint(Vector2(45, 5)));
  a->enabled(false);
  b->gameObject()->SetActive(false);
  EXPECT_TRUE(Physics2D::OverlapAreaAll(Vector2(12, -1), Vector2(-0.5f, 0.5f)).empty());
  Object::DestroyImmediate(c->gameObject());
  EXPECT_TRUE(Physics2D::OverlapPointAll(Vector2(45, 5)).empty());
}

}  // namespace
