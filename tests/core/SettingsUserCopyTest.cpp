// The app and platform configurations and the server list: seeding of the user copies from the
// built-in resources, the user copy winning afterwards, defaults, and unreadable copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/PlatformSetting.h"
#include "core/SettingsFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"

namespace fs = std::filesystem;
using engine::Platform;

namespace {

// Adds the start-up sequence and the two places where user copies live: under the persistent
// folder on mobile platforms, under the root folder on desktops and in the editor.
class SettingsUserCopyTest : public SettingsFixture {
 protected:
  // The start-up order: settings, platform settings, then the app configuration.
  static void Start() {
    // Loading the settings resolves the AppPath folders, so it comes before the configurations
    // that keep their files there.
    AppSetting::initilize();
    PlatformSetting::initilize();
    AppConfig::initilize();
  }
  std::string UserCfg() const { return persistentPath() + "/mjgame/Cfg/"; }
  std::string DesktopUserCfg() const { return rootPath() + "/mjgame/Cfg/"; }
};

TEST_F(SettingsUserCopyTest, AppConfigSeedsFromThePlatformsBuiltinCopy) {
  // The mobile and desktop built-in copies differ in language and develop flag, so these two
  // values show which copy was the seed.
  struct Case {
    Platform platform;
    const char* language;
    bool develop;
  } cases[] = {{Platform::Android, "zh", false},
               {Platform::IPhone, "zh", false},
               {Platform::LinuxPlayer, "en", true},
               {Platform::Editor, "en", true},
               {Platform::WindowsPlayer, "en", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::PlatformName(c.platform));
    // Both the loaded records and the files of the previous case have to go, since an existing
    // user copy would win over the seed. Both folders are emptied because the previous platform
    // may have used either.
    Forget();
    fs::remove_all(rootPath() + "/mjgame");
    fs::remove_all(persistentPath() + "/mjgame");
    engine::Application::SetPlatform(c.platform);
    Start();
    AppConfig* app = AppConfig::Instance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->language, c.language);
    EXPECT_EQ(app->isdevelop, c.develop);
    const std::string user = engine::Application::isMobilePlatform() ? UserCfg() : DesktopUserCfg();
    EXPECT_EQ(AppConfig::UserFile(), user + "AppCfg.json");
    EXPECT_TRUE(fs::is_regular_file(user + "AppCfg.json"));
  }
}

TEST_F(SettingsUserCopyTest, MissingMembersKeepTheirDefaults) {
  engine::Application::SetPlatform(Platform::Android);
  // These copies exist before the start, so nothing is seeded over them. The missing members are
  // not filled from the built-in files either: language would then be "zh" and the channel "1001".
  WriteFile(UserCfg(), "AppCfg.json", R"({"log": 3})");
  WriteFile(UserCfg(), "PlatformCfg.json", R"({"deviceId": "d1"})");
  Start();
  AppConfig* app = AppConfig::Instance();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->log, 3);
  EXPECT_EQ(app->absIconPath, "icon/");
  EXPECT_TRUE(app->needUpdate);
  EXPECT_FALSE(app->isdevelop);
  EXPECT_EQ(app->version_lst, "");
  // Just the path of the address is checked, which leaves the host part free to differ.
  EXPECT_EQ(app->uplog_url.find("/tovelin/api/dataCollection.php") != std::string::npos, true);
  // Fields without a default have no value until the file gives one.
  EXPECT_FALSE(app->language.has_value());
  EXPECT_FALSE(app->update_url.has_value());
  EXPECT_FALSE(app->clientVersion.has_value());
  EXPECT_EQ(PlatformSetting::Channel(), "0");
  EXPECT_EQ(PlatformSetting::DeviceId(), "d1");
  EXPECT_EQ(PlatformSetting::SDKTag(), "");
}

TEST_F(SettingsUserCopyTest, ExistingUserCopiesAreNeverReplaced) {
  engine::Application::SetPlatform(Platform::Android);
  Start();
  // Makes sure the first start seeded the copy that the rest of the test relies on.
  ASSERT_EQ(AppConfig::Instance()->clientVersion, "1.0.2");
  // A newer app ships other built-in copies; the user copies stay as they are.
  WriteFile(resourcesPath(), "Cfg/AppCfg.json", R"({"clientVersion": "9.9.9"})");
  WriteFile(resourcesPath(), "Cfg/PlatformCfg_mj.json", R"({"channel": "7"})");
  WriteFile(resourcesPath(), "Cfg/ServerLst.json", R"([])");
  // Read after the built-in list has changed but before the second start, so this is still the
  // text seeded by the first one.
  const std::string serverList = ReadFile(UserCfg() + "ServerLst.json");
  // Without dropping the loaded records, the second start could answer from memory and prove
  // nothing about the files.
  Forget();
  Start();
  EXPECT_EQ(AppConfig::Instance()->clientVersion, "1.0.2");
  EXPECT_EQ(PlatformSetting::Channel(), "1001");
  EXPECT_EQ(ReadFile(UserCfg() + "ServerLst.json"), serverList);
}

TEST_F(SettingsUserCopyTest, PlatformSettingsAndServerList) {
  // Before the platform settings exist, the accessors give the defaults.
  EXPECT_EQ(PlatformSetting::Channel(), "0");
  EXPECT_EQ(PlatformSetting::AppTag(), "");
  EXPECT_EQ(PlatformSetting::SDKTag(), "");
  EXPECT_EQ(PlatformSetting::DeviceId(), "");
  engine::Application::SetPlatform(Platform::Android);
  Start();
  EXPECT_EQ(PlatformSetting::Channel(), "1001");
  EXPECT_EQ(PlatformSetting::DeviceId(), "dev-7");
  EXPECT_EQ(PlatformSetting::AppTag(), "mjapp");
  EXPECT_EQ(PlatformSetting::SDKTag(), "");
  // The copies are the built-in texts with one line end.
  EXPECT_EQ(ReadFile(UserCfg() + "PlatformCfg.json"), ReadFile(resourcesPath() + "/Cfg/PlatformCfg_mj.json") + "\n");
  EXPECT_EQ(ReadFile(UserCfg() + "ServerLst.json"), ReadFile(resourcesPath() + "/Cfg/ServerLst.json") + "\n");
}

TEST_F(SettingsUserCopyTest, MissingBuiltinLeavesNoRecordUntilOneAppears) {
  engine::Application::SetPlatform(Platform::Android);
  fs::remove(resourcesPath() + "/Cfg/AppCfg.json");
  fs::remove(resourcesPath() + "/Cfg/PlatformCfg_mj.json");
  fs::remove(resourcesPath() + "/Cfg/ServerLst.json");
  Start();
  // The two configurations behave differently without a source. AppConfig has no instance at all,
  // while PlatformSetting has one that is not loaded and answers with defaults.
  EXPECT_EQ(AppConfig::Instance(), nullptr);
  EXPECT_FALSE(fs::exists(UserCfg() + "AppCfg.json"));
  EXPECT_FALSE(fs::exists(UserCfg() + "ServerLst.json"));
  EXPECT_FALSE(PlatformSetting::Instance()->loaded());
  EXPECT_EQ(PlatformSetting::Channel(), "0");
  // Every read while there is no record tries again.
  WriteFile(resourcesPath(), "Cfg/AppCfg.json", R"({"language": "fr"})");
  // No new start happens in between: Instance itself finds the new built-in file and loads it.
  ASSERT_NE(AppConfig::Instance(), nullptr);
  EXPECT_EQ(AppConfig::Instance()->language, "fr");
}

TEST_F(SettingsUserCopyTest, UnreadableUserCopyIsSetAsideAndSeededAgain) {
  // In the last case log is a number in the app configuration, so the text "three" makes that copy
  // unreadable. The platform configuration has no such member and accepts the same text.
  struct Case {
    const char* what;
    const char* text;          // the app configuration's copy
    const char* platformText;  // the platform configuration's copy
  } cases[] = {
      {"not JSON", "{\"log\": ", "{\"channel\""},
      {"empty file", "", ""},
      {"not an object", "[1, 2, 3]", "\"text\""},
      {"a member of the wrong kind", R"({"log": "three"})", R"({"log": "three"})"},
  };
  engine::Application::SetPlatform(Platform::Android);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    // A message left from the previous case would satisfy the log check below.
    engine::Debug::ClearRecent();
    // This also removes the .bad files of the previous case, so the ones found later belong to
    // this one.
    fs::remove_all(persistentPath() + "/mjgame");
    WriteFile(UserCfg(), "AppCfg.json", c.text);
    WriteFile(UserCfg(), "PlatformCfg.json", c.platformText);
    Start();
    ASSERT_NE(AppConfig::Instance(), nullptr);
    // The value comes from the built-in copy, so setting aside and seeding again both happen
    // within one start.
    EXPECT_EQ(AppConfig::Instance()->language, "zh");
    // The bad copies are kept for a look, not lost.
    EXPECT_EQ(ReadFile(UserCfg() + "AppCfg.json.bad"), c.text);
    if (std::string(c.platformText) != R"({"log": "three"})") {
      EXPECT_EQ(PlatformSetting::Channel(), "1001");
      EXPECT_EQ(ReadFile(UserCfg() + "PlatformCfg.json.bad"), c.platformText);
    } else {
      // Members the record does not have are ignored: this copy reads fine.
      EXPECT_EQ(PlatformSetting::Channel(), "0");
      EXPECT_FALSE(fs::exists(UserCfg() + "PlatformCfg.json.bad"));
    }
    EXPECT_TRUE(engine::Debug::RecentContains("set aside as " + UserCfg() + "AppCfg.json.bad", engine::LogType::Error));
    // The next start reads the new copy without complaint.
    engine::Debug::ClearRecent();
    // Forgetting the records makes the second start read the freshly seeded file, which must parse
    // without being set aside.
    Forget();
    Start();
    EXPECT_EQ(AppConfig::Instance()->language, "zh");
    EXPECT_FALSE(engine::Debug::RecentContains("set aside", engine::LogType::Error));
  }
}

// The bad copy is moved away even when nothing can replace it, which leaves its place free for a
// later seed. Instance tries again while there is no record, and that further attempt must leave
// the .bad file intact.
TEST_F(SettingsUserCopyTest, UnreadableCopyWithoutBuiltinGivesNoRecord) {
  engine::Application::SetPlatform(Platform::Android);
  fs::remove(resourcesPath() + "/Cfg/AppCfg.json");
  WriteFile(UserCfg(), "AppCfg.json", "garbage");
  Start();
  EXPECT_EQ(AppConfig::Instance(), nullptr);
  EXPECT_EQ(ReadFile(UserCfg() + "AppCfg.json.bad"), "garbage");
  EXPECT_FALSE(fs::exists(UserCfg() + "AppCfg.json"));
}

}  // namespace
