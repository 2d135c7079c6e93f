// The bundle readers' answers: a bundle with its status text, data that is no bundle, and a
// missing file.
#include <gtest/gtest.h>

#include "assets/ABLoad.h"
#include "support/AssetsFixture.h"

using namespace KivBundle;

class ABLoadTest : public AssetsFixture {
 protected:
  void SetUp() override {
    AssetsFixture::SetUp();
    AssetThread::initilize();
  }
  struct Answer {
    bool called = false;
    bool bundle = false;
    std::string reason;
  };
  Answer Read(const std::string& rel) {
    Answer a;
    auto reader = std::make_shared<BaseABLoad>();
    reader->getAssetBundle(rel, res_ + "/" + rel, [&](std::shared_ptr<engine::AssetBundle> b, const std::string& r) {
      a.called = true;
      a.bundle = b != nullptr;
      a.reason = r;
    });
    StepFrames(2);
    return a;
  }
};

TEST_F(ABLoadTest, StatusTextsOfABundleOfDataThatIsNoBundleAndOfAMissingFile) {
  assettest::PackFixture("models/tile", res_);
  WriteFile(res_, "models/junk", "this is no bundle");

  Answer ok = Read("models/tile");
  ASSERT_TRUE(ok.called);
  EXPECT_TRUE(ok.bundle);
  EXPECT_EQ(ok.reason.rfind("Statu = True AB - ", 0), 0u) << ok.reason;

  // An absent bundle's text form is empty: nothing stands between "AB - " and " Error = ".
  Answer junk = Read("models/junk");
  ASSERT_TRUE(junk.called);
  EXPECT_FALSE(junk.bundle);
  EXPECT_EQ(junk.reason, "Statu = True AB -  Error = ");

  Answer missing = Read("models/absent");
  ASSERT_TRUE(missing.called);
  EXPECT_FALSE(missing.bundle);
  EXPECT_NE(missing.reason.find("models/absent"), std::string::npos) << missing.reason;
}
