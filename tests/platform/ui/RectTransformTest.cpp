/*
 * Checks how a RectTransform derives its rectangle and position from its parent's rectangle, its
 * anchors, pivot, offsets and size, and how a change of the parent travels down to its
 * descendants. Most tests hang a child under a 400 x 300 root whose pivot is its lower-left
 * corner, so expected coordinates can be worked out as distances from that corner. The rest cover
 * turning a plain transform into a RectTransform, copying through prefabs and Instantiate, and the
 * order and reach of change notices.
 */
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/UIBehaviour.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Parent() makes a root object at the origin, so its local space is also world space. Child()
// leaves the defaults in place: anchors and pivot at the centre.
class RectTransformTest : public PlayerFixture {
 protected:
  // A 400 x 300 parent with its pivot at the lower-left corner.
  RectTransform* Parent() {
    auto* go = GameObject::Create("parent");
    auto* rt = go->AddComponent<RectTransform>();
    rt->pivot(Vector2(0, 0));
    rt->sizeDelta(Vector2(400, 300));
    return rt;
  }
  RectTransform* Child(RectTransform* parent, const char* name = "child") {
    auto* go = GameObject::Create(name);
    // Parented while it still has a plain transform; adding the RectTransform afterwards must keep
    // that parent.
    go->transform()->SetParent(parent, false);
    return go->AddComponent<RectTransform>();
  }
};

TEST_F(RectTransformTest, ReplacesThePlainTransformInPlace) {
  auto* go = GameObject::Create("ui");
  auto* kid = GameObject::Create("kid");
  kid->transform()->SetParent(go->transform(), false);
  go->transform()->localPosition(Vector3(1, 2, 3));
  go->transform()->localScale(Vector3(2, 2, 2));
  // Handle and id are taken before the replacement, to show that references to the old transform
  // lead to the new one.
  Handle<Transform> handle(go->transform());
  int32_t id = go->transform()->GetInstanceID();

  auto* rt = go->AddComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(go->transform(), rt);
  EXPECT_EQ(handle.get(), rt);
  EXPECT_EQ(rt->GetInstanceID(), id);
  EXPECT_EQ(rt->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(rt->localScale(), Vector3(2, 2, 2));
  ASSERT_EQ(rt->childCount(), 1);
  // The child's link upwards must have been moved to the new transform as well, not only the
  // parent's list of children.
  EXPECT_EQ(rt->GetChild(0)->parent(), rt);
  EXPECT_EQ(go->GetComponent<RectTransform>(), rt);
  EXPECT_EQ(go->GetComponent<Transform>(), rt);
  // A second add answers the one it has.
  EXPECT_EQ(go->AddComponent<RectTransform>(), rt);
  // The RectTransform takes the plain transform's slot and is not counted beside it.
  EXPECT_EQ(go->componentCount(), 1);
}

TEST_F(RectTransformTest, StretchedAnchorsFollowTheParent) {
  RectTransform* parent = Parent();
  RectTransform* child = Child(parent);
  child->anchorMin(Vector2(0, 0));
  child->anchorMax(Vector2(1, 1));
  // With full stretch, offsets are measured from the parent's own corners: 10 and 20 in from the
  // lower left, 30 and 40 in from the upper right. Width is 400 - 10 - 30 = 360 and height 300 -
  // 20 - 40 = 240.
  child->offsetMin(Vector2(10, 20));
  child->offsetMax(Vector2(-30, -40));
  EXPECT_FLOAT_EQ(child->rect().width, 360);
  EXPECT_FLOAT_EQ(child->rect().height, 240);
  // The size delta is offsetMax minus offsetMin, so it is negative when a stretched rectangle is
  // smaller than its anchors' span.
  EXPECT_EQ(child->sizeDelta(), Vector2(-40, -60));
  auto corners = child->GetWorldCorners();
  // Corners run from lower left through upper left and upper right to lower right, so 0 and 2 are
  // opposite.
  EXPECT_EQ(corners[0], Vector3(10, 20, 0));
  EXPECT_EQ(corners[2], Vector3(370, 260, 0));

  // The offsets stay and the size gives way: 600 - 40 = 560 and 500 - 60 = 440.
  parent->sizeDelta(Vector2(600, 500));
  EXPECT_FLOAT_EQ(child->rect().width, 560);
  EXPECT_FLOAT_EQ(child->rect().height, 440);
  EXPECT_EQ(child->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(child->offsetMax(), Vector2(-30, -40));
  EXPECT_EQ(child->GetWorldCorners()[2], Vector3(570, 460, 0));
}

TEST_F(RectTransformTest, PointAnchorsKeepSizeAndMoveWithTheAnchor) {
  RectTransform* parent = Parent();
  RectTransform* child = Child(parent);
  child->anchorMin(Vector2(1, 1));
  child->anchorMax(Vector2(1, 1));
  child->sizeDelta(Vector2(50, 40));
  child->anchoredPosition(Vector2(-25, -20));
  // The anchor is the parent's upper-right corner (400, 300), and the centre pivot lies 25 left of
  // it and 20 below: (375, 280). That is half the size, so the rectangle just touches the corner.
  EXPECT_EQ(child->localPosition(), Vector3(375, 280, 0));
  parent->sizeDelta(Vector2(800, 300));
  EXPECT_EQ(child->anchoredPosition(), Vector2(-25, -20));
  // The anchor moved to x = 800, so the local position becomes 800 - 25 = 775 while the anchored
  // position stays.
  EXPECT_EQ(child->localPosition(), Vector3(775, 280, 0));
  EXPECT_FLOAT_EQ(child->rect().width, 50);
  // Moving through the plain transform moves the anchored position.
  child->localPosition(Vector3(700, 200, 5));
  // Worked backwards from the anchor at (800, 300): 700 - 800 and 200 - 300. The z value passes
  // through unchanged.
  EXPECT_EQ(child->anchoredPosition(), Vector2(-100, -100));
  EXPECT_EQ(child->anchoredPosition3D(), Vector3(-100, -100, 5));
}

TEST_F(RectTransformTest, EdgeInsetsAndSizesWithCurrentAnchors) {
  RectTransform* parent = Parent();
  RectTransform* child = Child(parent);
  struct Case {
    RectTransform::Edge edge;
    Vector3 lowerLeft;
  };
  // 10 in from the edge, 50 wide (or high); the other axis stays centred at 100 x 100.
  const Case cases[] = {
      {RectTransform::Edge::Left, Vector3(10, 100, 0)},
      {RectTransform::Edge::Right, Vector3(340, 100, 0)},
      {RectTransform::Edge::Bottom, Vector3(150, 10, 0)},
      {RectTransform::Edge::Top, Vector3(150, 240, 0)},
  };
  // Anchors, size and position are all reset on every round, so that no edge starts from what the
  // previous one left.
  for (const Case& c : cases) {
    child->anchorMin(Vector2(0.5f, 0.5f));
    child->anchorMax(Vector2(0.5f, 0.5f));
    child->sizeDelta(Vector2(100, 100));
    child->anchoredPosition(Vector2(0, 0));
    child->SetInsetAndSizeFromParentEdge(c.edge, 10, 50);
    // For the right edge the lower-left x is 400 - 10 - 50 = 340, for the top edge y is 300 - 10 -
    // 50 = 240. On the untouched axis the centre less half of 100 gives x = 150 or y = 100.
    EXPECT_EQ(child->GetWorldCorners()[0], c.lowerLeft) << static_cast<int>(c.edge);
  }
  child->anchorMin(Vector2(0, 0));
  child->anchorMax(Vector2(0.5f, 1));
  child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  EXPECT_FLOAT_EQ(child->rect().width, 300);
  // The anchors span half of 400, so a width of 300 needs a size delta of 300 - 200 = 100.
  EXPECT_FLOAT_EQ(child->sizeDelta().x, 100);
}

TEST_F(RectTransformTest, PivotPlacesTheRectangle) {
  RectTransform* parent = Parent();
  RectTransform* child = Child(parent);
  child->sizeDelta(Vector2(100, 50));
  child->pivot(Vector2(0, 1));
  // The rectangle is given relative to the pivot. With the pivot at the upper left, it starts at x
  // = 0 and reaches 50 down, and the upper-left corner is the local origin.
  EXPECT_EQ(child->rect(), Rect(0, -50, 100, 50));
  auto local = child->GetLocalCorners();
  EXPECT_EQ(local[1], Vector3(0, 0, 0));
  EXPECT_EQ(local[3], Vector3(100, -50, 0));
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPlace) {
  RectTransform* a = Parent();
  RectTransform* b = Parent();
  // Set apart in the world but equal in size, so only the position has to be recomputed when the
  // child changes parents.
  b->localPosition(Vector3(1000, 0, 0));
  RectTransform* child = Child(a);
  child->anchoredPosition(Vector2(10, 10));
  Vector3 world = child->position();
  child->SetParent(b, true);
  EXPECT_EQ(child->position(), world);
  EXPECT_EQ(child->parentRect(), b->rect());
  // (210, 160) in the world is (-790, 160) in b; b's centre anchor sits at (200, 150).
  EXPECT_EQ(child->anchoredPosition(), Vector2(-990, 10));
}

TEST_F(RectTransformTest, PrefabsCarryRectTransformsAndInstantiateCopiesThem) {
  RectTransform* parent = Parent();
  RectTransform* child = Child(parent);
  child->anchorMin(Vector2(0, 0));
  child->anchorMax(Vector2(1, 0));
  child->pivot(Vector2(0.5f, 0));
  // Stretched in x and fixed in y: the width is 400 - 20 = 380 and the height is 60.
  child->sizeDelta(Vector2(-20, 60));
  child->anchoredPosition(Vector2(0, 5));

  auto prefab = Prefab::FromGameObject(parent->gameObject());
  ASSERT_NE(prefab, nullptr);
  GameObject* built = prefab->Instantiate();
  // Adds the prefab's JSON to the message of any check that fails below.
  SCOPED_TRACE(prefab->ToJson());
  auto* bp = dynamic_cast<RectTransform*>(built->transform());
  ASSERT_NE(bp, nullptr);
  auto* bc = dynamic_cast<RectTransform*>(bp->Find("child"));
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->anchorMax(), Vector2(1, 0));
  EXPECT_EQ(bc->sizeDelta(), Vector2(-20, 60));
  EXPECT_EQ(bc->anchoredPosition(), Vector2(0, 5));
  EXPECT_FLOAT_EQ(bc->rect().width, 380);

  GameObject* copy = Object::Instantiate(parent->gameObject());
  auto* cc = dynamic_cast<RectTransform*>(copy->transform()->Find("child"));
  ASSERT_NE(cc, nullptr);
  EXPECT_FLOAT_EQ(cc->rect().width, 380);
  static_cast<RectTransform*>(copy->transform())->sizeDelta(Vector2(100, 100));
  // The copied child follows the copied parent (100 - 20 = 80), while the original keeps 380: the
  // two hierarchies share no layout state.
  EXPECT_FLOAT_EQ(cc->rect().width, 80);
  EXPECT_FLOAT_EQ(child->rect().width, 380);
}

// Writes its object's name down when its rectangle changes.
std::vector<std::string>* g_heard = nullptr;
// Records only while g_heard is set, so the changes made while building the hierarchy leave no
// entries.
class Hearer : public ui::UIBehaviour {
 public:
  void OnRectTransformDimensionsChange() override {
    if (g_heard != nullptr) g_heard->push_back(gameObject()->name());
  }
};

TEST_F(RectTransformTest, ChildrenHearOfTheirChangeBeforeTheirParentInOrder) {
  RectTransform* root = Parent();
  root->gameObject()->name("root");
  auto stretched = [this](RectTransform* parent, const char* name) {
    RectTransform* rt = Child(parent, name);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(1, 1));
    rt->gameObject()->AddComponent<Hearer>();
    return rt;
  };
  RectTransform* a = stretched(root, "a");
  stretched(a, "a1");
  RectTransform* fixed = Child(a, "fixed");  // point anchors: keeps its size, hears nothing
  fixed->gameObject()->AddComponent<Hearer>();
  stretched(a, "a2");
  stretched(root, "b");
  root->gameObject()->AddComponent<Hearer>();
  std::vector<std::string> heard;
  // Points at a local vector just for the one change under test and is cleared straight after, so
  // no later notice can write to it once the test has returned.
  g_heard = &heard;
  root->sizeDelta(Vector2(500, 300));
  g_heard = nullptr;
  // Siblings report in order, and each parent after its own children: a1 and a2 before a, then b,
  // then root.
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "a2", "a", "b", "root"}));
}

// Rectangles as deep as data makes them: a change at the root reaches every level of a
// 100,000-level chain of stretched children without recursion.
TEST_F(RectTransformTest, HundredThousandLevelsFollowTheRootsRectangle) {
  constexpr int kDepth = 100000;
  RectTransform* root = Parent();
  RectTransform* last = root;
  RectTransform* middle = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    RectTransform* rt = Child(last, "level");
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(1, 1));
    // A zero size delta makes each level exactly as large as its parent, so the last one must
    // match the root.
    rt->sizeDelta(Vector2(0, 0));
    if (i == kDepth / 2) middle = rt;
    last = rt;
  }
  ASSERT_FLOAT_EQ(last->rect().width, 400);
  uint64_t version = last->rectVersion();

  root->sizeDelta(Vector2(600, 500));
  // The levels have centre pivots, so a 600 x 500 rectangle starts at (-300, -250), although the
  // root's own starts at (0, 0).
  EXPECT_EQ(last->rect(), Rect(-300, -250, 600, 500));
  EXPECT_EQ(middle->rect(), Rect(-300, -250, 600, 500));
  EXPECT_EQ(last->parentRect(), Rect(-300, -250, 600, 500));
  // One change at the root counts as one change at the bottom, though both width and height
  // changed and 100,000 levels lie between.
  EXPECT_EQ(last->rectVersion(), version + 1);
  EXPECT_EQ(last->anchoredPosition(), Vector2(0, 0));

  // The same size again changes nothing below.
  root->sizeDelta(Vector2(600, 500));
  EXPECT_EQ(last->rectVersion(), version + 1);
}

}  // namespace
