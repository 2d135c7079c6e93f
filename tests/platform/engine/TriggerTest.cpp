/*
 * Drives the trigger messages of the physics scene one fixed step at a time and compares the full,
 * ordered log of what was heard. Area builds a box trigger and Body a sphere, both with an Ear
 * that appends to g_log; a test places them, runs Step and checks the strings. Overlaps are judged
 * during a step, so a move, an added rigidbody or a destroyed object shows in the log after the
 * next Step. Tests with several phases clear g_log between them, because each comparison takes in
 * everything logged so far.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Player.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// One log for all Ears, so a test can check the order of messages across objects. Being global it
// outlives a test, hence the clear in SetUp.
std::vector<std::string> g_log;

// Writes "<own object> enter|exit <other object>" for every trigger message it hears.
class Ear : public Behaviour {
 public:
  void OnTriggerEnter(Collider* other) override {
    g_log.push_back(gameObject()->name() + " enter " + other->gameObject()->name());
  }
  void OnTriggerExit(Collider* other) override {
    g_log.push_back(gameObject()->name() + " exit " + other->gameObject()->name());
  }
};

class Triggers : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    g_log.clear();
  }
  // One frame holding exactly one fixed step.
  static void Step() { Player::Step(Time::fixedDeltaTime()); }

  // The Ear sits on the trigger's own object, so the area logs its side of each meeting as well as
  // the body logging its own.
  static BoxCollider* Area(const char* name, const Vector3& pos, const Vector3& size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->position(pos);
    auto* box = go->AddComponent<BoxCollider>();
    box->size(size);
    box->isTrigger(true);
    go->AddComponent<Ear>();
    return box;
  }
  // The sphere is not a trigger itself. Gravity is off so that a body stays where the test put it
  // over several steps; pass rigidbody as false for a bare collider.
  static GameObject* Body(const char* name, const Vector3& pos, bool rigidbody = true) {
    GameObject* go = GameObject::Create(name);
    go->transform()->position(pos);
    go->AddComponent<SphereCollider>()->radius(0.5f);
    if (rigidbody) go->AddComponent<Rigidbody>()->useGravity(false);
    go->AddComponent<Ear>();
    return go;
  }
};

TEST_F(Triggers, EnterOnceWhileInsideExitOnLeavingAndEnterAgain) {
  Area("area", {0, 0, 0}, {4, 3, 2});
  GameObject* ball = Body("ball", {10, 0, 0});
  Step();
  EXPECT_TRUE(g_log.empty());

  // The box is 4 wide, so its face lies at x = 2; the sphere of radius 0.5 starts at 1.9 - 0.5 =
  // 1.4 and overlaps. At x = 3 it starts at 2.5, which is clear.
  ball->transform()->position({1.9f, 0, 0});  // the sphere reaches into the box's x face
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter ball", "ball enter area"}));
  g_log.clear();
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(g_log.empty()) << "staying inside sends nothing more";

  ball->transform()->position({3, 0, 0});
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area exit ball", "ball exit area"}));
  g_log.clear();
  ball->transform()->position({0, 0, 0});
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter ball", "ball enter area"}));
}

TEST_F(Triggers, RunsOnlyInFramesWithAFixedStep) {
  Area("area", {0, 0, 0}, {2, 2, 2});
  Body("ball", {0, 0, 0});
  Player::Step(0.005);  // too short for a fixed step of 0.02
  EXPECT_TRUE(g_log.empty());
  // The short frames add up: 0.005 + 0.016 = 0.021 passes 0.02, so exactly one fixed step runs and
  // both sides log one enter.
  Player::Step(0.016);
  EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(Triggers, NeedABodyOnOneSideAndCollidingLayers) {
  Area("area", {0, 0, 0}, {2, 2, 2});
  // This collider stays in the area for the whole test and, having no rigidbody, must not appear
  // in any of the logs below.
  GameObject* plain = Body("plain", {0, 0, 0}, /*rigidbody=*/false);
  Step();
  EXPECT_TRUE(g_log.empty()) << "neither side has a rigidbody";

  GameObject* ball = Body("ball", {0, 0, 0});
  ball->layer(9);
  Physics::IgnoreLayerCollision(0, 9);
  Step();
  EXPECT_TRUE(g_log.empty()) << "layers 0 and 9 do not collide";
  Physics::IgnoreLayerCollision(0, 9, false);
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter ball", "ball enter area"}));
  (void)plain;
}

TEST_F(Triggers, ABodyAddedOrReachedByReparentingCountsFromTheNextStep) {
  Area("area", {0, 0, 0}, {2, 2, 2});
  GameObject* plain = Body("plain", {0, 0, 0}, /*rigidbody=*/false);
  Step();
  EXPECT_TRUE(g_log.empty());
  plain->AddComponent<Rigidbody>();
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter plain", "plain enter area"}));

  g_log.clear();
  // Nothing moves here: taking the rigidbody away is enough to end the pair, and both sides still
  // hear the exit because both objects live on.
  Object::DestroyImmediate(plain->GetComponent<Rigidbody>());
  GameObject* child = Body("child", {0, 0, 0}, /*rigidbody=*/false);
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area exit plain", "plain exit area"}));
  g_log.clear();
  GameObject* holder = GameObject::Create("holder");
  holder->AddComponent<Rigidbody>();
  holder->AddComponent<Ear>();
  child->transform()->SetParent(holder->transform(), true);
  Step();
  // The child's own object hears it, and so does the object of its rigidbody.
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter child", "child enter area", "holder enter area"}));
}

// Numbers behind the cases: the sphere at 1.2 reaches back to 0.7, inside the corner at 0.7071,
// while at 1.22 it only reaches 0.72. The capsule's lower end is 1 below its centre, so 1.45 gives
// 0.45, under the box's top at 0.5, and 1.55 gives 0.55, above it.
TEST_F(Triggers, ShapesMeetExactlyAtTheirSurfaces) {
  struct Case {
    const char* what;
    int shape;  // 0 box, 1 sphere, 2 capsule (upright, radius 0.5, height 2)
    Vector3 pos;
    bool meets;
  };
  // Against a unit box trigger turned 45 degrees about y at the origin: its corner lies at
  // x = 0.7071.
  const Case cases[] = {
      {"sphere at the turned corner", 1, {1.2f, 0, 0}, true},
      {"sphere past the turned corner", 1, {1.22f, 0, 0}, false},
      {"box corner to corner", 0, {1.2f, 0, 0}, true},
      {"box clear of the corner", 0, {1.22f, 0, 0}, false},
      {"capsule end over the top", 2, {0, 1.45f, 0}, true},
      {"capsule end above the top", 2, {0, 1.55f, 0}, false},
      {"capsule side at the corner", 2, {1.2f, 0, 0}, true},
  };
  GameObject* area = Area("area", {0, 0, 0}, {1, 1, 1})->gameObject();
  area->transform()->rotation(Quaternion::Euler(0, 45, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    GameObject* go = GameObject::Create("body");
    go->transform()->position(c.pos);
    if (c.shape == 0) {
      go->AddComponent<BoxCollider>();  // unit and unturned: its face lies 0.5 before its centre
    } else if (c.shape == 1) {
      go->AddComponent<SphereCollider>()->radius(0.5f);
    } else {
      go->AddComponent<CapsuleCollider>();
    }
    go->AddComponent<Rigidbody>();
    Step();
    EXPECT_EQ(!g_log.empty(), c.meets);
    // Each case needs a fresh pair. The body goes and a step runs without it, so the next case
    // starts with the area alone.
    Object::DestroyImmediate(go);
    Step();
  }
}

TEST_F(Triggers, OrderIsByInstanceIdWithTheLowerSideFirst) {
  BoxCollider* first = Area("first", {0, 0, 0}, {2, 2, 2});
  Area("second", {0, 0, 0}, {2, 2, 2});
  // The ball is created away from the areas but moved before the first step, so only its final
  // position counts.
  Body("ball", {10, 0, 0})->transform()->position({0, 0, 0});
  Step();
  // The two areas have no body between them, so they make no pair; each pairs with the ball.
  EXPECT_EQ(g_log, (std::vector<std::string>{"first enter ball", "ball enter first", "second enter ball",
                                             "ball enter second"}));
  g_log.clear();
  // Both areas already have their pairs with the ball, which stay silent; the only new pair is the
  // one between the two areas.
  first->gameObject()->AddComponent<Rigidbody>();
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"first enter second", "second enter first"}))
      << "two triggers pair once when one has a body";
}

TEST_F(Triggers, DestroyedSideSendsNoExitDeactivatedSideTellsTheOther) {
  Area("area", {0, 0, 0}, {2, 2, 2});
  GameObject* a = Body("a", {0, 0, 0});
  GameObject* b = Body("b", {0, 0, 0});
  Step();
  g_log.clear();
  // Destroying one side ends the pair without a message to anyone, not even to the area that
  // remains.
  Object::DestroyImmediate(a);
  Step();
  EXPECT_TRUE(g_log.empty());
  // Deactivating differs: the area hears the exit, while the inactive object itself hears nothing.
  // Activating it again makes a new pair with an enter on both sides.
  b->SetActive(false);
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area exit b"}));
  g_log.clear();
  b->SetActive(true);
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter b", "b enter area"}));
}

// A handler that destroys the other side during its own message.
class Destroyer : public Behaviour {
 public:
  void OnTriggerEnter(Collider* other) override { Object::DestroyImmediate(other->gameObject()); }
};

TEST_F(Triggers, HandlersMayDestroyTheOtherSide) {
  // Area adds its Ear before the Destroyer, and the log shows the area's line written for each
  // ball. The balls never log theirs, because they are gone before their turn comes.
  Area("area", {0, 0, 0}, {2, 2, 2})->gameObject()->AddComponent<Destroyer>();
  Body("ball", {0, 0, 0});
  Body("ball2", {0.1f, 0, 0});
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter ball", "area enter ball2"}));
  // Pairs whose other side died in a handler must be dropped within the same step, or the next
  // step would work on destroyed colliders.
  EXPECT_EQ(PhysicsScene::Get().triggerPairCount(), 0);
  Step();
  EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(Triggers, ACharacterControllerCountsAsABody) {
  Area("area", {0, 0, 0}, {2, 2, 2});
  GameObject* player = GameObject::Create("player");
  // The player gets neither a collider nor a Rigidbody of its own; the controller has to serve as
  // both.
  player->AddComponent<CharacterController>();
  player->AddComponent<Ear>();
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"area enter player", "player enter area"}));
}

}  // namespace
