/*
 * Exercises the object model through a running player: handles, destruction, lookup, messages,
 * copying and scene changes. Each test builds its objects with GameObject::Create, acts on them
 * and, where the effect is deferred, steps frames before looking at the result. Destroy and
 * LoadScene take effect at the end of a frame, while DestroyImmediate and SendMessage act within
 * the call, so the place of the StepFrames calls is part of what is tested. Piece and Plain supply
 * component state for the lookup and copy tests.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Not a component itself, which lets a test look up a component by an interface it implements.
struct IScorer {
  virtual ~IScorer() = default;
  virtual int Score() const = 0;
};

// Carries the kinds of state a copy must treat differently: plain values, a pointer into the
// object tree, and a message handler bound to one instance.
class Piece : public Behaviour, public IScorer {
 public:
  int value = 0;
  Transform* target = nullptr;  // a reference into the tree, remapped on copy
  int awakes = 0;
  std::vector<std::string> got;
  int Score() const override { return value * 10; }
  void Awake() override {
    ++awakes;
    // The handler captures this, so every instance has to register its own; a handler taken over
    // from the original would write into the original's list.
    RegisterMessage("Hit", [this](const std::any& arg) { got.push_back(std::any_cast<std::string>(arg)); });
  }
  // Without this step a copy would go on pointing at the transform in the original tree.
  void RemapReferences(const CloneMap& map) override { target = map.Find(target); }
};
// Makes the type creatable by its name, as in AddComponent("Piece").
ENGINE_COMPONENT(Piece)

class Plain : public Component {
 public:
  std::string label = "plain";
};
ENGINE_COMPONENT(Plain)

class Objects : public PlayerFixture {};

TEST_F(Objects, HandlesReadNullOnceTheObjectIsDestroyed) {
  auto* go = GameObject::Create("a");
  auto* piece = go->AddComponent<Piece>();
  Handle<GameObject> hg(go);
  Handle<Piece> hp(piece);
  // A handle to a derived type converts to one of its base and still follows the same object.
  Handle<Component> hc = hp;
  EXPECT_TRUE(hg);
  EXPECT_EQ(hp.get(), piece);
  EXPECT_TRUE(hc == piece);

  Object::Destroy(go);
  // Deferred: still alive and findable until the end of the frame.
  EXPECT_TRUE(hg);
  EXPECT_EQ(GameObject::Find("a"), go);
  StepFrames(1);
  EXPECT_FALSE(hg);
  // Components go with their object, so their handles read null in the same frame.
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_TRUE(hg == nullptr);
  EXPECT_TRUE(Handle<GameObject>() == hg);  // both read null
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_FALSE(Handle<GameObject>(nullptr));
}

TEST_F(Objects, DestroyAfterADelayUsesGameTime) {
  auto* go = GameObject::Create("later");
  Handle<GameObject> h(go);
  Object::Destroy(go, 0.5f);
  // The two advances stop at 0.45 and 0.55 s, on either side of the delay, so rounding at exactly
  // 0.5 s does not matter.
  AdvanceSeconds(0.45);
  EXPECT_TRUE(h);
  AdvanceSeconds(0.1);
  EXPECT_FALSE(h);
}

TEST_F(Objects, DestroyingAComponentRemovesOnlyIt) {
  auto* go = GameObject::Create("a");
  auto* piece = go->AddComponent<Piece>();
  Handle<Piece> h(piece);
  Object::DestroyImmediate(piece);
  EXPECT_FALSE(h);
  EXPECT_EQ(go->GetComponent<Piece>(), nullptr);
  // The transform counts as a component and is what remains.
  EXPECT_EQ(go->componentCount(), 1);
  // The transform cannot go on its own.
  Object::DestroyImmediate(go->transform());
  EXPECT_TRUE(Debug::RecentContains("Can't destroy Transform", LogType::Error));
  EXPECT_NE(go->transform(), nullptr);
}

// Uses raw pointers after the destruction on purpose: a destroyed object still answers within the
// frame, with null or empty results, and setters leave it unchanged. Nothing touches the pointers
// after the final StepFrames.
TEST_F(Objects, OperationsOnADestroyedObjectDoNothing) {
  auto* go = GameObject::Create("gone");
  auto* piece = go->AddComponent<Piece>();
  Object::DestroyImmediate(go);
  EXPECT_TRUE(go->destroyed());
  EXPECT_EQ(go->transform(), nullptr);
  EXPECT_EQ(go->AddComponent<Plain>(), nullptr);
  EXPECT_EQ(go->AddComponent("Plain"), nullptr);
  EXPECT_EQ(go->GetComponent<Piece>(), nullptr);
  EXPECT_EQ(go->scene(), nullptr);
  go->SetActive(false);
  go->name("renamed");
  // The setter was ignored, yet the old name can still be read.
  EXPECT_EQ(go->name(), "gone");
  EXPECT_EQ(piece->gameObject(), nullptr);
  EXPECT_EQ(piece->transform(), nullptr);
  EXPECT_EQ(piece->StartCoroutine(Task()), Coroutine());
  piece->enabled(false);
  Object::Destroy(go);
  Object::DestroyImmediate(go);
  Object::DontDestroyOnLoad(go);
  EXPECT_EQ(Object::Instantiate(go), nullptr);
  go->SendMessage("Hit", std::string("x"));
  // Runs a frame so that anything the calls above had queued by mistake would come to light.
  StepFrames(1);
}

TEST_F(Objects, FindByNamePathAndTag) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  b->transform()->SetParent(a->transform());
  auto* c = GameObject::Create("c");
  c->transform()->SetParent(b->transform());
  c->tag("Player");
  auto* hidden = GameObject::Create("hidden");
  // Has the same tag as c, so the single result below shows that inactive objects are skipped by
  // tag as well.
  hidden->tag("Player");
  hidden->SetActive(false);

  EXPECT_EQ(GameObject::Find("c"), c);
  EXPECT_EQ(GameObject::Find("a/b/c"), c);
  // A path without a leading slash may start at any depth; with one, its first name must be a
  // root.
  EXPECT_EQ(GameObject::Find("b/c"), c);
  EXPECT_EQ(GameObject::Find("/a/b"), b);
  EXPECT_EQ(GameObject::Find("/b/c"), nullptr);    // b is no root
  EXPECT_EQ(GameObject::Find("hidden"), nullptr);  // inactive objects are not found
  EXPECT_EQ(GameObject::FindWithTag("Player"), c);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
  // c is still active in itself, but an inactive ancestor hides it from the search.
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("c"), nullptr);
}

TEST_F(Objects, GetComponentFamilyFindsBasesInterfacesAndInactiveWhenAsked) {
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  auto* piece = child->AddComponent<Piece>();
  piece->value = 3;
  auto* plain = root->AddComponent<Plain>();

  // The transform is a component but no Behaviour, so the search by base type yields the Piece.
  EXPECT_EQ(child->GetComponent<Behaviour>(), piece);
  // The root has no scorer of its own, so this has to go down to the child: 3 * 10 = 30.
  IScorer* scorer = root->GetComponentInChildren<IScorer>();
  ASSERT_NE(scorer, nullptr);
  EXPECT_EQ(scorer->Score(), 30);
  EXPECT_EQ(piece->GetComponentInParent<Plain>(), plain);
  EXPECT_EQ(root->GetComponentsInChildren<Component>().size(), 4u);  // 2 transforms + 2
  EXPECT_EQ(child->GetComponent("Piece"), piece);

  child->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Piece>(), nullptr);
  // The argument true includes inactive objects.
  EXPECT_EQ(root->GetComponentInChildren<Piece>(true), piece);
  EXPECT_EQ(root->GetComponentsInChildren<Piece>(true).size(), 1u);
}

TEST_F(Objects, SendMessageReachesRegisteredHandlers) {
  auto* go = GameObject::Create("a");
  auto* piece = go->AddComponent<Piece>();
  go->SendMessage("Hit", std::string("one"));
  // Handlers run inside SendMessage; no frame is needed.
  EXPECT_EQ(piece->got, (std::vector<std::string>{"one"}));
  go->SendMessage("Missing", {});
  EXPECT_TRUE(Debug::RecentContains("SendMessage Missing has no receiver!", LogType::Error));
  // Otherwise the error logged just above would still be found by the next check.
  Debug::ClearRecent();
  go->SendMessage("Missing", {}, SendMessageOptions::DontRequireReceiver);
  EXPECT_FALSE(Debug::RecentContains("Missing", LogType::Error));

  auto* parent = GameObject::Create("p");
  go->transform()->SetParent(parent->transform());
  // The parent has no handler itself; the broadcast goes down to its child.
  parent->BroadcastMessage("Hit", std::string("two"));
  EXPECT_EQ(piece->got.back(), "two");
  // A handler that throws is logged; the sender goes on.
  piece->RegisterMessage("Hit", [](const std::any&) { throw std::runtime_error("bad handler"); });
  go->SendMessage("Hit", std::string("three"));
  EXPECT_TRUE(Debug::RecentContains("bad handler", LogType::Exception));
}

TEST_F(Objects, RegisteredTypesAreCreatableByName) {
  auto* go = GameObject::Create("a");
  Component* c = go->AddComponent("Piece");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->typeName(), "Piece");
  // Awake has already run once when AddComponent returns.
  EXPECT_EQ(static_cast<Piece*>(c)->awakes, 1);
  EXPECT_NE(ComponentRegistry::Find("Plain"), nullptr);
  EXPECT_EQ(go->AddComponent("NoSuchType"), nullptr);
  EXPECT_TRUE(Debug::RecentContains("NoSuchType", LogType::Error));
}

TEST_F(Objects, InstantiateCopiesTheTreeWithComponentState) {
  auto* root = GameObject::Create("tile");
  root->tag("Tile");
  root->layer(5);
  root->transform()->localPosition({1, 2, 3});
  auto* face = GameObject::Create("face");
  // With false the local pose is kept; the position set on the next line is then relative to the
  // tile.
  face->transform()->SetParent(root->transform(), false);
  face->transform()->localPosition({0, 1, 0});
  face->SetActive(false);
  auto* piece = root->AddComponent<Piece>();
  piece->value = 7;
  // Points inside the copied tree, so the copy must point at its own face.
  piece->target = face->transform();
  // Awake ran when the component was added, so awakes is 1 before the copy is made.
  piece->enabled(false);
  root->AddComponent<Plain>()->label = "copied";

  GameObject* copy = Object::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "tile(Clone)");
  EXPECT_NE(copy->GetInstanceID(), root->GetInstanceID());
  EXPECT_EQ(copy->tag(), "Tile");
  EXPECT_EQ(copy->layer(), 5);
  // Without a pose argument the copy keeps the original's position.
  EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
  ASSERT_EQ(copy->transform()->childCount(), 1);
  Transform* copyFace = copy->transform()->GetChild(0);
  EXPECT_EQ(copyFace->gameObject()->name(), "face");  // only the root is renamed
  EXPECT_FALSE(copyFace->gameObject()->activeSelf());
  EXPECT_EQ(copyFace->localPosition(), Vector3(0, 1, 0));

  auto* copyPiece = copy->GetComponent<Piece>();
  ASSERT_NE(copyPiece, nullptr);
  EXPECT_NE(copyPiece, piece);
  EXPECT_EQ(copyPiece->value, 7);
  EXPECT_FALSE(copyPiece->enabled());
  EXPECT_EQ(copyPiece->target, copyFace);  // remapped into the copy
  EXPECT_EQ(copyPiece->awakes, 2);         // copied count plus its own Awake
  EXPECT_EQ(copy->GetComponent<Plain>()->label, "copied");

  // Messages reach the copy's own handler, not the original's.
  copy->SendMessage("Hit", std::string("copy"));
  // An entry here would mean that the copy had taken over a handler bound to the original.
  EXPECT_TRUE(piece->got.empty());
  EXPECT_EQ(copyPiece->got.size(), 1u);

  // A component copy returns the matching component of the copied tree; a parent is honoured.
  auto* holder = GameObject::Create("holder");
  // Copying a component copies its whole object and returns the counterpart of the one passed in.
  Piece* second = Object::Instantiate(piece, holder->transform());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject()->transform()->parent(), holder->transform());
  EXPECT_EQ(second->value, 7);
  // The pose is in world space even with a parent given; the holder is at the origin here.
  GameObject* placed = Object::Instantiate(root, Vector3(0, 0, 9), Quaternion::Euler(0, 90, 0), holder->transform());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform()->position(), Vector3(0, 0, 9));
  // The face sits at (0, 1, 0), on the axis of the 90 degree turn, so only the translation moves
  // it: (0, 1, 9).
  EXPECT_EQ(placed->transform()->GetChild(0)->position(), Vector3(0, 1, 9));
  EXPECT_EQ(placed->transform()->forward(), Vector3(1, 0, 0));
}

TEST_F(Objects, DontDestroyOnLoadKeepsRootsAcrossSceneLoads) {
  // Returning false says that this source does not know the name. With no other source added here,
  // that is how loading "unknown" fails further down.
  SceneManager::AddSceneSource([](const std::string& name, Scene&) {
    if (name != "next") return false;
    GameObject::Create("in next");
    return true;
  });
  int loaded = 0;
  SceneManager::AddSceneLoaded([&](Scene* s, LoadSceneMode) {
    EXPECT_EQ(s->name(), "next");
    ++loaded;
  });
  auto* keep = GameObject::Create("keep");
  auto* lose = GameObject::Create("lose");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(keep->transform());
  Object::DontDestroyOnLoad(child);  // not a root: refused
  EXPECT_TRUE(Debug::RecentContains("DontDestroyOnLoad only works for root", LogType::Warning));
  Object::DontDestroyOnLoad(keep);
  // Kept objects move to a scene of their own, which loading another scene leaves alone.
  EXPECT_EQ(keep->scene(), SceneManager::persistentScene());
  Handle<GameObject> hl(lose), hk(keep), hc(child);

  SceneManager::LoadScene("next");
  EXPECT_TRUE(hl);  // at the end of the frame
  StepFrames(1);
  EXPECT_FALSE(hl);
  EXPECT_TRUE(hk);
  // The refused child survives all the same, because its root is kept.
  EXPECT_TRUE(hc);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "next");
  ASSERT_NE(GameObject::Find("in next"), nullptr);
  // Objects the source creates while it runs belong to the scene being loaded.
  EXPECT_EQ(GameObject::Find("in next")->scene(), SceneManager::GetActiveScene());

  SceneManager::LoadScene("unknown");
  StepFrames(1);
  EXPECT_TRUE(Debug::RecentContains("Scene 'unknown' couldn't be loaded", LogType::Error));
  // A failed load leaves the current scene and its objects in place.
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "next");
  EXPECT_NE(GameObject::Find("in next"), nullptr);

  SceneManager::UnloadActiveSceneObjects();
  // Gone without stepping a frame, unlike the deferred loads above.
  EXPECT_EQ(GameObject::Find("in next"), nullptr);
  EXPECT_TRUE(hk);
}

TEST_F(Objects, LoadSceneAsyncCanBeAwaited) {
  SceneManager::AddSceneSource([](const std::string& name, Scene& s) {
    // Set on the scene being loaded, so the coroutine can read 4 only once that scene is the
    // active one.
    s.buildIndex(4);
    return name == "hall";
  });
  class Loader : public Behaviour {};
  auto* loader = GameObject::Create("loader")->AddComponent<Loader>();
  // The coroutine belongs to this object. If the load destroyed it, the line after the await would
  // not run and index would stay -1.
  Object::DontDestroyOnLoad(loader);
  int index = -1;
  // The target comes in as a parameter because a coroutine copies its parameters into its own
  // frame, whereas captures would stay behind in the lambda object.
  auto task = [](int* out) -> Task {
    auto op = SceneManager::LoadSceneAsync("hall");
    co_await op;
    *out = SceneManager::GetActiveScene()->buildIndex();
  };
  loader->StartCoroutine(task(&index));
  StepFrames(2);
  EXPECT_EQ(index, 4);
}

}  // namespace

namespace {

// Records what its object answers while its destruction hooks run.
class DyingProbe : public engine::Behaviour {
 public:
  void OnDestroy() override {
    // The hook runs while the object can still be reached and already reports that it is being
    // destroyed.
    sawDestroying = gameObject() != nullptr && gameObject()->isDestroying();
    // The child is optional: the second half of the test has none, and the flag for it then stays
    // as it was.
    if (auto* child = transform()->childCount() > 0 ? transform()->GetChild(0)->gameObject() : nullptr) {
      childDestroying = child->isDestroying();
    }
  }
  // Kept outside the probe: it is gone by the time the test reads them.
  static inline bool sawDestroying = false;
  static inline bool childDestroying = false;
};

TEST_F(Objects, AnObjectIsDestroyingFromItsOnDestroyOn) {
  auto* go = engine::GameObject::Create("dying");
  auto* child = engine::GameObject::Create("child");
  child->transform()->SetParent(go->transform(), false);
  go->AddComponent<DyingProbe>();
  // Static values outlive the probes, so they are cleared before each use.
  DyingProbe::sawDestroying = DyingProbe::childDestroying = false;
  EXPECT_FALSE(go->isDestroying());
  engine::Object::Destroy(go);
  EXPECT_FALSE(go->isDestroying()) << "a queued destruction has not begun";
  StepFrames(1);
  EXPECT_TRUE(DyingProbe::sawDestroying);
  // The root's hook sees the child marked already, so the mark covers the tree below before this
  // hook runs.
  EXPECT_TRUE(DyingProbe::childDestroying);
  // DestroyImmediate: destroying at once, and still so once destroyed.
  auto* now = engine::GameObject::Create("now");
  now->AddComponent<DyingProbe>();
  DyingProbe::sawDestroying = false;
  engine::Object::DestroyImmediate(now);
  EXPECT_TRUE(DyingProbe::sawDestroying);
  // Read after the destruction: the state does not fall back to false once the object is gone.
  EXPECT_TRUE(now->isDestroying());
}

}  // namespace
