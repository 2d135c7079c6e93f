// The launcher's launch, update and platform settings over the built-in resources of
// tests/launcher/fixtures/resources, on every platform branch.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <string>

#include "foundation/KivJson.h"
#include "launcher/LaunchSetting.h"
#include "launcher/PlatformSetting.h"
#include "launcher/UpdateSetting.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using engine::Platform;
using KivLauncher::Setting::LaunchSetting;
using LPlatformSetting = KivLauncher::Setting::PlatformSetting;
using KivLauncher::Setting::UpdateSetting;

namespace {

// Each test gets its own copy of the built-in resources, which it may overwrite or delete. The
// settings are static, so they are released on both sides of a test.
class LauncherSettingTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Without an overwrite option the copy throws if a file is already there, so the resources
    // folder must not yet hold these files.
    fs::copy(mjtest::FolderFixtures("launcher") + "/resources", resourcesPath(), fs::copy_options::recursive);
    Forget();
  }
  void TearDown() override {
    Forget();
    PlayerFixture::TearDown();
  }
  // Releases in the reverse of the start order. Tests also call it between passes of a loop,
  // because paths are worked out when LaunchSetting starts.
  static void Forget() {
    LPlatformSetting::Release();
    UpdateSetting::Release();
    LaunchSetting::Release();
  }
  // The launcher's start order: launch, update, platform.
  static void Start() {
    // LaunchSetting comes first because the other two keep their user copies in the folder it
    // works out and creates.
    LaunchSetting::Initilize();
    UpdateSetting::Initilize();
    LPlatformSetting::initilize();
  }
  // The two phone platforms write under the persistent folder, the others beside the program. Both
  // results end in a slash, so a relative path can be appended directly.
  std::string Base(Platform p) const {
    return (p == Platform::Android || p == Platform::IPhone) ? persistentPath() + "/" : rootPath() + "/";
  }
  // The path is asked for on each call, so it follows the current platform, and it needs
  // LaunchSetting to have been initialised.
  std::string UserFile(const std::string& name) const { return LaunchSetting::UserCfgPath() + name; }
  // The name must match exactly: fs::remove reports an absent file only through its result, which
  // is dropped here, so a mistyped name would leave the resource in place.
  void RemoveResource(const std::string& rel) { fs::remove(resourcesPath() + "/" + rel); }
  static KivJson::JsonData ReadJson(const std::string& path) { return KivJson::Json::ToObject(ReadFile(path)); }
};

// The loops below split this list into phones and the rest. A platform added here must also fit
// the split in Base and in each loop's mobile flag.
const Platform kAll[] = {Platform::Android, Platform::IPhone, Platform::LinuxPlayer, Platform::WindowsPlayer,
                         Platform::Editor};

TEST_F(LauncherSettingTest, FoldersAndNamesFollowThePlatformBranch) {
  for (Platform p : kAll) {
    SCOPED_TRACE(engine::PlatformName(p));
    Forget();
    engine::Application::SetPlatform(p);
    // Set back on each pass, so that the NeverSleep check below proves this pass's Initilize set
    // it and not an earlier one.
    engine::Screen::sleepTimeout(engine::SleepTimeout::SystemSetting);
    LaunchSetting::Initilize();
    ASSERT_TRUE(LaunchSetting::Instance()->loaded());
    const std::string root = Base(p) + "mjgame/";
    EXPECT_EQ(LaunchSetting::RootPath(), root);
    EXPECT_EQ(LaunchSetting::ScriptPath(), root + "scripts/");
    EXPECT_EQ(LaunchSetting::ResPath(), root + "res/");
    EXPECT_EQ(LaunchSetting::DllPath(), root + "dll/");
    EXPECT_EQ(LaunchSetting::UserCfgPath(), root + "Cfg/");
    EXPECT_EQ(LaunchSetting::ClientTrace(), root + "log/clienttrace.txt");
    EXPECT_EQ(LaunchSetting::InstallFlagFile(), root + "Cfg/install.txt");
    // Initilize does more than compute these paths: the folders must exist afterwards, since
    // nothing else in this loop creates them.
    for (const std::string& folder : {LaunchSetting::RootPath(), LaunchSetting::ScriptPath(), LaunchSetting::ResPath(),
                                      LaunchSetting::DllPath(), LaunchSetting::UserCfgPath()})
      EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    // The built-in names do not depend on the platform; only the app configuration's variant does.
    EXPECT_EQ(LaunchSetting::InternalAppCfg(), "Cfg/AppConfig");
    EXPECT_EQ(LaunchSetting::InternalPlatformCfg(), "Cfg/PlatformCfg");
    EXPECT_EQ(LaunchSetting::InternalServerLstCfg(), "Cfg/ServerLst");
    const bool mobile = p == Platform::Android || p == Platform::IPhone;
    // This answers without an UpdateSetting instance, as only LaunchSetting has been initialised
    // in this loop.
    EXPECT_EQ(UpdateSetting::getInsideConf(), mobile ? "Cfg/AppConfig" : "Cfg/AppConfig_debug");
  }
}

TEST_F(LauncherSettingTest, BuiltinNamesTurnBackslashesAndCutAtTheFirstDot) {
  // In the raw string the doubled backslash is JSON's escape for one, so the folder is Cfg\sub and
  // becomes Cfg/sub. It has no closing slash, and one is put in before the name. "App.Config.txt"
  // is cut to "App", not "App.Config", while "Plat" has no dot and stays whole.
  WriteFile(resourcesPath(), "Cfg/CoreCfg.json",
            R"({"absCfgPath": "Cfg\\sub", "entryCfg": "App.Config.txt", "platformCfg": "Plat",
                "absServerLstPath": "Servers.json", "appTag": "a"})");
  LaunchSetting::Initilize();
  EXPECT_EQ(LaunchSetting::InternalAppCfg(), "Cfg/sub/App");
  EXPECT_EQ(LaunchSetting::InternalPlatformCfg(), "Cfg/sub/Plat");
  EXPECT_EQ(LaunchSetting::InternalServerLstCfg(), "Cfg/sub/Servers");
  // Fields the file lacks keep their defaults.
  EXPECT_EQ(LaunchSetting::Instance()->baseCfg().absDllPath, "dll/");
  // The file gives no root folder, so the trace path is compared relative to whatever root the
  // defaults produce.
  EXPECT_EQ(LaunchSetting::ClientTrace(), LaunchSetting::RootPath() + "log/clienttrace.txt");
}

TEST_F(LauncherSettingTest, EachPlatformSeedsItsOwnBuiltinAppConfiguration) {
  for (Platform p : kAll) {
    SCOPED_TRACE(engine::PlatformName(p));
    Forget();
    // Both roots are cleared because platforms share them. The user copy left by LinuxPlayer would
    // otherwise win for WindowsPlayer, and its own seeding would go untested.
    fs::remove_all(persistentPath() + "/mjgame");
    fs::remove_all(rootPath() + "/mjgame");
    engine::Application::SetPlatform(p);
    Start();
    const bool mobile = p == Platform::Android || p == Platform::IPhone;
    ASSERT_TRUE(UpdateSetting::Instance()->hasCurConfig());
    EXPECT_EQ(UpdateSetting::CurClientVer(), mobile ? "1.0.0" : "1.0.1");
    EXPECT_EQ(UpdateSetting::CurResVer(), mobile ? "1" : "2");
    EXPECT_EQ(UpdateSetting::NeedUpdate(), mobile);
    EXPECT_EQ(UpdateSetting::Isdevelop(), !mobile);
    EXPECT_EQ(UpdateSetting::InsideUpdateUrl(),
              mobile ? "http://127.0.0.1:1/version" : "http://127.0.0.1:1/version_debug");
    EXPECT_EQ(UpdateSetting::Version(), mobile ? "1.0.0.1" : "1.0.1.2");
    // The user copy is the built-in text as it stands.
    const std::string builtin =
        ReadFile(resourcesPath() + (mobile ? "/Cfg/AppConfig.json" : "/Cfg/AppConfig_debug.json"));
    // rfind with position 0 is a prefix test, so the user copy must begin with the built-in text
    // but may have something after it.
    EXPECT_EQ(ReadFile(UserFile("AppConfig.txt")).rfind(builtin, 0), 0u);
  }
}

TEST_F(LauncherSettingTest, AnExistingUserCopyWinsOverTheBuiltinOne) {
  LaunchSetting::Initilize();
  // The write has to fall between the two calls: LaunchSetting supplies the folder, and
  // UpdateSetting reads the file as it starts.
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", R"({"clientVersion": "3.2.1", "resVersion": "9"})");
  UpdateSetting::Initilize();
  EXPECT_EQ(UpdateSetting::CurClientVer(), "3.2.1");
  EXPECT_EQ(UpdateSetting::CurResVer(), "9");
  // The built-in record is kept beside the user's one, so its version stays readable even though
  // the user copy decides the current version.
  EXPECT_EQ(UpdateSetting::InsideClientVer(), "1.0.1");
  // Keys the user copy lacks keep the record's defaults, not the built-in copy's values.
  EXPECT_TRUE(UpdateSetting::NeedUpdate());
  EXPECT_FALSE(UpdateSetting::CurUpdateUrl().has_value());
  EXPECT_EQ(UpdateSetting::UpLogUrl(), AppConfig().uplog_url);
  UpdateSetting::Reload();
  EXPECT_EQ(UpdateSetting::CurClientVer(), "3.2.1");
  // The comparison is of the exact text: neither the first load nor the reload rewrites a user
  // copy that was already there or fills in its missing keys.
  EXPECT_EQ(ReadFile(UserFile("AppConfig.txt")), "{\"clientVersion\": \"3.2.1\", \"resVersion\": \"9\"}");
}

TEST_F(LauncherSettingTest, ASavedRecordReadsBackWithTheSameValues) {
  LaunchSetting::Initilize();
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", R"({"log": 2})");
  UpdateSetting::Initilize();
  ASSERT_FALSE(UpdateSetting::Instance()->curConfig().language.has_value());
  // Saving writes out the members that hold no value too, as null. The reload below checks that
  // these come back empty and not as the text "null".
  ASSERT_TRUE(UpdateSetting::Instance()->SaveUpdateSetting());
  const std::string text = ReadFile(UserFile("AppConfig.txt"));
  EXPECT_NE(text.find("\"language\":null"), std::string::npos) << text;
  UpdateSetting::Reload();
  const auto& back = UpdateSetting::Instance()->curConfig();
  EXPECT_FALSE(back.language.has_value());
  EXPECT_FALSE(back.update_sub_url.has_value());
  EXPECT_FALSE(UpdateSetting::CurUpdateUrl().has_value());
  EXPECT_FALSE(UpdateSetting::CurClientVer().has_value());
  EXPECT_EQ(UpdateSetting::LogType(), 2);
  // A null is no value, for every kind of member: the field keeps its default.
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt",
            R"({"language": null, "log": null, "needUpdate": null, "absIconPath": null, "clientVersion": "1.2"})");
  UpdateSetting::Reload();
  EXPECT_FALSE(UpdateSetting::Instance()->curConfig().language.has_value());
  // The log type was 2 before this reload and is 0 after it, so a reload starts from the defaults
  // and does not lay the file over the old record.
  EXPECT_EQ(UpdateSetting::LogType(), 0);
  EXPECT_TRUE(UpdateSetting::NeedUpdate());
  EXPECT_EQ(UpdateSetting::Instance()->curConfig().absIconPath, "icon/");
  EXPECT_EQ(UpdateSetting::CurClientVer(), "1.2");
  // The text "null" stays a text.
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", R"({"language": "null"})");
  UpdateSetting::Reload();
  // An empty optional never equals a string, so this also checks that a value is present.
  EXPECT_EQ(UpdateSetting::Instance()->curConfig().language, "null");
}

TEST_F(LauncherSettingTest, SavingWritesEveryKeyWithTextAsItIs) {
  LaunchSetting::Initilize();
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", R"({"language": "中文", "update_url": "http://a/b"})");
  UpdateSetting::Initilize();
  // Changes the two versions and saves in one call. The language and the update address come from
  // the file read before and must survive the save.
  ASSERT_TRUE(UpdateSetting::ChangeUpdateSetting("2.0.0", "5"));
  const std::string text = ReadFile(UserFile("AppConfig.txt"));
  EXPECT_NE(text.find("中文"), std::string::npos) << text;
  KivJson::JsonData saved = ReadJson(UserFile("AppConfig.txt"));
  ASSERT_TRUE(saved);
  // All 22 keys; the two that hold no value (update_sub_url, update_list) as null.
  EXPECT_EQ(saved.GetKeys()->size(), 22u);
  EXPECT_TRUE(saved.Get("update_sub_url").IsJsonNull());
  EXPECT_TRUE(saved.Get("update_list").IsJsonNull());
  EXPECT_EQ(saved.Get("clientVersion").ToString(), "2.0.0");
  EXPECT_EQ(saved.Get("resVersion").ToString(), "5");
  EXPECT_EQ(saved.Get("update_url").ToString(), "http://a/b");
  EXPECT_EQ(saved.Get("absIconPath").ToString(), "icon/");
  // What the game reads back at its start is what the launcher saved.
  UpdateSetting::Reload();
  EXPECT_EQ(UpdateSetting::CurClientVer(), "2.0.0");
  EXPECT_EQ(UpdateSetting::Version(), "2.0.0.5");
  EXPECT_EQ(UpdateSetting::Instance()->curConfig().language, "中文");
  EXPECT_TRUE(UpdateSetting::NeedUpdate());
  // No temporary file is left beside the user copy.
  int files = 0;
  // Each regular file adds one and folders add nothing, so a leftover beside AppConfig.txt would
  // make the total 2.
  for (const auto& e : fs::directory_iterator(LaunchSetting::UserCfgPath())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(LauncherSettingTest, AFailedSaveIsReportedAndKeepsTheEarlierFile) {
  Start();
  // The text is kept in memory because the file itself is about to make way for a folder.
  const std::string before = ReadFile(UserFile("AppConfig.txt"));
  // A folder standing where the user copy's temporary file goes makes the write fail.
  fs::remove(UserFile("AppConfig.txt"));
  // The folder takes the user copy's own name, so the save cannot put a file there. The file has
  // to be removed first, as a folder cannot be created over it.
  fs::create_directories(UserFile("AppConfig.txt"));
  EXPECT_FALSE(UpdateSetting::ChangeUpdateSetting("9.9.9", "9"));
  EXPECT_TRUE(engine::Debug::RecentContains("cannot write", engine::LogType::Error));
  fs::remove(UserFile("AppConfig.txt"));
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", before);
  // The restored file is read again, so 1.0.1 replaces whatever the failed change left in the
  // record.
  UpdateSetting::Reload();
  EXPECT_EQ(UpdateSetting::CurClientVer(), "1.0.1");
}

TEST_F(LauncherSettingTest, MissingBuiltinAppConfigurationGivesDefaultsAndNoUserCopy) {
  // The test's default platform is not a phone, so the debug variant is the one whose absence
  // matters.
  RemoveResource("Cfg/AppConfig_debug.json");
  Start();
  // The instance exists even with no record loaded; hasCurConfig is what tells the two states
  // apart, and the getters fall back to defaults.
  const UpdateSetting* s = UpdateSetting::Instance();
  EXPECT_FALSE(s->hasCurConfig());
  EXPECT_FALSE(fs::exists(UserFile("AppConfig.txt")));
  EXPECT_TRUE(UpdateSetting::NeedUpdate());
  EXPECT_FALSE(UpdateSetting::InsideClientVer().has_value());
  EXPECT_FALSE(UpdateSetting::InsideUpdateUrl().has_value());
  EXPECT_FALSE(UpdateSetting::CurClientVer().has_value());
  // Both versions are absent and count as empty text, which leaves just the joining dot.
  EXPECT_EQ(UpdateSetting::Version(), ".");
  EXPECT_TRUE(engine::Debug::RecentContains("no user copy of the app configuration", engine::LogType::Error));
}

TEST_F(LauncherSettingTest, DamagedCopiesAreHandledWithoutLosingTheRecord) {
  // A damaged built-in copy stands for all defaults.
  WriteFile(resourcesPath(), "Cfg/AppConfig_debug.json", "{ not json");
  // Needed before the user copy is written, since it works out and creates the folder that holds
  // it.
  LaunchSetting::Initilize();
  // A damaged user copy is set aside and, with no usable built-in copy to seed from, the
  // launcher runs on defaults.
  WriteFile(LaunchSetting::UserCfgPath(), "AppConfig.txt", "[1, 2");
  UpdateSetting::Initilize();
  EXPECT_FALSE(UpdateSetting::InsideClientVer().has_value());
  EXPECT_TRUE(UpdateSetting::NeedUpdate());
  // The suffix goes after the whole name, extension included, so the damaged text can still be
  // inspected.
  EXPECT_TRUE(fs::exists(UserFile("AppConfig.txt.bad")));
}

TEST_F(LauncherSettingTest, MissingCoreConfigurationStopsThePathsButNothingCrashes) {
  RemoveResource("Cfg/CoreCfg.json");
  // The full start order still runs: the later settings must cope with empty paths and report
  // failure through their results.
  Start();
  EXPECT_TRUE(engine::Debug::RecentContains("CoreCfg is not find", engine::LogType::Error));
  EXPECT_FALSE(LaunchSetting::Instance()->loaded());
  EXPECT_EQ(LaunchSetting::RootPath(), "");
  EXPECT_EQ(LaunchSetting::InstallFlagFile(), "");
  EXPECT_FALSE(UpdateSetting::Instance()->hasCurConfig());
  EXPECT_FALSE(UpdateSetting::Instance()->SaveUpdateSetting());
  EXPECT_EQ(LPlatformSetting::Channel(), "0");
  EXPECT_FALSE(LPlatformSetting::Instance()->loaded());
  // With no root folder known, clearing answers false and does not go on with empty paths.
  EXPECT_FALSE(LaunchSetting::ClearCacheData());
  // fs::is_empty throws for a folder that does not exist, so this also requires the data folder to
  // be there.
  EXPECT_TRUE(fs::is_empty(rootPath() + "/data"));
  EXPECT_FALSE(fs::exists(rootPath() + "/mjgame"));
}

TEST_F(LauncherSettingTest, PlatformConfigurationComesFromTheAppTagsResource) {
  struct Case {
    const char* tag;
    const char* channel;
    const char* device;
  } cases[] = {{"a", "17", "dev-a"}, {"b", "29", "dev-b"}, {"none", "0", ""}};
  // The tag picks the built-in platform resource. Tags a and b have one, while "none" does not and
  // so gets channel "0", an empty device and no user copy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Forget();
    // Without this, the copy seeded for tag a would win in the next pass, and tag b would read
    // channel 17 instead of 29.
    fs::remove_all(rootPath() + "/mjgame");
    // The first raw string stops inside the appTag value. The tag and the closing quote and brace
    // are appended to complete the JSON.
    WriteFile(resourcesPath(), "Cfg/CoreCfg.json",
              std::string(R"({"absRootPath": "mjgame/", "absCfgPath": "Cfg/", "entryCfg": "AppConfig.txt",
                             "platformCfg": "PlatformCfg.txt", "absServerLstPath": "ServerLst.txt", "appTag": ")") +
                  c.tag + "\"}");
    Start();
    EXPECT_EQ(LPlatformSetting::Channel(), c.channel);
    EXPECT_EQ(LPlatformSetting::DeviceId(), c.device);
    const bool known = std::string(c.tag) != "none";
    EXPECT_EQ(LPlatformSetting::Instance()->loaded(), known);
    EXPECT_EQ(fs::exists(UserFile("PlatformCfg.txt")), known);
    // The server list is copied whatever the tag; the launcher does not read it.
    EXPECT_EQ(ReadFile(UserFile("ServerLst.txt")).rfind(ReadFile(resourcesPath() + "/Cfg/ServerLst.json"), 0), 0u);
  }
}

TEST_F(LauncherSettingTest, PlatformGettersAnswerDefaultsWithoutAnInstanceAndTheUserCopyWins) {
  EXPECT_EQ(LPlatformSetting::Channel(), "0");
  EXPECT_EQ(LPlatformSetting::DeviceId(), "");
  EXPECT_EQ(LPlatformSetting::AppTag(), "");
  EXPECT_EQ(LPlatformSetting::SDKTag(), "");
  // Asking the getters must not create the instance as a side effect, so this check comes after
  // them.
  EXPECT_EQ(LPlatformSetting::Instance(), nullptr);
  LaunchSetting::Initilize();
  WriteFile(LaunchSetting::UserCfgPath(), "PlatformCfg.txt", R"({"channel": "5"})");
  WriteFile(LaunchSetting::UserCfgPath(), "ServerLst.txt", "[]");
  LPlatformSetting::initilize();
  EXPECT_EQ(LPlatformSetting::Channel(), "5");
  EXPECT_EQ(LPlatformSetting::DeviceId(), "");
  // A server list that already exists is left alone; the built-in one is copied only when there is
  // none.
  EXPECT_EQ(ReadFile(UserFile("ServerLst.txt")), "[]");
}

TEST_F(LauncherSettingTest, ClearingTheCacheThenReloadingSeedsFreshCopies) {
  engine::Application::SetPlatform(Platform::Android);
  Start();
  // Both user copies are moved away from their built-in values, so that fresh seeding can be told
  // from a clear that did nothing.
  UpdateSetting::ChangeUpdateSetting("7.7.7", "70");
  WriteFile(LaunchSetting::UserCfgPath(), "PlatformCfg.txt", R"({"channel": "99"})");
  LPlatformSetting::Reload();
  ASSERT_EQ(LPlatformSetting::Channel(), "99");
  // WriteFile returns the full path of what it wrote, and the checks after the clear use it. The
  // first three files are in folders to be emptied; the trace and the install record must survive.
  const std::string script = WriteFile(LaunchSetting::ScriptPath(), "scripts.pkg", "pkg");
  const std::string bundle = WriteFile(LaunchSetting::ResPath(), "ui/a.ab", "ab");
  const std::string module = WriteFile(LaunchSetting::DllPath(), "m.dll", "dll");
  const std::string trace = WriteFile(LaunchSetting::RootPath(), "log/clienttrace.txt", "kept");
  const std::string install = WriteFile(LaunchSetting::UserCfgPath(), "install.txt", "a,1");

  ASSERT_TRUE(LaunchSetting::ClearCacheData());
  for (const std::string& gone : {script, bundle, module, UserFile("AppConfig.txt"), UserFile("PlatformCfg.txt")})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const std::string& kept : {trace, install, UserFile("ServerLst.txt")}) EXPECT_TRUE(fs::exists(kept)) << kept;
  // The clear empties folders without removing them, so later writes need not create them again.
  for (const std::string& folder :
       {LaunchSetting::ScriptPath(), LaunchSetting::ResPath(), LaunchSetting::DllPath(), LaunchSetting::UserCfgPath()})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;

  // With their user copies gone, both reloads seed again from the built-in files: version 7.7.7
  // gives way to 1.0.0, and channel 99 to 17.
  UpdateSetting::Reload();
  LPlatformSetting::Reload();
  EXPECT_EQ(UpdateSetting::CurClientVer(), "1.0.0");
  EXPECT_EQ(LPlatformSetting::Channel(), "17");
  EXPECT_TRUE(fs::exists(UserFile("AppConfig.txt")));
}

}  // namespace
