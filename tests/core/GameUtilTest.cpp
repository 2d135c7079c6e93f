// GameUtilCore: the depth-first child lookup on a small object tree, the colour texts, and the
// wall-clock milliseconds.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameUtilCore.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "support/PlayerFixture.h"

namespace {

// Calls the static helpers of GameUtilCore and compares their results directly. The tree made here
// has two objects called Bone, placed so that depth-first and breadth-first searches would give
// different answers, and its transforms are kept as fields to serve as expected results. The
// colour cases touch no objects and run without a fixture. The clock case sets the virtual wall
// clock itself, and a second fixture without the tree covers attaching a child.
class GameUtilTest : public PlayerFixture {
 protected:
  // Root
  //   A
  //     Bone      <- met first depth-first
  //     C
  //   Bone        <- met first breadth-first
  //   D
  //     E
  //       Target
  void SetUp() override {
    PlayerFixture::SetUp();
    // The order of these calls sets the order of siblings: A is attached before the second Bone,
    // and the search results depend on that.
    root = Make("Root", nullptr);
    a = Make("A", root);
    aBone = Make("Bone", a);
    c = Make("C", a);
    rootBone = Make("Bone", root);
    d = Make("D", root);
    e = Make("E", d);
    target = Make("Target", e);
  }

  // A null parent leaves the object at the top level.
  static engine::Transform* Make(const std::string& name, engine::Transform* parent) {
    engine::Transform* t = engine::GameObject::Create(name)->transform();
    if (parent != nullptr) t->SetParent(parent, false);
    return t;
  }

  engine::Transform *root = nullptr, *a = nullptr, *aBone = nullptr, *c = nullptr, *rootBone = nullptr, *d = nullptr,
                    *e = nullptr, *target = nullptr;
};

// The search tests the start itself, then finishes each child's subtree before the next child. For
// "Bone" from the root it visits Root, A and then A's Bone, and stops there, although the other
// Bone is nearer the root.
TEST_F(GameUtilTest, FindsTheFirstMatchDepthFirst) {
  struct Case {
    engine::Transform* from;
    std::string name;
    engine::Transform* expected;
  };
  const std::vector<Case> cases = {
      {root, "Root", root},   // the root itself
      {root, "Bone", aBone},  // the first child's subtree comes before the second child
      {root, "C", c},
      {root, "Target", target},  // deep in the last subtree
      {root, "Missing", nullptr},
      {root, "", nullptr},
      {root, "bone", nullptr},    // names compare exactly
      {root, "A/Bone", nullptr},  // a name, not a path
      {a, "Bone", aBone},
      {d, "Bone", nullptr},  // only the subtree under the start is searched
      {e, "Root", nullptr},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(GameUtilCore::findChildsByName(k.from, k.name), k.expected)
        << "from " << k.from->gameObject()->name() << ", name \"" << k.name << "\"";
  }
}

TEST_F(GameUtilTest, SearchesInactiveObjectsAndSkipsDestroyedOnes) {
  // This makes the whole subtree under D inactive, Target included, yet the lookup must still
  // reach it.
  d->gameObject()->SetActive(false);
  EXPECT_EQ(GameUtilCore::findChildsByName(root, "Target"), target);

  // Destroyed at once, not at the end of the frame, so the very next search has to fall through to
  // the second Bone.
  engine::Object::DestroyImmediate(aBone->gameObject());
  EXPECT_EQ(GameUtilCore::findChildsByName(root, "Bone"), rootBone);

  EXPECT_EQ(GameUtilCore::findChildsByName(nullptr, "Root"), nullptr);
  // E is destroyed together with its parent D. The pointer kept here is not null, but a search
  // that starts from it must find nothing.
  engine::Transform* gone = e;
  engine::Object::DestroyImmediate(d->gameObject());
  EXPECT_EQ(GameUtilCore::findChildsByName(gone, "Target"), nullptr);
  EXPECT_EQ(GameUtilCore::findChildsByName(root, "Target"), nullptr);
}

// Empty text means opaque white. Spaces around a part and a leading plus sign are accepted.
TEST(GameUtilColorTest, Color32FromText) {
  struct Case {
    std::string text;
    engine::Color32 expected;
  };
  const std::vector<Case> cases = {
      {"", {255, 255, 255, 255}},     {"255,0,0,128", {255, 0, 0, 128}},
      {"0,0,0,0", {0, 0, 0, 0}},      {" 10 , 20,30 ,+40", {10, 20, 30, 40}},
      {"1,2,3,4,junk", {1, 2, 3, 4}},  // parts after the fourth are not read
  };
  for (const auto& k : cases) EXPECT_EQ(GameUtilCore::StringToColor32(k.text), k.expected) << '"' << k.text << '"';
}

// Covers too few parts, empty parts, values outside 0 to 255, anything but plain decimal digits,
// and a wrong separator. Each one throws; none falls back to a default colour.
TEST(GameUtilColorTest, Color32RejectsBadText) {
  for (const char* text : {"1,2,3", "1,2,3,", ",,,", "256,0,0,0", "-1,0,0,0", "0,0,0,1000", "a,0,0,0", "1.5,0,0,0",
                           "0x10,0,0,0", "1;2;3;4"}) {
    EXPECT_THROW(GameUtilCore::StringToColor32(text), std::invalid_argument) << '"' << text << '"';
  }
}

// Empty text means opaque black here, whereas the 32-bit version above gives white.
TEST(GameUtilColorTest, ColorFromText) {
  struct Case {
    std::string text;
    engine::Color expected;
  };
  const std::vector<Case> cases = {
      {"", {0.0f, 0.0f, 0.0f, 1.0f}},
      {"0.5,0,1,0.25", {0.5f, 0.0f, 1.0f, 0.25f}},
      {"1, 0.92156863 ,0.015686275,1", {1.0f, 0.92156863f, 0.015686275f, 1.0f}},
      {"2,-0.5,1e-1,1", {2.0f, -0.5f, 0.1f, 1.0f}},  // taken as they stand, not clamped
      {"0,0,0,0,x", {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& k : cases) {
    const engine::Color got = GameUtilCore::StringToColor(k.text);
    // Channels are compared one by one with a small tolerance, because decimal text such as 0.1
    // has no exact float form.
    EXPECT_FLOAT_EQ(got.r, k.expected.r) << '"' << k.text << '"';
    EXPECT_FLOAT_EQ(got.g, k.expected.g) << '"' << k.text << '"';
    EXPECT_FLOAT_EQ(got.b, k.expected.b) << '"' << k.text << '"';
    EXPECT_FLOAT_EQ(got.a, k.expected.a) << '"' << k.text << '"';
  }
}

// The range is not checked for floats, so only the form can fail: "0,0,,1" has four parts but an
// empty third, and "0.5.5" is refused because the whole part must be a number.
TEST(GameUtilColorTest, ColorRejectsBadText) {
  for (const char* text : {"1,1,1", "1,1,1,", "x,0,0,0", "0,0,,1", "0.5.5,0,0,1"}) {
    EXPECT_THROW(GameUtilCore::StringToColor(text), std::invalid_argument) << '"' << text << '"';
  }
}

TEST_F(GameUtilTest, CurrentTimeMillisIsTheUtcWallClock) {
  // 2024-03-01 08:00:00.250 UTC, on a device eight hours ahead of UTC.
  const int64_t utcMs = 1709280000250;
  const int64_t offsetMs = 8 * 3600 * 1000;
  // The clock takes local time together with its offset, 28,800,000 ms here. A helper that
  // returned local time would be too large by exactly that amount.
  engine::Clock::Instance().SetWallClock(utcMs + offsetMs, offsetMs);
  EXPECT_EQ(GameUtilCore::CurrentTimeMillis(), utcMs);
  // The wall clock moves with the virtual time, so 1.5 seconds add 1500 ms.
  AdvanceSeconds(1.5);
  EXPECT_EQ(GameUtilCore::CurrentTimeMillis(), utcMs + 1500);
}

}  // namespace

namespace {

// Uses only the player set-up, without the object tree of the fixture above.
class GameUtilSetChild : public PlayerFixture {};

// The parent stands away from the origin, so a zero local position differs from a zero world
// position. The child starts with its own position, scale and rotation, so that each reset can be
// seen.
TEST_F(GameUtilSetChild, ResetsThePlacementAndCopiesTheParentsLayerOntoTheChildOnly) {
  auto* parent = engine::GameObject::Create("parent");
  parent->layer(5);
  parent->transform()->position(engine::Vector3(1, 2, 3));
  auto* child = engine::GameObject::Create("child");
  auto* grandchild = engine::GameObject::Create("grandchild");
  // Attached before the call, to show that the layer is not passed further down.
  grandchild->transform()->SetParent(child->transform(), false);
  child->transform()->position(engine::Vector3(7, 7, 7));
  child->transform()->localScale(engine::Vector3(2, 2, 2));
  child->transform()->eulerAngles(engine::Vector3(0, 30, 0));
  EXPECT_EQ(GameUtilCore::SetChild(parent, child), child);
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  EXPECT_EQ(child->transform()->localPosition(), engine::Vector3::zero());
  EXPECT_EQ(child->transform()->localScale(), engine::Vector3::one());
  // Angles are computed back from the stored rotation, so a small error is allowed.
  EXPECT_NEAR(child->transform()->localEulerAngles().y, 0.0f, 1e-4f);
  EXPECT_EQ(child->layer(), 5);
  EXPECT_EQ(grandchild->layer(), 0);
  // Missing either: nothing.
  auto* loose = engine::GameObject::Create("loose");
  // The second argument is returned in every case. With no parent the child stays where it was,
  // and with no child the result is null.
  EXPECT_EQ(GameUtilCore::SetChild(nullptr, loose), loose);
  EXPECT_EQ(loose->transform()->parent(), nullptr);
  EXPECT_EQ(GameUtilCore::SetChild(parent, nullptr), nullptr);
}

}  // namespace
