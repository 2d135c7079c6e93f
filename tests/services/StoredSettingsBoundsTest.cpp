// The login settings and the per-id stores at scale: many keys load and update in linear time,
// a store's size is bounded (past it a clear error, nothing changed), files larger than the
// bound are set aside, and saves that fail on the file system say so in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/AppPath.h"
#include "platform/engine/Debug.h"
#include "services/PairStore.h"
#include "services/SaveHelper.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;

namespace {

class StoredSettingsBoundsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    AppPath::UserCfgPath = persistentPath() + "/config/";
  }
  void TearDown() override {
    UserSocialityConfig::Release();
    UserAuthConfig::Release();
    AppPath::Clear();
    PlayerFixture::TearDown();
  }
  std::string AuthFile() const { return persistentPath() + "/config/User/user_auth_config.bytes"; }
  void Login(const std::string& server, const std::string& user) {
    UserAuthConfig::Instance().SetConfig(UserAuthConfig::LoginConfigIP, server);
    UserAuthConfig::Instance().SetConfig(UserAuthConfig::LoginConfiguser, user);
  }
};

// 150,000 keys set, saved and read back (both stores), then every key updated once.
TEST_F(StoredSettingsBoundsTest, ManyKeysLoadAndUpdateInLinearTime) {
  constexpr int kKeys = 150000;
  Login("s1", "bob");
  auto& auth = UserAuthConfig::Instance();
  SaveHelper store("club");
  for (int i = 0; i < kKeys; ++i) {
    auth.SetConfig("k" + std::to_string(i), "v" + std::to_string(i));
    store.SetConfig("k" + std::to_string(i), "v" + std::to_string(i));
  }
  auth.Save();
  store.Save();
  UserAuthConfig::Release();
  auto& again = UserAuthConfig::Instance();
  SaveHelper read("club");
  ASSERT_EQ(again.pairs().size(), static_cast<size_t>(kKeys) + 2);
  ASSERT_EQ(read.pairs().size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) {
    again.SetConfig("k" + std::to_string(i), "w");
    read.SetConfig("k" + std::to_string(i), "w");
  }
  EXPECT_EQ(again.GetValue("k149999"), "w");
  EXPECT_EQ(read.GetValue("k0"), "w");
  EXPECT_EQ(again.pairs()[2].first, "k0") << "the first order of the keys stays";
  EXPECT_EQ(read.pairs().size(), static_cast<size_t>(kKeys));
}

TEST_F(StoredSettingsBoundsTest, AStoreRefusesToGrowPastItsBound) {
  Login("s1", "bob");
  const std::string big(PairStore::kMaxBytes / 2, 'x');
  auto& auth = UserAuthConfig::Instance();
  SaveHelper store("club");
  struct Case {
    const char* what;
    std::function<void(const std::string&, const std::string&)> set;
    std::function<std::string(const std::string&)> get;
  } cases[] = {
      {"login settings", [&](const std::string& k, const std::string& v) { auth.SetConfig(k, v); },
       [&](const std::string& k) { return auth.GetValue(k); }},
      {"per-id store", [&](const std::string& k, const std::string& v) { store.SetConfig(k, v); },
       [&](const std::string& k) { return store.GetValue(k); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set("a", big);
    try {
      c.set("b", big);
      ADD_FAILURE() << "a second half of the bound was taken";
    } catch (const std::length_error& e) {
      EXPECT_NE(std::string(e.what()).find("would take the store past 8388608 bytes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(c.get("b"), "");
    EXPECT_THROW(c.set("c", std::string(PairStore::kMaxBytes + 1, 'y')), std::length_error);
    // Replacing a value counts only the difference; shrinking always fits.
    c.set("a", big + "z");
    c.set("a", "small");
    c.set("b", big);
    EXPECT_EQ(c.get("a"), "small");
    EXPECT_EQ(c.get("b").size(), big.size());
  }
}

TEST_F(StoredSettingsBoundsTest, FilesPastTheBoundAreSetAsideWithAnError) {
  Login("s1", "bob");
  UserAuthConfig::Instance().Save();
  UserAuthConfig::Release();
  // A login settings file of more than three times the bound.
  std::string text =
      "LoginConfigIP:s1,LoginConfiguser:bob,huge:" + std::string(3 * PairStore::kMaxBytes + 8192, 'x') + ",";
  WriteFile(persistentPath(), "config/User/user_auth_config.bytes", text);
  engine::Debug::ClearRecent();
  EXPECT_EQ(UserAuthConfig::Instance().GetValue("LoginConfigIP"), "");
  EXPECT_TRUE(engine::Debug::RecentContains("bytes of settings in", engine::LogType::Error));
  EXPECT_TRUE(fs::exists(AuthFile() + ".bad"));
  UserAuthConfig::Release();
  Login("s1", "bob");
  // A per-id store whose pairs together pass the bound: the pairs that fit stay.
  const std::string half(PairStore::kMaxBytes / 2 + 1, 'v');
  const std::string path = SaveHelper::PathFor("club");
  WriteFile(path, "", "");
  fs::remove(path);
  WriteFile(fs::path(path).parent_path().string(), fs::path(path).filename().string(), [&] {
    auto b = SaveHelper::Format({{"a", half}, {"b", half}});
    return std::string(b.begin(), b.end());
  }());
  engine::Debug::ClearRecent();
  SaveHelper store("club");
  EXPECT_EQ(store.GetValue("a").size(), half.size());
  EXPECT_EQ(store.GetValue("b"), "");
  EXPECT_TRUE(engine::Debug::RecentContains("bytes of pairs", engine::LogType::Error));
  EXPECT_TRUE(fs::exists(path + ".bad"));
}

// A name too long for the file system: the save fails and the log says why.
TEST_F(StoredSettingsBoundsTest, ASaveWithANameTooLongForTheFileSystemLogsTheError) {
  Login("s1", "bob");
  // A name that fits is saved (its temporary file has a short name of its own).
  SaveHelper fits(std::string(240, 'n'));
  fits.SetConfig("k", "v");
  fits.Save();
  EXPECT_TRUE(fs::exists(fits.dbPath()));
  SaveHelper store(std::string(300, 'n'));
  store.SetConfig("k", "v");
  engine::Debug::ClearRecent();
  store.Save();
  EXPECT_TRUE(engine::Debug::RecentContains("local file save error", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("too long", engine::LogType::Error));
  UserAuthConfig::Instance().SetConfig(std::string(10, 'k'), "v");
  AppPath::UserCfgPath = persistentPath() + "/" + std::string(300, 'd') + "/";
  engine::Debug::ClearRecent();
  EXPECT_THROW(UserAuthConfig::Instance().Save(), std::exception);
  EXPECT_TRUE(engine::Debug::RecentContains("UserAuthConfig: cannot save", engine::LogType::Error));
}

}  // namespace
