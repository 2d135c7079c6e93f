// The one "is the owner gone" token: engine objects' tokens go with the object, exactly when
// its handles read null; a C++ owner's tokens go when its Lifetime ends.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"
#include "support/PlayerFixture.h"

using namespace engine;

class LifetimeTest : public PlayerFixture {};

TEST_F(LifetimeTest, AnObjectsTokenGoesWhenItsHandlesReadNull) {
  GameObject* go = GameObject::Create("owner");
  Handle<GameObject> h(go);
  LifeToken token = go->lifeToken();
  EXPECT_TRUE(token.alive());
  Object::Destroy(go);
  // Destroy takes effect at the end of the frame: until then both still see the object.
  EXPECT_TRUE(token.alive());
  EXPECT_TRUE(h);
  StepFrames(1);
  EXPECT_TRUE(token.gone());
  EXPECT_FALSE(h);

  GameObject* other = GameObject::Create("other");
  LifeToken now = other->lifeToken();
  Object::DestroyImmediate(other);
  EXPECT_TRUE(now.gone());
  // A token taken from a destroyed object is gone from the start.
  EXPECT_TRUE(other->lifeToken().gone());
}

TEST_F(LifetimeTest, AnOwnersTokensGoWhenItsLifetimeEnds) {
  LifeToken fromDestroyed;
  {
    Lifetime owner;
    fromDestroyed = owner.token();
    EXPECT_TRUE(fromDestroyed.alive());
  }
  EXPECT_TRUE(fromDestroyed.gone());

  Lifetime owner;
  LifeToken before = owner.token();
  owner.End();
  EXPECT_TRUE(before.gone());
  EXPECT_FALSE(owner.alive());
  EXPECT_TRUE(owner.token().gone());  // handed out after the end: gone too
  EXPECT_TRUE(LifeToken().gone());    // no owner at all
}

TEST_F(LifetimeTest, TokensOfOneOwnerShareItsIdentity) {
  Lifetime a, b;
  EXPECT_EQ(a.token(), a.token());
  EXPECT_EQ(a.token().owner(), a.token().owner());
  EXPECT_NE(a.token().owner(), b.token().owner());
  GameObject* go = GameObject::Create("x");
  EXPECT_EQ(go->lifeToken(), go->lifeToken());
  EXPECT_FALSE(go->lifeToken() == a.token());
  EXPECT_EQ(LifeToken().owner(), nullptr);
}
