// The stored settings from scripts: a round trip, and refused names as script errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/AppPath.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "services/LuaBindings.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"
#include "support/PlayerFixture.h"

// Drives both settings singletons through their script bindings, then checks from C++ what reached
// the disk. SetUp points the config root into the fixture's persistent folder after the base
// SetUp, and TearDown releases the singletons before the paths are cleared. The test saves,
// releases both singletons and reads again, so the final checks see file contents and not memory.
class StoredSettingsLuaTest : public PlayerFixture {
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
};

TEST_F(StoredSettingsLuaTest, ScriptsKeepSettingsAndGetErrorsForBadNames) {
  {
    lua::State state;
    lua::Binder b(state);
    lua::RegisterEngineBindings(b);
    RegisterServicesBindings(b);
    // The login names are set first because the social store's path is built from them.
    state.DoString(R"(
      local auth = UserAuthConfig.Instance()
      auth:SetConfig("LoginConfigIP", "10.1.2.3:9000")
      auth:SetConfig("LoginConfiguser", "amy")
      auth:SetConfig("nickname", "a,b:c")
      auth:Save()
      local social = UserSocialityConfig.Instance()
      social:SetConfig("table9", "seat", "east")
      social:Save("table9")
      local ok, err = pcall(function() social:SetConfig("../up", "k", "v") end)
      assert(not ok and tostring(err):find("refused"), tostring(err))
      ok, err = pcall(function() auth:SetConfig("LoginConfiguser", "../../x") end)
      assert(not ok and tostring(err):find("refused"), tostring(err))
      assert(auth:GetValue("LoginConfiguser") == "amy")
    )");
  }
  UserSocialityConfig::Release();
  UserAuthConfig::Release();
  EXPECT_EQ(UserAuthConfig::Instance().GetValue("LoginConfigIP"), "10.1.2.3:9000");
  EXPECT_EQ(UserAuthConfig::Instance().GetValue("nickname"), "a,b:c");
  EXPECT_EQ(UserSocialityConfig::Instance().GetValue("table9", "seat"), "east");
  EXPECT_TRUE(std::filesystem::exists(persistentPath() + "/config/User/10.1.2.3:9000/table9_amy.cfg"));
}
