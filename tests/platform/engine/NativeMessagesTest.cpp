// Native messages and posted calls: queued from any thread, delivered in order on the main
// thread at the start of the next frame, never in the frame that queued them.
#include <gtest/gtest.h>

#include <any>
#include <thread>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/NativeMessages.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using engine::NativeMessages;

namespace {
// Records what arrives and on which thread, and can send a message to its own object from inside a
// frame.
class Receiver : public engine::Behaviour {
 public:
  void Awake() override {
    RegisterMessage("onMsg", [this](const std::any& arg) {
      // The cast throws unless the argument is held as a std::string, so the literals passed to
      // Send must arrive in that type.
      got.push_back(std::any_cast<std::string>(arg));
      // Once false it stays false, so a single delivery off the main thread shows at the end.
      mainThread = mainThread && engine::Debug::IsMainThread();
    });
  }
  void Update() override {
    // Queued inside a frame: waits for the next one.
    if (sendInUpdate) {
      // Cleared first, so that exactly one message is queued.
      sendInUpdate = false;
      NativeMessages::Send("native", "onMsg", "from update");
    }
  }
  std::vector<std::string> got;
  bool mainThread = true;
  bool sendInUpdate = false;
};
}  // namespace

class NativeMessagesTest : public PlayerFixture {};

TEST_F(NativeMessagesTest, MessagesFromOtherThreadsArriveInOrderInTheNextFrame) {
  auto* go = engine::GameObject::Create("native");
  auto* r = go->AddComponent<Receiver>();
  std::thread a([] {
    for (int i = 0; i < 3; ++i) NativeMessages::Send("native", "onMsg", "a" + std::to_string(i));
  });
  // Joined before the checks: all three messages are queued by then, and nothing may have been
  // delivered yet.
  a.join();
  EXPECT_TRUE(r->got.empty());
  EXPECT_EQ(NativeMessages::pending(), 3u);
  StepFrames(1);
  EXPECT_EQ(r->got, (std::vector<std::string>{"a0", "a1", "a2"}));
  EXPECT_TRUE(r->mainThread);

  r->sendInUpdate = true;
  StepFrames(1);
  // Delivery for this frame came before Update ran, so the new message is still waiting.
  EXPECT_EQ(r->got.size(), 3u);
  StepFrames(1);
  EXPECT_EQ(r->got.back(), "from update");
}

TEST_F(NativeMessagesTest, PostedCallsRunOnTheMainThreadAndShutdownDropsTheRest) {
  bool ran = false, onMain = false;
  std::thread t([&] {
    // The call refers to locals of the test, which are still in scope when the frame below runs
    // it.
    NativeMessages::Post([&] {
      ran = true;
      onMain = engine::Debug::IsMainThread();
    });
  });
  t.join();
  StepFrames(1);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(onMain);
  // Still queued when the player shuts down. Had it survived, the frame after the new boot would
  // run it and fail the test.
  NativeMessages::Post([] { FAIL() << "dropped calls never run"; });
  engine::Player::Shutdown();
  EXPECT_EQ(NativeMessages::pending(), 0u);
  engine::Player::Boot();
  StepFrames(1);
}

TEST_F(NativeMessagesTest, MissingObjectOrReceiverIsLoggedNotFatal) {
  NativeMessages::Send("nobody", "onMsg", "x");
  engine::GameObject::Create("plain");
  NativeMessages::Send("plain", "onMsg", "x");
  // Send only queues; the object and its handler are looked up on delivery, so the log entries
  // appear after this frame. A missing object is a warning, a missing handler an error.
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("no object named \"nobody\"", engine::LogType::Warning));
  EXPECT_TRUE(engine::Debug::RecentContains("SendMessage onMsg has no receiver", engine::LogType::Error));
}
