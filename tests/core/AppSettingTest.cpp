// The core configuration and the folders it resolves, on every platform branch.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/PlatformSetting.h"
#include "core/SettingFiles.h"
#include "core/SettingsFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"

namespace fs = std::filesystem;
using engine::Platform;

namespace {

// Each case puts a core configuration in place, sometimes picks a platform or a data path, then
// runs AppSetting::initilize and reads back the static AppPath strings and the AppSetting getters
// it filled. Inputs have to be set before that call, because a second initilize keeps the first
// result. A test that wants several rounds therefore calls Forget before each one. The two plain
// SettingFilesTest cases need none of this state: they check the text rules for joining paths and
// for naming built-in files.
class AppSettingTest : public SettingsFixture {
 protected:
  // Call this before initilize; once an instance exists, later text in this file changes nothing.
  void WriteCoreCfg(const std::string& json) { WriteFile(resourcesPath(), "Cfg/CoreCfg.json", json); }
  // The base folder of the desktop and editor branches: the folder that holds the data folder.
  std::string DesktopBase() const { return rootPath() + "/"; }
  // On the Android and iPhone branches the persistent folder itself is the base, not its parent.
  std::string MobileBase() const { return persistentPath() + "/"; }
};

// A slash is added only when the left side has text and does not end in one. An absolute right
// side replaces the left, so "root" with "/abs/x" gives "/abs/x". Slashes already present are not
// collapsed: "root//" with "x" stays "root//x".
TEST(SettingFilesTest, JoinPathRules) {
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  } cases[] = {
      {"root", "cfg/", "root/cfg/"}, {"root/", "cfg/", "root/cfg/"}, {"root/", "", "root/"},
      {"", "cfg/", "cfg/"},          {"root", "/abs/x", "/abs/x"},   {"root//", "x", "root//x"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingFiles::JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

// The cut is at the first dot of the file name, not at the last: "App.Cfg.json" becomes "App". The
// folder gets a closing slash if it lacks one, so "Cfg\sub" with that file gives "Cfg/sub/App".
TEST(SettingFilesTest, BuiltinNameCutsAtTheFirstDotAndTurnsBackslashes) {
  EXPECT_EQ(SettingFiles::BuiltinName("Cfg/", "AppCfg.json"), "Cfg/AppCfg");
  EXPECT_EQ(SettingFiles::BuiltinName("Cfg\\sub", "App.Cfg.json"), "Cfg/sub/App");
  EXPECT_EQ(SettingFiles::BuiltinName("Cfg", "NoDot"), "Cfg/NoDot");
}

TEST_F(AppSettingTest, FoldersFollowThePlatformBranch) {
  struct Case {
    Platform platform;
    bool mobile;
  } cases[] = {{Platform::Android, true},
               {Platform::IPhone, true},
               {Platform::LinuxPlayer, false},
               {Platform::WindowsPlayer, false},
               {Platform::Editor, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::PlatformName(c.platform));
    // Without this the second round would keep the folders resolved for the first platform.
    Forget();
    engine::Application::SetPlatform(c.platform);
    AppSetting::initilize();
    // Only the base differs between the branches; everything from "mjgame/" down has the same
    // layout on all five platforms.
    const std::string root = (c.mobile ? MobileBase() : DesktopBase()) + "mjgame/";
    EXPECT_EQ(AppPath::RootPath, root);
    EXPECT_EQ(AppPath::ScriptPath, root + "scripts/");
    EXPECT_EQ(AppPath::LogPath, root + "log/");
    EXPECT_EQ(AppPath::UserCfgPath, root + "Cfg/");
    EXPECT_EQ(AppPath::ResPath, root + "res/");
    EXPECT_EQ(AppPath::ClientTrace, root + "log/clienttrace.txt");
    // The table folders lie under the script folder, not the root.
    EXPECT_EQ(AppPath::ConfigPath, root + "scripts/config/");
    EXPECT_EQ(AppPath::MapNavConfigPath, root + "scripts/data/airwall/");
    EXPECT_EQ(AppPath::MapAreaConfigPath, root + "scripts/data/scenearea/");
    const AppSetting* s = AppSetting::Instance();
    ASSERT_NE(s, nullptr);
    // The instance getters and the AppPath statics must agree, since callers may read either.
    EXPECT_EQ(s->rootPath(), AppPath::RootPath);
    EXPECT_EQ(s->clientTrace(), AppPath::ClientTrace);
    // Resolving is not enough: initilize must also have made these folders on disk.
    for (const auto& folder :
         {AppPath::RootPath, AppPath::ScriptPath, AppPath::LogPath, AppPath::ResPath, AppPath::UserCfgPath})
      EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
}

// The base is normally what precedes the last folder of the data path. "gamedata" has no slash to
// cut at, so it is used whole, and joining it with an empty root text adds no slash either.
TEST_F(AppSettingTest, DataFolderWithoutSlashIsTheWholeBase) {
  engine::Application::SetDataPath("gamedata");
  WriteCoreCfg(R"({"absRootPath": "", "absScriptPath": ""})");
  AppSetting::initilize();
  EXPECT_EQ(SettingFiles::BaseFolder(), "gamedata");
  EXPECT_EQ(AppPath::RootPath, "gamedata");
}

TEST_F(AppSettingTest, ResolvedNamesAndValues) {
  // Starts from a different value, so that NeverSleep below can only come from initilize.
  engine::Screen::sleepTimeout(engine::SleepTimeout::SystemSetting);
  AppSetting::initilize();
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  // Built-in names carry the folder and lose the extension, while the getters for plain file names
  // further down keep ".json" and have no folder.
  EXPECT_EQ(AppSetting::InternalAppCfg(), "Cfg/AppCfg");
  EXPECT_EQ(AppSetting::InternalPlatformCfg(), "Cfg/PlatformCfg");
  EXPECT_EQ(AppSetting::InternalSDKCfg(), "Cfg/SDKCfg_mj");
  EXPECT_EQ(AppSetting::InternalServerLst(), "Cfg/ServerLst");
  EXPECT_EQ(AppSetting::AppCfg(), "AppCfg.json");
  EXPECT_EQ(AppSetting::PlatformCfg(), "PlatformCfg.json");
  EXPECT_EQ(AppSetting::ServerLstCfg(), "ServerLst.json");
  EXPECT_EQ(AppSetting::AppServerLst(), "ServerLst.json");
  EXPECT_EQ(AppSetting::InstallFile(), "install.txt");
  EXPECT_EQ(AppSetting::AbsCfgPath(), "Cfg/");
  EXPECT_EQ(AppSetting::AbsUserPath(), "Cfg/");
  EXPECT_EQ(AppSetting::AbsConfigPath(), "config/");
  // This is the root text followed by the log text, "mjgame/" and "log/", not a full path.
  EXPECT_EQ(AppSetting::AbsLogPath(), "mjgame/log/");
  EXPECT_EQ(AppSetting::EntryFile(), "main.lua");
  EXPECT_EQ(AppSetting::AltasConfFile(), "AtlasConf");
  EXPECT_EQ(AppSetting::BuildFrom(), "ci");
  EXPECT_EQ(AppSetting::PkgFile(), "scripts.pkg");  // defaults for members the file lacks
  EXPECT_EQ(AppSetting::InternalRes(), "res.zip");
  EXPECT_EQ(AppSetting::ResMainfest(), "res.mainfest");
  EXPECT_EQ(AppSetting::AppTag(), "mj");
  EXPECT_EQ(AppSetting::SdkTag(), "wx");
  EXPECT_EQ(AppSetting::Instance()->coreCfg().absDllPath, "dll/");
  EXPECT_FLOAT_EQ(AppSetting::SCREEN_RATIO, 16.0f / 9.0f);
  EXPECT_EQ(AppSetting::CAM_FOV, 60);
}

// AbsLogPath puts the two configured texts together as they are, "game" and "log/" giving
// "gamelog/". LogPath goes through the joining rule, which adds the missing slash, so the two
// disagree unless the configured root ends in a slash.
TEST_F(AppSettingTest, LogPathTextRunsTogetherWithoutASlash) {
  WriteCoreCfg(R"({"absRootPath": "game", "absLogPath": "log/"})");
  AppSetting::initilize();
  EXPECT_EQ(AppSetting::AbsLogPath(), "gamelog/");
  EXPECT_EQ(AppPath::LogPath, DesktopBase() + "game/log/");
}

TEST_F(AppSettingTest, AbsoluteRootReplacesTheBase) {
  const std::string abs = tempPath() + "/elsewhere";
  // The raw string is closed and reopened around the path, so the file holds the real temporary
  // folder as the value of absRootPath.
  WriteCoreCfg(R"({"absRootPath": ")" + abs + R"(", "absScriptPath": "s"})");
  AppSetting::initilize();
  EXPECT_EQ(AppPath::RootPath, abs);
  // "s" has no closing slash and none is added, unlike the usual "scripts/".
  EXPECT_EQ(AppPath::ScriptPath, abs + "/s");
  // The test never creates "elsewhere", so both levels must be made by initilize.
  EXPECT_TRUE(fs::is_directory(abs + "/s"));
}

// An instance exists even when nothing was read, so a non-null Instance is no proof of usable
// settings; loaded() tells the two apart. Getters and paths then give empty text.
TEST_F(AppSettingTest, MissingCoreCfgResolvesNothing) {
  fs::remove(resourcesPath() + "/Cfg/CoreCfg.json");
  AppSetting::initilize();
  EXPECT_TRUE(engine::Debug::RecentContains("CoreCfg is not find", engine::LogType::Error));
  ASSERT_NE(AppSetting::Instance(), nullptr);
  EXPECT_FALSE(AppSetting::Instance()->loaded());
  EXPECT_EQ(AppPath::RootPath, "");
  EXPECT_EQ(AppSetting::InternalAppCfg(), "");
  EXPECT_EQ(AppConfig::Instance(), nullptr);
  // PlatformSetting can still be initialised without a core configuration and answers channel "0".
  PlatformSetting::initilize();
  EXPECT_EQ(PlatformSetting::Channel(), "0");
}

TEST_F(AppSettingTest, UnreadableCoreCfgIsReportedAndResolvesNothing) {
  // This is valid JSON but an array, so it fails for its shape. The message differs from the one
  // for a missing file.
  WriteCoreCfg(R"(["not", "an", "object"])");
  AppSetting::initilize();
  EXPECT_TRUE(engine::Debug::RecentContains("Cfg/CoreCfg does not read", engine::LogType::Error));
  EXPECT_FALSE(AppSetting::Instance()->loaded());
  EXPECT_EQ(AppPath::RootPath, "");
}

TEST_F(AppSettingTest, FolderFailureIsLoggedWithPathsAlreadyResolved) {
  engine::Application::SetPlatform(Platform::Android);
  // The persistent folder is a plain file, so no folder can be made under it.
  const std::string blocker = WriteFile(rootPath(), "blocker", "x");
  // Must come before initilize, which reads the persistent folder as the base on Android.
  engine::Application::SetPersistentDataPath(blocker);
  AppSetting::initilize();
  EXPECT_TRUE(engine::Debug::RecentContains("初始化失败 ", engine::LogType::Error));
  // Paths and names are assigned before the folders are made, so a failure leaves them all filled
  // in. A non-empty path does not prove that its folder exists.
  EXPECT_EQ(AppPath::RootPath, blocker + "/mjgame/");
  EXPECT_EQ(AppPath::MapAreaConfigPath, blocker + "/mjgame/scripts/data/scenearea/");
  EXPECT_EQ(AppSetting::InternalAppCfg(), "Cfg/AppCfg");
}

TEST_F(AppSettingTest, SecondInitilizeKeepsTheFirstAndReleaseKeepsPaths) {
  AppSetting::initilize();
  const AppSetting* first = AppSetting::Instance();
  // The new text is never read: the same instance stays and the root keeps "mjgame/".
  WriteCoreCfg(R"({"absRootPath": "other/"})");
  AppSetting::initilize();
  EXPECT_EQ(AppSetting::Instance(), first);
  EXPECT_EQ(AppPath::RootPath, DesktopBase() + "mjgame/");
  // Release drops the instance, after which the getters give empty text, but the AppPath statics
  // keep their last values.
  AppSetting::Release();
  EXPECT_EQ(AppSetting::Instance(), nullptr);
  EXPECT_EQ(AppSetting::AppTag(), "");
  EXPECT_EQ(AppPath::RootPath, DesktopBase() + "mjgame/");
}

// The marker is the version text with the platform's own line end: "1.0.2" and "\n" on Linux,
// "1.0.2" and "\r\n" on Windows.
TEST_F(AppSettingTest, InstallMarkerAndFrameRate) {
  struct Case {
    Platform platform;
    const char* lineEnd;
  } cases[] = {{Platform::LinuxPlayer, "\n"}, {Platform::WindowsPlayer, "\r\n"}};
  for (const auto& c : cases) {
    Forget();
    engine::Application::SetPlatform(c.platform);
    AppSetting::initilize();
    // Needs a finished initilize, because the marker goes into the resolved user configuration
    // folder.
    AppSetting::InstallApp("1.0.2");
    EXPECT_EQ(ReadFile(AppPath::UserCfgPath + "install.txt"), std::string("1.0.2") + c.lineEnd);
  }
  AppSetting::SetFrameRate(30);
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
}

}  // namespace
