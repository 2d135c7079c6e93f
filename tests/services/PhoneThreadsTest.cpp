// Results the native side raises on other threads reach the scripts on the main thread, in the
// next frame: share SDK answers, gallery picks, channel agent results and native messages.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/Debug.h"
#include "platform/engine/NativeMessages.h"
#include "platform/sdk/NativeGallery.h"
#include "services/PhoneFixture.h"

using sdk::ShareOp;
using sdk::ShareSDK;

// Raises results on worker threads and checks that they wait in a queue until the next frame runs
// them on the main thread. Each test follows the same order: raise, confirm that nothing has
// arrived, step a frame, then compare. The checker registered in the set-up takes over the calls
// to the scripts, notes the thread of each one and passes it on.
class PhoneThreadsTest : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    checker = std::make_shared<ThreadCheckingCall>();
    ShareUtil::Instance()->Register(checker);
  }
  std::shared_ptr<ThreadCheckingCall> checker;
};

TEST_F(PhoneThreadsTest, ShareSdkAnswersFromAWorkerArriveInTheNextFrame) {
  for (ShareOp op : {ShareOp::Authorize, ShareOp::GetUserInfo, ShareOp::Share}) {
    ShareSDK::Reply r;
    r.onWorkerThread = true;
    ShareSDK::Control::SetReply(op, r);
  }
  Lua("SDKExtend.WechatLogin(22); SDKExtend.WeChatTextShare(22, 'a', 'b')");
  EXPECT_TRUE(Calls().empty());
  // One answer each for the login and the share.
  EXPECT_EQ(engine::NativeMessages::pending(), 2u);
  StepFrames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"36|1|{}", "26|1|22|{}"}));
  // The login needs a second round: its next request goes out while the first frame handles the
  // authorisation, so that answer is queued for the frame after.
  StepFrames(1);
  ASSERT_EQ(Calls().size(), 3u);
  // rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(Calls()[2].rfind("25|", 0), 0u);
  EXPECT_TRUE(checker->onMain);
}

TEST_F(PhoneThreadsTest, NativeMessagesFromAnotherThreadReachSdkObjInOrder) {
  // Seven messages give five calls; the empty login text and "12ab" end in the log.
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so it arrives intact only if it stays
  // an integer throughout.
  std::thread native([] {
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onSkip", "mjgame://room/8812");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoShareBack", "9007199254740993");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoLoginBack", "0-code-a1b2-c3");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoLoginBack", "2-denied-x");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoLoginBack", "0-only");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoLoginBack", "");
    engine::NativeMessages::Send(ShareUtil::kObjectName, "onXianLiaoShareBack", "12ab");
  });
  // All seven messages are in the queue once the thread has ended, so a single frame must deliver
  // them in the order they were sent.
  native.join();
  EXPECT_TRUE(Calls().empty());
  StepFrames(1);
  // Login text is split at the first two hyphens, so "a1b2-c3" stays whole. A code other than 0
  // blanks both text fields, and a missing third part becomes empty.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"33|mjgame://room/8812", "37|9007199254740993", "38|0|code|a1b2-c3",
                                               "38|2||", "38|0|only|"}));
  EXPECT_TRUE(checker->onMain);
  EXPECT_TRUE(engine::Debug::RecentContains("onXianLiaoLoginBack is nil", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("onXianLiaoShareBack: not a number", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("跳转了", engine::LogType::Log));
}

TEST_F(PhoneThreadsTest, GalleryPickFromAWorkerReachesTheHandlerOnTheMainThread) {
  sdk::NativeGallery::Control::SetPickOnWorkerThread(true);
  // An empty pick is a cancelled one. The handler is still called, with no path.
  sdk::NativeGallery::Control::SetPick(std::nullopt);
  bool called = false, onMain = false;
  sdk::NativeGallery::GetImageFromGallery([&](const std::optional<std::string>& path) {
    called = true;
    // Records two conditions at once: the call came on the main thread, and it carried no path.
    onMain = engine::Debug::IsMainThread() && !path;
  });
  EXPECT_FALSE(called);
  StepFrames(1);
  EXPECT_TRUE(called);
  EXPECT_TRUE(onMain);
}
