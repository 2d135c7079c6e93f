// The per-frame loader: batches of ten, empty paths, clearing, and a reader that never answers.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "support/AssetsFixture.h"

using namespace KivBundle;

// Records what the loader reports as plain lists, so a test can compare deliveries and failures
// after each stepped frame. Both kinds of callback carry the token of owner_, which ties them to
// this fixture's lifetime.
class LoaderMgrTest : public AssetsFixture {
 protected:
  void SetUp() override {
    AssetsFixture::SetUp();
    AssetMgr::Instance()->initilizeAsyc(res_, "none", nullptr);  // keeps the root; no manifest needed
  }
  LoaderObjectCallBack Loaded() {
    return LoaderObjectCallBack(CallbackOwner::Token(owner_.token()),
                                [this](const std::string&, const std::string& url, auto) { loaded.push_back(url); });
  }
  // Joins path and reason with a bar, so one comparison covers both.
  LoaderFail Failed() {
    return LoaderFail(CallbackOwner::Token(owner_.token()),
                      [this](const std::string&, const std::string& url, const std::string& why) {
                        failed.push_back(url + "|" + why);
                      });
  }
  engine::Lifetime owner_;
  std::vector<std::string> loaded, failed;
};

TEST_F(LoaderMgrTest, TwelvePartsLoadAsTenThenTwo) {
  // Twelve copies of one bundle in folders p0 to p11 give twelve different paths, two more than a
  // batch holds.
  for (int i = 0; i < 12; ++i) assettest::PackFixture("audio/ding", res_ + "/p" + std::to_string(i));
  for (int i = 0; i < 12; ++i)
    LoaderMgr::LoadObjectAsync("req", "p" + std::to_string(i) + "/audio/ding", LoadType::WWW, Loaded(), Failed(),
                               nullptr, false);
  StepFrames(1);  // first batch started; its readers answer at this frame's end
  EXPECT_EQ(LoaderMgr::Instance()->batchCount(), 10);
  EXPECT_TRUE(loaded.empty());
  StepFrames(1);  // ten delivered, then the last two start
  EXPECT_EQ(loaded.size(), 10u);
  EXPECT_EQ(LoaderMgr::Instance()->batchCount(), 2);
  StepFrames(1);
  EXPECT_EQ(loaded.size(), 12u);
  EXPECT_TRUE(failed.empty());
}

TEST_F(LoaderMgrTest, EmptyPathFailsBeforeReturning) {
  EXPECT_EQ(LoaderMgr::LoadObjectAsync("req", "", LoadType::WWW, Loaded(), Failed(), nullptr, false), "null");
  // With an empty path nothing stands before the bar. No frame is stepped, so the failure has to
  // arrive inside the call.
  EXPECT_EQ(failed, (std::vector<std::string>{"|reason:  not found"}));
}

TEST_F(LoaderMgrTest, ReaderFailureCarriesItsReason) {
  LoaderMgr::LoadObjectAsync("req", "no/such", LoadType::WWW, Loaded(), Failed(), nullptr, false);
  // The first frame starts the read and the second delivers its failure.
  StepFrames(2);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("no/such|Failed to open"), std::string::npos) << failed[0];
}

TEST_F(LoaderMgrTest, ClearAllCallsNobody) {
  assettest::PackFixture("audio/ding", res_);
  LoaderMgr::LoadObjectAsync("req", "audio/ding", LoadType::WWW, Loaded(), Failed(), nullptr, false);
  // The read has started but nothing is delivered yet, so ClearAll has a part in progress to drop.
  // The three later frames would let a late answer show itself.
  StepFrames(1);
  LoaderMgr::Instance()->ClearAll();
  StepFrames(3);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(failed.empty());
}

TEST_F(LoaderMgrTest, AReaderThatNeverAnswersFailsAfterThirtySecondsAndReleasesTheQueue) {
  assettest::PackFixture("audio/ding", res_);
  LoaderMgr::LoadObjectAsync("req", "audio/ding", LoadType::WWW, Loaded(), Failed(), nullptr, false);
  // The readers' task host is switched off: the read task cannot start, so it never answers.
  engine::GameObject* host = AssetThread::Instance()->gameObject();
  host->SetActive(false);
  StepFrames(1);
  // Switched on again so that later reads can run; the read that was refused in the frame before
  // stays lost.
  host->SetActive(true);
  LoaderMgr::LoadObjectAsync("req", "audio/ding2", LoadType::WWW, Loaded(), Failed(), nullptr, false);
  AdvanceSeconds(29.0);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(failed.empty()) << "the later part waits behind the lost read";
  // 29 + 1.5 seconds passes the limit of thirty.
  AdvanceSeconds(1.5);
  // The second part may already have failed within the same time step, so the check allows more
  // than one entry. It was never packed and fails as an unreadable file once its turn comes.
  ASSERT_GE(failed.size(), 1u);
  EXPECT_EQ(failed[0], "audio/ding|reason: audio/ding timed out");
  StepFrames(2);
  EXPECT_EQ(failed.size(), 2u) << "the next batch starts once the lost read has failed";
}
