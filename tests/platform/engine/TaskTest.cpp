/*
 * Steps frames by hand to check when coroutine tasks start, resume and end. A task started on a
 * component runs at once up to its first wait, and the player then resumes it at the stage or time
 * that wait names. Tasks report through a shared log or through counters passed by pointer, which
 * the test reads between steps. The host object's life bounds its tasks: deactivating or
 * destroying it ends them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Global so that component callbacks and free-standing tasks write to one list, which then shows
// their order relative to each other.
std::vector<std::string> g_log;

class Host : public Behaviour {
 public:
  void Update() override { g_log.push_back("Update"); }
  void LateUpdate() override { g_log.push_back("LateUpdate"); }
  void OnGUI() override { g_log.push_back("OnGUI"); }
};

class Tasks : public PlayerFixture {
 protected:
  void SetUp() override {
    // This override hides the base version, so the base must be called explicitly, and before
    // objects are created.
    PlayerFixture::SetUp();
    g_log.clear();
    go = GameObject::Create("host");
    host = go->AddComponent<Host>();
  }
  // Empties the log as it hands it over, so each check sees only what happened since the last one.
  std::vector<std::string> Take() {
    auto out = g_log;
    g_log.clear();
    return out;
  }
  GameObject* go = nullptr;
  Host* host = nullptr;
};

using V = std::vector<std::string>;

// Between them the two waits cover both resume points: after Update but before LateUpdate, and
// after OnGUI.
Task FrameAndEnd() {
  g_log.push_back("begin");
  co_await NextFrame{};
  g_log.push_back("next");
  co_await EndOfFrame{};
  g_log.push_back("end");
}

TEST_F(Tasks, NextFrameAndEndOfFrameResumeAtTheirStages) {
  host->StartCoroutine(FrameAndEnd());
  EXPECT_EQ(Take(), (V{"begin"}));  // runs at once up to the first wait
  StepFrames(1);
  EXPECT_EQ(Take(), (V{"Update", "next", "LateUpdate", "OnGUI", "end"}));
}

// Never finishes by itself. The count is 1 from the start plus 1 for each frame resumed, and n
// must outlive the task because the pointer is kept across waits.
Task Counter(int* n) {
  for (;;) {
    ++*n;
    co_await NextFrame{};
  }
}

TEST_F(Tasks, HostDestroyedOrDeactivatedEndsItsTasks) {
  int n = 0;
  Coroutine c = host->StartCoroutine(Counter(&n));
  StepFrames(2);
  // One from the start and two from the frames.
  EXPECT_EQ(n, 3);
  go->SetActive(false);
  EXPECT_FALSE(c.running());
  StepFrames(2);
  EXPECT_EQ(n, 3);

  // Reactivating does not revive the ended task, so a new one is started: 3 + 1 = 4, and the next
  // frame makes it 5.
  go->SetActive(true);
  c = host->StartCoroutine(Counter(&n));
  host->enabled(false);  // disabling the behaviour alone does not stop its tasks
  StepFrames(1);
  EXPECT_EQ(n, 5);
  Object::Destroy(go);
  StepFrames(1);  // still runs in the frame of the Destroy call
  EXPECT_EQ(n, 6);
  EXPECT_FALSE(c.running());
  StepFrames(2);
  EXPECT_EQ(n, 6);
}

TEST_F(Tasks, StartingOnAnInactiveObjectFailsWithAnError) {
  go->SetActive(false);
  int n = 0;
  // Calling Counter only creates the task; its body begins inside StartCoroutine. A refused start
  // therefore leaves n at 0 and returns an empty handle.
  Coroutine c = host->StartCoroutine(Counter(&n));
  EXPECT_FALSE(c);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Debug::RecentContains("inactive", LogType::Error));
}

TEST_F(Tasks, StopCoroutineAndStopAll) {
  int a = 0, b = 0, c = 0;
  Coroutine ca = host->StartCoroutine(Counter(&a));
  Coroutine cb = host->StartCoroutine(Counter(&b));
  host->StartCoroutine(Counter(&c));
  EXPECT_EQ(host->runningCoroutines(), 3);
  host->StopCoroutine(ca);
  StepFrames(1);
  // The first task was stopped before the frame, so it keeps the 1 from its start.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(cb.running());
  host->StopAllCoroutines();
  // The count drops at once, without waiting for a frame.
  EXPECT_EQ(host->runningCoroutines(), 0);
  StepFrames(1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 2);
  host->StopCoroutine(ca);  // stale: nothing
}

Task Waits(float seconds, bool realtime) {
  if (realtime) {
    co_await SecondsRealtime{seconds};
  } else {
    co_await Seconds{seconds};
  }
  g_log.push_back("woke");
}

TEST_F(Tasks, SecondsFollowGameTimeAndRealtimeIgnoresTimeScale) {
  Time::timeScale(0.5f);
  // At half speed one game second takes two real ones: after 1.5 s only 0.75 has passed.
  host->StartCoroutine(Waits(1.0f, false));
  AdvanceSeconds(1.5);
  auto log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 0);
  AdvanceSeconds(0.6);  // game time passes 2.1 * 0.5 = 1.05 s
  log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 1);

  // The time scale is still 0.5, yet this wait ends between 0.9 and 1.1 real seconds.
  host->StartCoroutine(Waits(1.0f, true));
  AdvanceSeconds(0.9);
  log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 0);
  AdvanceSeconds(0.2);
  log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 1);
}

TEST_F(Tasks, WaitUntilAndWaitWhileAreCheckedEachFrame) {
  bool ready = false;
  int steps = 0;
  // The lambda captures nothing and takes pointers as parameters, because parameters are copied
  // into the coroutine's own frame while captures stay in the lambda object.
  auto task = [](bool* flag, int* count) -> Task {
    co_await WaitUntil{[flag] { return *flag; }};
    ++*count;
    co_await WaitWhile{[flag] { return *flag; }};
    ++*count;
  };
  Coroutine c = host->StartCoroutine(task(&ready, &steps));
  StepFrames(3);
  EXPECT_EQ(steps, 0);
  ready = true;
  // One frame releases the first wait and moves on to the second, which holds for as long as the
  // flag stays true.
  StepFrames(1);
  EXPECT_EQ(steps, 1);
  StepFrames(2);
  EXPECT_EQ(steps, 1);
  ready = false;
  StepFrames(1);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(c.running());
}

TEST_F(Tasks, AwaitingAnOperationResumesInTheFrameAfterItCompletes) {
  auto op = std::make_shared<ManualAsyncOperation>();
  int resumedAt = -1;
  // Taking the shared pointer by value keeps the operation alive while the task is suspended.
  auto task = [](std::shared_ptr<ManualAsyncOperation> operation, int* at) -> Task {
    co_await operation;
    *at = Time::frameCount();
  };
  host->StartCoroutine(task(op, &resumedAt));
  StepFrames(2);
  EXPECT_EQ(resumedAt, -1);
  op->Complete();  // between frames 2 and 3, stamped with frame 2
  StepFrames(1);
  EXPECT_EQ(resumedAt, 3);

  // Completed during a frame's Update: resumes in the next frame, not the same one.
  auto op2 = std::make_shared<ManualAsyncOperation>();
  int at2 = -1;
  host->StartCoroutine(task(op2, &at2));
  class Completer : public Behaviour {
   public:
    ManualAsyncOperation* op = nullptr;
    void Update() override {
      // Three frames have already run, so this fires in the second of the two steps below. Update
      // comes before waiting tasks resume, so only the frame stamp keeps the task from waking in
      // frame 5.
      if (Time::frameCount() == 5) op->Complete();
    }
  };
  go->AddComponent<Completer>()->op = op2.get();
  StepFrames(2);  // frames 4, 5
  EXPECT_EQ(at2, -1);
  StepFrames(1);
  EXPECT_EQ(at2, 6);
}

Task Inner(std::vector<std::string>* out, bool fail) {
  out->push_back("inner start");
  co_await NextFrame{};
  // Thrown after the wait, so the exception surfaces on a later frame and not from the start call.
  if (fail) throw std::runtime_error("inner failed");
  out->push_back("inner end");
}

Task Outer(std::vector<std::string>* out, bool fail) {
  out->push_back("outer start");
  try {
    // Awaiting a task directly needs no StartCoroutine: it runs as part of this one, and its
    // exception is rethrown here.
    co_await Inner(out, fail);
  } catch (const std::exception& e) {
    out->push_back(std::string("caught ") + e.what());
  }
  out->push_back("outer end");
}

TEST_F(Tasks, NestedTasksRunInsideTheAwaitingTaskAndPassExceptionsUp) {
  for (bool fail : {false, true}) {
    std::vector<std::string> out;
    Coroutine c = host->StartCoroutine(Outer(&out, fail));
    EXPECT_EQ(out, (V{"outer start", "inner start"}));
    // One frame is enough for both, since the outer task continues in the frame in which the inner
    // one ends.
    StepFrames(1);
    if (fail) {
      EXPECT_EQ(out, (V{"outer start", "inner start", "caught inner failed", "outer end"}));
    } else {
      EXPECT_EQ(out, (V{"outer start", "inner start", "inner end", "outer end"}));
    }
    EXPECT_FALSE(c.running());
  }
}

Task Throws() {
  co_await NextFrame{};
  throw std::runtime_error("task blew up");
}

TEST_F(Tasks, EscapingExceptionIsLoggedAndEndsOnlyThatTask) {
  int n = 0;
  Coroutine bad = host->StartCoroutine(Throws());
  // Started second, so it also shows that the frame carries on with other tasks after one fails.
  Coroutine good = host->StartCoroutine(Counter(&n));
  StepFrames(2);
  EXPECT_TRUE(Debug::RecentContains("task blew up", LogType::Exception));
  EXPECT_FALSE(bad.running());
  EXPECT_TRUE(good.running());
  EXPECT_EQ(n, 3);
}

// A task that starts tasks, stops itself and destroys its own host.
Task Spawner(Behaviour* self, int* children, int* after) {
  for (int i = 0; i < 3; ++i) self->StartCoroutine(Counter(children));
  co_await NextFrame{};
  self->StopAllCoroutines();  // includes this very task: it ends at its next wait
  ++*after;
  co_await NextFrame{};
  ++*after;  // never reached
}

TEST_F(Tasks, TasksStartTasksAndStopThemselvesSafely) {
  int children = 0, after = 0;
  host->StartCoroutine(Spawner(host, &children, &after));
  // Each child runs to its first wait inside the spawner's own start, so all three have counted
  // before any frame.
  EXPECT_EQ(children, 3);
  StepFrames(1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(host->runningCoroutines(), 0);
  StepFrames(2);
  EXPECT_EQ(after, 1);
  // The children waited before the spawner did, so they ran once more before the stop.
  EXPECT_EQ(children, 3 + 3);
}

Task DestroysHost(GameObject* go, int* after) {
  co_await NextFrame{};
  Object::DestroyImmediate(go);
  ++*after;  // the task goes on until its next wait, then ends
  co_await NextFrame{};
  ++*after;
}

TEST_F(Tasks, TaskDestroyingItsOwnHostEndsCleanly) {
  int after = 0;
  host->StartCoroutine(DestroysHost(go, &after));
  // The first frame destroys the host; the other two show that the task is not resumed again.
  StepFrames(3);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Player::objectCount(), 0);
}

}  // namespace
