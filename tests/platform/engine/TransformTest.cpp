/*
 * Checks how local poses combine into world poses, how parenting, sibling order and path lookup
 * behave, and that very deep hierarchies work. World values are computed through the parents, so
 * the tests change an ancestor and then read a descendant to catch stale results. The later part
 * repeats pose reads, activation, cloning and destruction on a single chain of 100000 objects.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class Transforms : public PlayerFixture {};

// Parents without keeping the world pose, so a new child sits exactly on its parent until a test
// moves it.
Transform* Make(const char* name, Transform* parent = nullptr) {
  Transform* t = GameObject::Create(name)->transform();
  if (parent != nullptr) t->SetParent(parent, false);
  return t;
}

TEST_F(Transforms, WorldPoseComposesDownTheHierarchy) {
  Transform* a = Make("a");
  a->position({10, 0, 0});
  a->rotation(Quaternion::Euler(0, 90, 0));
  a->localScale({2, 2, 2});
  Transform* b = Make("b", a);
  b->localPosition({0, 0, 1});  // one unit forward of a, scaled by 2, turned to +x
  // The child's 1 unit is scaled to 2 and turned from +z to +x, then added to the parent's 10.
  ExpectNear(b->position(), {12, 0, 0});
  ExpectNear(b->forward(), {1, 0, 0});
  ExpectNear(b->lossyScale(), {2, 2, 2});
  ExpectNear(a->TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(a->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  // A direction is only rotated, a vector is rotated and scaled, and a point is also moved: the
  // same input gives lengths 1 and 2 and the position 12.
  ExpectNear(a->TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(a->InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(a->TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectNear(a->localToWorldMatrix().MultiplyPoint3x4({0, 0, 1}), {12, 0, 0});

  // Moving the parent moves the cached child pose.
  a->position({0, 0, 0});
  ExpectNear(b->position(), {2, 0, 0});
}

TEST_F(Transforms, SetParentKeepsTheWorldPoseOnlyWhenAsked) {
  Transform* p = Make("p");
  p->position({5, 0, 0});
  p->localScale({2, 1, 1});
  Transform* c = Make("c");
  c->position({1, 1, 1});
  c->SetParent(p, true);
  ExpectNear(c->position(), {1, 1, 1});
  // Keeping the world position means solving for the local one: (1 - 5) / 2 = -2 on x.
  ExpectNear(c->localPosition(), {-2, 1, 1});
  ExpectNear(c->lossyScale(), {1, 1, 1});
  Transform* d = Make("d");
  d->position({1, 1, 1});
  d->SetParent(p, false);
  ExpectNear(d->localPosition(), {1, 1, 1});
  // Here the local values are kept, so the object jumps: 5 + 2 * 1 = 7.
  ExpectNear(d->position(), {7, 1, 1});
  c->SetParent(nullptr, true);
  ExpectNear(c->position(), {1, 1, 1});
  EXPECT_EQ(c->parent(), nullptr);
}

TEST_F(Transforms, ParentCyclesAreRefused) {
  Transform* a = Make("a");
  Transform* b = Make("b", a);
  Transform* c = Make("c", b);
  // c is a grandchild of a, so accepting this would close a loop and walks up to the root would
  // never end. A refused call leaves the parent unchanged.
  a->SetParent(c);
  EXPECT_EQ(a->parent(), nullptr);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(c->root(), a);
  EXPECT_TRUE(c->IsChildOf(a));
  EXPECT_FALSE(a->IsChildOf(c));
}

TEST_F(Transforms, ChildrenKeepTheirOrderAndFindWalksPaths) {
  Transform* root = Make("root");
  Transform* x = Make("x", root);
  Transform* y = Make("y", root);
  Transform* z = Make("z", root);
  Transform* deep = Make("deep", y);
  EXPECT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->GetChild(1), y);
  // An index outside the range on either side answers null.
  EXPECT_EQ(root->GetChild(3), nullptr);
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->Find("y/deep"), deep);
  EXPECT_EQ(root->Find("y/none"), nullptr);
  EXPECT_EQ(root->Find("deep"), nullptr);  // only by path from here

  z->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), z);
  // The order is now z, x, y.
  EXPECT_EQ(x->GetSiblingIndex(), 1);
  z->SetAsLastSibling();
  EXPECT_EQ(z->GetSiblingIndex(), 2);
  // An index past the end is clamped to the last place, here 2.
  x->SetSiblingIndex(99);
  EXPECT_EQ(root->GetChild(2), x);

  // Roots have an order in their scene too.
  Transform* other = Make("other");
  // Objects without a parent are numbered in creation order, and the tree's root was made first.
  EXPECT_EQ(other->GetSiblingIndex(), 1);
  other->SetAsFirstSibling();
  EXPECT_EQ(other->GetSiblingIndex(), 0);
  EXPECT_EQ(root->GetSiblingIndex(), 1);
}

TEST_F(Transforms, RotateAndLookAt) {
  Transform* t = Make("t");
  t->Rotate({0, 90, 0});
  ExpectNear(t->forward(), {1, 0, 0});
  ExpectNear(t->eulerAngles(), {0, 90, 0});
  t->Rotate({1, 0, 0}, 90.0f, Space::World);  // pitch around world x: forward stays +x
  ExpectNear(t->forward(), {1, 0, 0});
  // Up was +y before the turn, and a quarter turn around world x carries it to +z.
  ExpectNear(t->up(), {0, 0, 1});

  Transform* eye = Make("eye");
  eye->position({0, 0, -5});
  Transform* target = Make("target");
  target->position({5, 0, -5});
  eye->LookAt(target);
  ExpectNear(eye->forward(), {1, 0, 0});
  // Facing +x with up at +y puts the right side at -z.
  ExpectNear(eye->right(), {0, 0, -1});
  eye->LookAt(eye->position());  // no direction: unchanged
  ExpectNear(eye->forward(), {1, 0, 0});

  // The rotation is cleared first because Translate moves along the object's own axes by default;
  // still turned, it would not go along world z.
  t->localEulerAngles({0, 0, 0});
  t->Translate({0, 0, 2});
  ExpectNear(t->position(), {0, 0, 2});
}

TEST_F(Transforms, DetachChildrenKeepsTheirWorldPositions) {
  Transform* p = Make("p");
  p->position({3, 0, 0});
  Transform* c = Make("c", p);
  c->localPosition({1, 0, 0});
  // The child becomes a root and keeps its world position, 3 + 1 = 4, so its local position has to
  // change.
  p->DetachChildren();
  EXPECT_EQ(p->childCount(), 0);
  ExpectNear(c->position(), {4, 0, 0});
}

}  // namespace

namespace {

// A chain of `depth` objects under one root, each one unit above its parent; answers the leaf.
GameObject* Chain(GameObject* root, int depth) {
  // With a depth of 0 the loop is skipped and the root itself is returned.
  GameObject* last = root;
  for (int i = 0; i < depth; ++i) {
    GameObject* go = GameObject::Create("n");
    go->transform()->SetParent(last->transform(), false);
    go->transform()->localPosition(Vector3(0.0f, 1.0f, 0.0f));
    last = go;
  }
  return last;
}

class DeepTrees : public PlayerFixture {};

// Trees as deep as data makes them: poses, activation, copies and destruction walk them without
// recursion, and placing a new leaf under the deepest object does not walk the chain.
TEST_F(DeepTrees, HundredThousandLevelsReadCopyAndDestroy) {
  // Whole numbers this size are exact in a float, so adding up 100000 single units loses nothing.
  constexpr int kDepth = 100000;
  GameObject* root = GameObject::Create("root");
  GameObject* leaf = Chain(root, kDepth);
  EXPECT_FLOAT_EQ(leaf->transform()->position().y, static_cast<float>(kDepth));
  // Moving the top after the leaf's position has been read must still reach the leaf, 100000
  // levels down.
  root->transform()->position(Vector3(0.0f, -5.0f, 0.0f));
  EXPECT_FLOAT_EQ(leaf->transform()->position().y, static_cast<float>(kDepth - 5));
  root->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  root->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());

  GameObject* copy = Object::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  const Transform* t = copy->transform();
  int levels = 0;
  // Each link has exactly one child and the leaf has none, so the loop stops at the leaf and the
  // count equals the depth.
  while (t->childCount() == 1) {
    t = t->GetChild(0);
    ++levels;
  }
  EXPECT_EQ(levels, kDepth);
  EXPECT_FLOAT_EQ(t->position().y, static_cast<float>(kDepth - 5));
  EXPECT_TRUE(t->gameObject()->activeInHierarchy());

  // Covers both ways of destroying a deep tree: the original goes when the frame is stepped, the
  // copy during the call itself.
  Object::Destroy(root);
  Object::DestroyImmediate(copy);
  StepFrames(1);
  EXPECT_EQ(GameObject::Find("root"), nullptr);
}

}  // namespace
