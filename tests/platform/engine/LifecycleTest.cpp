/*
 * Checks when behaviour hooks run by letting each hook append a line to one shared log and
 * comparing that log with the expected sequence. A test builds objects, steps frames or calls the
 * player, then uses Take, which empties the log so that the next comparison starts fresh. Fixed
 * steps are kept out by a very long fixed delta, since they would add lines to each sequence.
 * Small behaviours that throw, destroy their own object or remove a neighbour disturb the loop
 * from inside Update, and the log shows that the rest carries on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Kept outside the recorders because OnDisable and OnDestroy lines are read after the recorder
// itself is gone.
std::vector<std::string> g_log;

// Records every hook as "<name>.<Hook>".
class Recorder : public Behaviour {
 public:
  // The default shows up in hooks that run before a caller can set the id.
  std::string id = "r";
  void Awake() override { g_log.push_back(id + ".Awake"); }
  void OnEnable() override { g_log.push_back(id + ".OnEnable"); }
  void Start() override { g_log.push_back(id + ".Start"); }
  void Update() override { g_log.push_back(id + ".Update"); }
  void LateUpdate() override { g_log.push_back(id + ".LateUpdate"); }
  void FixedUpdate() override { g_log.push_back(id + ".FixedUpdate"); }
  void OnGUI() override { g_log.push_back(id + ".OnGUI"); }
  void OnDisable() override { g_log.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(id + ".OnDestroy"); }
  void OnApplicationFocus(bool f) override { g_log.push_back(id + ".Focus" + (f ? "1" : "0")); }
  void OnApplicationPause(bool p) override { g_log.push_back(id + ".Pause" + (p ? "1" : "0")); }
  void OnApplicationQuit() override { g_log.push_back(id + ".Quit"); }
};

// On an active object Awake and OnEnable run inside AddComponent and are logged as "r", so most
// callers drop them with Take. On an inactive object they wait and carry the given id.
Recorder* AddRecorder(GameObject* go, const std::string& id) {
  auto* r = go->AddComponent<Recorder>();
  r->id = id;
  return r;
}

class Quiet : public Behaviour {};  // overrides nothing

class Lifecycle : public PlayerFixture {
 protected:
  void SetUp() override {
    // The base goes first, so the fixed step chosen below is applied on top of its setup.
    PlayerFixture::SetUp();
    Time::fixedDeltaTime(100.0f);  // no fixed steps unless a test asks for them
    g_log.clear();
  }
  std::vector<std::string> Take() {
    auto out = g_log;
    g_log.clear();
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, HooksRunInEngineOrder) {
  Time::fixedDeltaTime(1.0f / 60.0f);  // one fixed step per frame
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  // Awake and OnEnable ran inside AddComponent, before the id was set.
  EXPECT_EQ(Take(), (V{"r.Awake", "r.OnEnable"}));
  r->id = "a";
  StepFrames(1);
  // Start comes once, ahead even of the first FixedUpdate, and is missing from the second frame.
  EXPECT_EQ(Take(), (V{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnGUI"}));
  StepFrames(1);
  EXPECT_EQ(Take(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnGUI"}));
  Object::Destroy(go);
  EXPECT_TRUE(Take().empty());  // takes effect at the end of the frame
  StepFrames(1);
  // Destroy only marks the object. It still gets all its hooks in this frame, and OnDisable and
  // OnDestroy follow after OnGUI.
  EXPECT_EQ(Take(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnGUI", "a.OnDisable", "a.OnDestroy"}));
  StepFrames(1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
  auto* go = GameObject::Create("a");
  // Deactivated before the recorder is added, so AddComponent cannot run Awake.
  go->SetActive(false);
  AddRecorder(go, "a");
  StepFrames(2);
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable"}));
  go->SetActive(false);
  EXPECT_EQ(Take(), (V{"a.OnDisable"}));
  go->SetActive(true);
  // The first activation ended before any frame was stepped, so Start is still owed and runs now.
  // OnEnable comes with each activation.
  StepFrames(1);
  // Awake runs once only; Start before the first Update.
  EXPECT_EQ(Take(), (V{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.OnGUI"}));
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoUpdatesAndNoStart) {
  auto* go = GameObject::Create("a");
  auto* r = AddRecorder(go, "a");
  // Awake has already run by now, which is why enabling it later logs OnEnable but no Awake.
  r->enabled(false);
  Take();
  StepFrames(2);
  EXPECT_TRUE(Take().empty());
  r->enabled(true);
  StepFrames(1);
  EXPECT_EQ(Take(), (V{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.OnGUI"}));
}

TEST_F(Lifecycle, DestroyingAParentTakesChildrenWithIt) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  AddRecorder(parent, "p");
  AddRecorder(child, "c");
  StepFrames(1);
  Take();
  Object::DestroyImmediate(parent);
  // The whole tree is disabled before any of it is destroyed, parent first in both passes. A
  // child's OnDisable therefore runs while its parent has not yet had OnDestroy.
  EXPECT_EQ(Take(), (V{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  // The pointer may still be read because no frame has been stepped since; the memory goes at the
  // end of the frame.
  EXPECT_TRUE(child->destroyed());
  EXPECT_EQ(Player::objectCount(), 0);
}

TEST_F(Lifecycle, ChildrenFollowTheParentsActiveState) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  AddRecorder(child, "c");
  Take();
  parent->SetActive(false);
  // The parent's state changes the effective state of the child but not its own flag. That flag is
  // what lets the child wake again once it is moved out.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Take(), (V{"c.OnDisable"}));
  // Moving the child out of the inactive parent activates it.
  child->transform()->SetParent(nullptr);
  EXPECT_TRUE(child->activeInHierarchy());
  EXPECT_EQ(Take(), (V{"c.OnEnable"}));
}

// An exception that escapes a hook is logged and the next hook still runs.
class Thrower : public Behaviour {
 public:
  void Update() override { throw std::runtime_error("boom in update"); }
};

TEST_F(Lifecycle, ExceptionInAHookIsLoggedAndTheLoopGoesOn) {
  auto* go = GameObject::Create("a");
  // Added before the recorder on the same object, so the exception comes ahead of the recorder's
  // Update. Two recorded Updates in two frames show that neither the object nor the loop was given
  // up.
  go->AddComponent<Thrower>();
  AddRecorder(go, "a");
  Take();
  StepFrames(2);
  EXPECT_TRUE(Debug::RecentContains("boom in update", LogType::Exception));
  auto log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "a.Update"), 2);
}

// Destroys its own object from Update, and adds a component and an object while hooks run.
class SelfDestroyer : public Behaviour {
 public:
  bool immediate = false;
  void Update() override {
    GameObject* go = gameObject();
    // The new recorder wakes while Update is still running and logs as "r"; its id is set
    // afterwards, so Start and later hooks log as "new".
    GameObject::Create("made in update")->AddComponent<Recorder>()->id = "new";
    go->AddComponent<Recorder>()->id = "added";
    if (immediate) {
      Object::DestroyImmediate(go);
      // The memory stays valid until the end of the frame; operations do nothing.
      EXPECT_TRUE(go->destroyed());
      // A destroyed object hands out null for its transform and for new components, so code that
      // may run after a destroy has to check both.
      EXPECT_EQ(go->transform(), nullptr);
      EXPECT_EQ(go->AddComponent<Recorder>(), nullptr);
      go->SetActive(false);
    } else {
      // Here the object stays usable until the end of the frame.
      Object::Destroy(go);
    }
  }
};

TEST_F(Lifecycle, DestroyingItselfInsideUpdateIsSafe) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    // Removes what the first pass left behind. Otherwise the object made in that pass would still
    // be found by name in the second and hide a failure.
    Player::Shutdown();
    g_log.clear();
    auto* go = GameObject::Create("self");
    go->AddComponent<SelfDestroyer>()->immediate = immediate;
    // The raw pointer dangles once the frame has ended; the handle turns false instead and can
    // still be tested.
    Handle<GameObject> handle(go);
    StepFrames(1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(GameObject::Find("self"), nullptr);
    ASSERT_NE(GameObject::Find("made in update"), nullptr);
    auto log = Take();
    // The component added to the dying object woke up and was destroyed with it.
    EXPECT_NE(std::find(log.begin(), log.end(), "r.Awake"), log.end());
    // Start runs once, so finding it in this second log shows that the object made during Update
    // had to wait for the next frame.
    StepFrames(1);
    log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "new.Start"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "new.Update"), log.end());
  }
}

// Removes another behaviour during Update: the removed one must not run afterwards. Kept as a
// handle, since the victim's memory goes at the end of the frame.
class Remover : public Behaviour {
 public:
  Handle<Behaviour> victim;
  void Update() override { Object::DestroyImmediate(victim.get()); }
};

TEST_F(Lifecycle, ComponentRemovedDuringUpdateIsNotUpdated) {
  auto* go = GameObject::Create("a");
  // The remover is added first so that it updates before the victim. The other way round the
  // victim would get one Update before its removal.
  auto* remover = go->AddComponent<Remover>();
  remover->victim = AddRecorder(go, "victim");
  Take();
  // The second frame calls the remover again, with its victim already gone.
  StepFrames(2);
  auto log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "victim.Update"), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "victim.OnDestroy"), log.end());
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(Lifecycle, FocusPauseAndQuitReachActiveEnabledBehaviours) {
  auto* a = GameObject::Create("a");
  AddRecorder(a, "a");
  auto* b = GameObject::Create("b");
  AddRecorder(b, "b");
  // An inactive object must get none of the three calls; the OnDisable logged here is dropped by
  // the Take below.
  b->SetActive(false);
  Take();
  Player::SetFocus(false);
  Player::SetPause(true);
  EXPECT_FALSE(Application::isFocused());
  EXPECT_TRUE(Application::isPaused());
  Player::RaiseQuit();
  Player::RaiseQuit();  // once only
  EXPECT_EQ(Take(), (V{"a.Focus0", "a.Pause1", "a.Quit"}));
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(Lifecycle, RunStopsAtQuit) {
  class Quitter : public Behaviour {
   public:
    void Update() override {
      // Quit is asked for inside frame 5, and Run returns 5, so no further frame is started. The
      // quit hook is the last line logged.
      if (Time::frameCount() == 5) Application::Quit();
    }
  };
  GameObject::Create("q")->AddComponent<Quitter>();
  AddRecorder(GameObject::Create("r"), "r");
  Take();
  EXPECT_EQ(Player::Run(), 5);
  auto log = Take();
  EXPECT_EQ(log.back(), "r.Quit");
}

TEST_F(Lifecycle, OnlyBehavioursThatOverrideUpdateAreVisited) {
  // The mask is worked out from the type alone, without an instance. It covers just the four hooks
  // repeated by the loop: Recorder also overrides Awake, Start and others, yet they add no bits. A
  // new repeated hook needs its own bit here.
  EXPECT_EQ(detail::HookMaskOf<Quiet>(), 0u);
  EXPECT_EQ(detail::HookMaskOf<Thrower>(), static_cast<uint32_t>(kHookUpdate));
  EXPECT_EQ(detail::HookMaskOf<Recorder>(), kHookUpdate | kHookLateUpdate | kHookFixedUpdate | kHookOnGUI);
}

}  // namespace
