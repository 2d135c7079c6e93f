// The facade's helpers and tags, and the share service's key from the SDK settings.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <iterator>
#include <utility>

#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/PlatformSetting.h"
#include "foundation/DebugTool.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "services/PhoneFixture.h"
#include "services/SDKLuaCallCmd.h"

// Compares the facade's helpers with fixed expected values, some by direct C++ call, some from
// Lua, some both ways. Tests that need other settings go through Settings, which rebuilds the
// resource folder and reloads AppSetting. Code that reads those settings has to start after that
// call. Settings, platform, plug-in and agent live in static state shared by the tests, so a test
// resets what it depends on before it checks.
class SDKExtendTest : public PhoneFixture {
 protected:
  // The test settings' built-in resources, with the given file added or replaced.
  void Settings(const std::string& rel, const std::string& json) {
    // The copy comes before the write, since overwrite_existing would otherwise put the stock file
    // back over the given one. A file that exists only because an earlier call added it is not
    // removed.
    std::filesystem::copy(std::string(MJ_FIXTURES) + "/core/resources", resourcesPath(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    WriteFile(resourcesPath(), rel, json);
    // Loading comes last, so that the file just written is already in place.
    AppSetting::initilize();
  }
  // The settings singletons are released after each test, also where a test never loaded them, so
  // that one test's JSON cannot reach the next. The base fixture is torn down after them.
  void TearDown() override {
    PlatformSetting::Release();
    AppConfig::Release();
    AppSetting::Release();
    AppPath::Clear();
    PhoneFixture::TearDown();
  }
};

TEST_F(SDKExtendTest, Md5IsLowerCaseHex) {
  struct Case {
    const char* text;
    const char* md5;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"麻将", "697b38158afa896b48d8b605112771f6"}};
  for (const auto& c : cases) EXPECT_EQ(SDKExtend::GetStrMd5(c.text), c.md5) << c.text;
  // One row again through the binding, which has to hand Lua the same string as the C++ call.
  Lua("assert(SDKExtend.GetStrMd5('abc') == '900150983cd24fb0d6963f7d28e17f72')");
}

TEST_F(SDKExtendTest, UrlEncodeAndBase64Decode) {
  // The engine's escaping, byte for byte: letters, digits and "-_.~" stay, a space is "+",
  // every other byte (UTF-8 bytes one by one) "%" and two upper-case hexadecimal digits.
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {{"", ""},
               {"AZaz09-_.~", "AZaz09-_.~"},
               {"a b  c", "a+b++c"},
               {"!*'();:@&=+$,/?#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D"},
               {"100%", "100%25"},
               {"a\nb\t", "a%0Ab%09"},
               {"é", "%C3%A9"},
               {"a b&c=麻/~-_.", "a+b%26c%3D%E9%BA%BB%2F~-_."},
               {"😀", "%F0%9F%98%80"}};
  for (const auto& c : cases) EXPECT_EQ(SDKExtend::GetUrlEncode(c.text), c.encoded) << c.text;
  Lua("assert(SDKExtend.GetUrlEncode('麻 将') == '%E9%BA%BB+%E5%B0%86')");
  // Eight Base64 characters carry 48 bits, which is six bytes: two characters of three UTF-8 bytes
  // each.
  Lua("assert(SDKExtend.GetBase64Decode('6bq75bCG') == '麻将')");
  Lua("assert(SDKExtend.GetBase64Decode('') == '')");
  // A decoding failure has to reach the script as an error that pcall can catch, with a message
  // that names Base64. The space and "!" are outside the Base64 alphabet.
  Lua(R"(
    local ok, err = pcall(SDKExtend.GetBase64Decode, 'not base64!')
    assert(not ok and tostring(err):find('Base64'), tostring(err))
  )");
}

TEST_F(SDKExtendTest, PlatformTagsAndNetworkStatus) {
  struct Case {
    engine::Platform platform;
    const char* tag;
    bool mobile;
  } cases[] = {{engine::Platform::Android, "android", true},
               {engine::Platform::IPhone, "ios", true},
               {engine::Platform::WindowsPlayer, "pc", false},
               {engine::Platform::LinuxPlayer, "pc", false},
               {engine::Platform::Editor, "pc", false}};
  // The platform is global state, and the loop leaves it at the last row, Editor, for the network
  // checks below.
  for (const auto& c : cases) {
    engine::Application::SetPlatform(c.platform);
    EXPECT_EQ(SDKExtend::GetMobilePlatformTag(), c.tag);
    EXPECT_EQ(SDKExtend::isMobilePlatform(), c.mobile);
  }
  // Read before the test sets any reachability, so 2 is the code for the state the test starts in.
  // Carrier data then gives 1 and no connection 0.
  Lua("assert(SDKExtend.GetNetWorkStatus() == 2)");
  engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Lua("assert(SDKExtend.GetNetWorkStatus() == 1)");
  engine::Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
  Lua("assert(SDKExtend.GetNetWorkStatus() == 0)");
}

TEST_F(SDKExtendTest, OpenAppTakesEitherFormAndDoesNothing) {
  Lua("SDKExtend.OpenApp('weixin://'); SDKExtend.OpenApp('weixin', 'weixin://dl')");
  EXPECT_TRUE(engine::Application::openedURLs().empty());
}

TEST_F(SDKExtendTest, ShareServiceKeyAndSecretComeFromTheSdkSettings) {
  Settings("Cfg/SDKCfg_mj.json", R"({"shareAppKey": "key-from-cfg", "shareAppSecret": "s3cr3t"})");
  // The fixture's share object is removed first, because Init leaves an existing component as it
  // is and the new key would not be read.
  ShareUtil::Reset();
  // The object has to be gone at once, as no frame passes before Init runs.
  engine::Object::DestroyImmediate(engine::GameObject::Find(ShareUtil::kObjectName));
  ShareUtil::Init();
  ASSERT_NE(ShareUtil::shareService(), nullptr);
  EXPECT_EQ(ShareUtil::shareService()->appKey, "key-from-cfg");
  EXPECT_EQ(ShareUtil::shareService()->appSecret, "s3cr3t");
}

TEST_F(SDKExtendTest, PrintToConsoleOnlyInDevelopBuilds) {
  // The printed lines are kept in static storage, so older ones are dropped before counting.
  KivUtils::DebugTool::Clear();
  Lua("SDKExtend.PrintToConsole('a', 1, nil, true)");
  EXPECT_TRUE(KivUtils::DebugTool::Lines().empty());
  Settings("Cfg/AppCfg_debug.json", R"({"isdevelop": true})");
  ASSERT_NE(AppConfig::Instance(), nullptr);
  ASSERT_TRUE(AppConfig::Instance()->isdevelop);
  Lua("SDKExtend.PrintToConsole('a', 1, nil, true)");
  ASSERT_EQ(KivUtils::DebugTool::Lines().size(), 1u);
  // One call makes one line: the arguments are joined by a comma with two spaces on each side, nil
  // is written as "null" and true as "True".
  EXPECT_EQ(KivUtils::DebugTool::Lines().back(), "a  ,  1  ,  null  ,  True");
}

TEST_F(SDKExtendTest, TagsComeFromThePlatformSettingsElseFromTheCoreSettings) {
  // The test platform settings name an app tag but no SDK tag.
  Settings("Cfg/PlatformCfg_mj.json", R"({"channel": "1001", "deviceId": "dev-7", "appTag": "mjapp"})");
  // Settings reloads only AppSetting, so the platform settings are loaded here, after their file
  // is written.
  PlatformSetting::initilize();
  EXPECT_EQ(SDKExtend::GetSDKTag(), "wx");
  EXPECT_EQ(SDKExtend::GetAppTag(), "mjapp");
}

TEST_F(SDKExtendTest, PlatformSdkTagWinsOverTheCoreOne) {
  Settings("Cfg/PlatformCfg_mj.json", R"({"channel": "1001", "sdkTag": "u8sdk", "appTag": ""})");
  PlatformSetting::initilize();
  EXPECT_EQ(SDKExtend::GetSDKTag(), "u8sdk");
  // An empty tag counts as not set: "appTag" is present but "", so the answer is the core tag
  // "mj".
  EXPECT_EQ(SDKExtend::GetAppTag(), "mj");
  Lua("assert(SDKExtend.GetSDKTag() == 'u8sdk' and SDKExtend.GetAppTag() == 'mj')");
}

TEST_F(SDKExtendTest, ScriptsRegisterThePluginAndStartTheAgent) {
  ShareUtil* util = ShareUtil::Instance();
  ASSERT_NE(util, nullptr);
  // Both values are stored under the base type Component*, so RegisterPlugin has to find out for
  // itself whether a component is a plug-in.
  state->Set<engine::Component*>("plugin", util);
  state->Set<engine::Component*>("other", util->transform());

  // Registering nil is allowed and leaves no plug-in, which gives the checks below a known start.
  Lua("SDKExtend.RegisterPlugin(nil)");
  EXPECT_EQ(SDKExtend::ShareUtil(), nullptr);
  // The script caller is cleared so that a non-null one afterwards can only come from the
  // registration.
  BaseSDKUtil::ResetCall();
  Lua("SDKExtend.RegisterPlugin(plugin)");
  EXPECT_EQ(SDKExtend::ShareUtil(), static_cast<ISDKUtil*>(util));
  EXPECT_NE(BaseSDKUtil::luaCall(), nullptr) << "the plug-in got its script caller";
  // Lua's find takes a pattern in which "-" is special, hence "plug%-in" for a plain hyphen.
  Lua(R"(
    local ok, err = pcall(SDKExtend.RegisterPlugin, other)
    assert(not ok and tostring(err):find("no native plug%-in"), tostring(err))
  )");
  EXPECT_EQ(SDKExtend::ShareUtil(), static_cast<ISDKUtil*>(util)) << "a refused component changes nothing";

  // Any running agent is released first, so that the one found afterwards must come from
  // Initialize.
  KivCommon::SDKAgent::SDKAgentService::Release();
  ASSERT_EQ(KivCommon::SDKAgent::SDKAgentService::Current(), nullptr);
  Lua("SDKExtend.Initialize()");
  EXPECT_NE(KivCommon::SDKAgent::SDKAgentService::Current(), nullptr);
}

TEST(SDKLuaCallCmdIds, EveryNameHasTheNumberTheScriptsReceive) {
  // The numbers are a contract with the scripts and are written out because they have gaps: 28, 34
  // and 35 are not in the table, and the last two rows jump to 2001 and 2333. Inserting a name
  // must not shift the others.
  const std::pair<int32_t, int32_t> ids[] = {
      {SDKLuaCallCmd::ReqMoveMsg, 1},
      {SDKLuaCallCmd::ReqSnycMsg, 2},
      {SDKLuaCallCmd::ReqStopMsg, 3},
      {SDKLuaCallCmd::ReqOnAttack, 4},
      {SDKLuaCallCmd::ReqOnAttackComplete, 5},
      {SDKLuaCallCmd::ReqOnDeathComplete, 6},
      {SDKLuaCallCmd::onPlayerTouchPoint, 7},
      {SDKLuaCallCmd::onPlayerTouchPointExit, 8},
      {SDKLuaCallCmd::NavigateReached, 9},
      {SDKLuaCallCmd::OnLoadSceneComplete, 10},
      {SDKLuaCallCmd::ReqPing, 11},
      {SDKLuaCallCmd::MonsterPositionSyncMsg, 12},
      {SDKLuaCallCmd::onEntityEnterField, 13},
      {SDKLuaCallCmd::onEntityLeaveField, 14},
      {SDKLuaCallCmd::onMoveReached, 15},
      {SDKLuaCallCmd::OnEnterSceneArea, 16},
      {SDKLuaCallCmd::onReloadRoleComplete, 17},
      {SDKLuaCallCmd::onBtnClick, 18},
      {SDKLuaCallCmd::UpLoadErrorLogMsg, 19},
      {SDKLuaCallCmd::onEntityDestroyComplete, 20},
      {SDKLuaCallCmd::onLoadSceneProcess, 21},
      {SDKLuaCallCmd::onPartLoadComplete, 22},
      {SDKLuaCallCmd::onBreakAttack, 23},
      {SDKLuaCallCmd::onIdle, 24},
      {SDKLuaCallCmd::loginCallBack, 25},
      {SDKLuaCallCmd::shareCallBack, 26},
      {SDKLuaCallCmd::locationCallBack, 27},
      {SDKLuaCallCmd::IndicatorCutdown, 29},
      {SDKLuaCallCmd::shareScreenCallBack, 30},
      {SDKLuaCallCmd::onAppRouseCallBack, 31},
      {SDKLuaCallCmd::onAppDormantCallBack, 32},
      {SDKLuaCallCmd::AppUrlSkip, 33},
      {SDKLuaCallCmd::loginAuthBack, 36},
      {SDKLuaCallCmd::xianLiaoShareBack, 37},
      {SDKLuaCallCmd::xianLiaoLoginBack, 38},
      {SDKLuaCallCmd::onLocalization, 39},
      {SDKLuaCallCmd::onCallGVoiceMsg, 2001},
      {SDKLuaCallCmd::onCallRTVoiceMsg, 2333},
  };
  // The row in a failure message counts from 0 and is not the id: IndicatorCutdown, 29, is row 27.
  for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(ids[i].first, ids[i].second) << "row " << i;
}
