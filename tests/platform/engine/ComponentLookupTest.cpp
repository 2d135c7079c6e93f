// Lookups of components by class or interface: the answers a component type learns once must
// equal what dynamic_cast gives, for every object of the type and under every base, and the
// structure epoch must grow with every change that caches built from the tree depend on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class IFirst {
 public:
  virtual ~IFirst() = default;
  virtual int First() const = 0;
};
class ISecond {
 public:
  virtual ~ISecond() = default;
  virtual int Second() const = 0;
};
// No component here implements this, so it tests that a negative answer is learned correctly too.
class INever {
 public:
  virtual ~INever() = default;
};

// The interfaces sit at non-zero offsets inside the object.
class Both : public Behaviour, public IFirst, public ISecond {
 public:
  int First() const override { return 1; }
  int Second() const override { return value; }
  int value = 2;
};
// Deriving from Component rather than Behaviour leaves this without an enabled state, which
// matters to the active-component checks.
class OnlySecond : public Component, public ISecond {
 public:
  int Second() const override { return 20; }
};
class DerivedBoth : public Both {};

using ComponentLookupTest = PlayerFixture;

TEST_F(ComponentLookupTest, ClassAndInterfaceLookupsAnswerWhatDynamicCastAnswers) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 3; ++i) {
    GameObject* go = GameObject::Create("o");
    // Added first on purpose: the single ISecond lookup below must return this one's 20, not a
    // value from Both.
    go->AddComponent<OnlySecond>();
    // A different value on each object exposes a lookup that remembers a component pointer instead
    // of something that holds for the whole type.
    go->AddComponent<Both>()->value = 100 + i;
    go->AddComponent<DerivedBoth>();
    objects.push_back(go);
  }
  // Asked twice: once learned, once from what was learned.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < objects.size(); ++i) {
      GameObject* go = objects[i];
      for (Component* c : go->GetAllComponents()) {
        // Comparing pointers also checks the offset: an interface's address differs from that of
        // the component containing it.
        EXPECT_EQ(detail::ComponentAs<IFirst>(c), dynamic_cast<IFirst*>(c));
        EXPECT_EQ(detail::ComponentAs<ISecond>(c), dynamic_cast<ISecond*>(c));
        EXPECT_EQ(detail::ComponentAs<Both>(c), dynamic_cast<Both*>(c));
        EXPECT_EQ(detail::ComponentAs<Behaviour>(c), dynamic_cast<Behaviour*>(c));
        EXPECT_EQ(detail::ComponentAs<INever>(c), nullptr);
      }
      EXPECT_EQ(go->GetComponent<ISecond>()->Second(), 20);  // the first in order
      EXPECT_EQ(go->GetComponent<IFirst>()->First(), 1);
      EXPECT_EQ(go->GetComponent<Both>()->value, static_cast<int>(100 + i));
      EXPECT_EQ(go->GetComponents<ISecond>().size(), 3u);
      EXPECT_EQ(go->GetComponents<Both>().size(), 2u);  // Both and DerivedBoth
      EXPECT_EQ(go->GetComponent<INever>(), nullptr);
      EXPECT_NE(go->GetComponent<Transform>(), nullptr);
    }
  }
}

TEST_F(ComponentLookupTest, VisitsSkipDestroyedComponentsStopOnRequestAndCountOnlyActiveBehaviours) {
  GameObject* go = GameObject::Create("o");
  auto* a = go->AddComponent<Both>();
  auto* b = go->AddComponent<Both>();
  go->AddComponent<OnlySecond>();
  std::vector<ISecond*> seen;
  go->ForEachComponent<ISecond>([&](ISecond* s) {
    seen.push_back(s);
    return true;
  });
  ASSERT_EQ(seen.size(), 3u);
  // The cast moves the pointer to the ISecond part of the object, the address the visitor was
  // given.
  EXPECT_EQ(seen[0], static_cast<ISecond*>(a));
  EXPECT_EQ(seen[1], static_cast<ISecond*>(b));

  int visits = 0;
  // The first visit makes the count 1 and returns true, the second makes it 2 and returns false.
  // The third component is never reached, and the early stop is reported as false.
  EXPECT_FALSE(go->ForEachComponent<ISecond>([&](ISecond*) { return ++visits < 2; }));
  EXPECT_EQ(visits, 2);

  // Removal takes effect at once, leaving b and the OnlySecond as the two ISecond components.
  Object::DestroyImmediate(a);
  EXPECT_EQ(go->GetComponent<Both>(), b);
  EXPECT_EQ(go->GetComponents<ISecond>().size(), 2u);

  EXPECT_TRUE(go->HasActiveComponent<IFirst>());
  b->enabled(false);
  EXPECT_FALSE(go->HasActiveComponent<IFirst>());
  EXPECT_TRUE(go->HasActiveComponent<ISecond>());  // a plain component always counts
  b->enabled(true);
  // Although b is enabled again, an inactive object makes it count as inactive.
  go->SetActive(false);
  EXPECT_FALSE(go->HasActiveComponent<IFirst>());
}

TEST_F(ComponentLookupTest, StructureEpochGrowsWithEveryChangeOfComponentsActivityOrPlace) {
  GameObject* parent = GameObject::Create("p");
  GameObject* go = GameObject::Create("o");
  GameObject* other = GameObject::Create("q");
  go->transform()->SetParent(parent->transform());
  other->transform()->SetParent(parent->transform());
  // Filled in by the "add" change; the later changes capture it by reference and so see the new
  // component.
  Both* both = nullptr;
  struct Change {
    const char* what;
    std::function<void()> run;
  };
  // These run in order and build on one another: "add" must precede the changes to the component,
  // "sibling order" needs both children still under the parent, and "instantiate" must copy the
  // other object before "destroy object" removes it.
  const std::vector<Change> changes = {
      {"add", [&] { both = go->AddComponent<Both>(); }},
      {"disable", [&] { both->enabled(false); }},
      {"enable", [&] { both->enabled(true); }},
      {"deactivate", [&] { go->SetActive(false); }},
      {"activate", [&] { go->SetActive(true); }},
      {"parent deactivated", [&] { parent->SetActive(false); }},
      {"parent activated", [&] { parent->SetActive(true); }},
      {"sibling order", [&] { go->transform()->SetAsLastSibling(); }},
      {"reparent", [&] { go->transform()->SetParent(nullptr); }},
      {"destroy component", [&] { Object::DestroyImmediate(both); }},
      {"instantiate", [&] { Object::Instantiate(other, parent->transform(), false); }},
      {"destroy object", [&] { Object::DestroyImmediate(other); }},
  };
  for (const Change& c : changes) {
    // Read afresh for each change, so that one change's growth cannot hide another that leaves the
    // epoch alone.
    const uint64_t before = GameObject::structureEpoch();
    c.run();
    EXPECT_GT(GameObject::structureEpoch(), before) << c.what;
  }
  // A pose change is not a change of structure.
  const uint64_t before = GameObject::structureEpoch();
  // Moving an object happens often, so caches built from the tree must survive it.
  go->transform()->localPosition(Vector3(1, 2, 3));
  EXPECT_EQ(GameObject::structureEpoch(), before);
}

}  // namespace
