#pragma once
// PhoneFixture with the core-side caller registered (the voice agents report through it), the
// voice agents released, and the test settings' resources with a chosen SDK configuration.
#include <filesystem>
#include <string>

#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivLuaCall.h"
#include "core/PlatformSetting.h"
#include "services/PhoneFixture.h"
#include "services/YVCloudVoiceAgent.h"
#include "services/YVoiceExtend.h"
#include "support/Fixtures.h"

class VoiceFixture : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    KivLuaCallMgr::Release();
    KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
    YVCloudVoiceAgent::Reset();
  }
  void TearDown() override {
    YVoiceExtend::Release();
    YVCloudVoiceAgent::Reset();
    KivLuaCallMgr::Release();
    PlatformSetting::Release();
    AppConfig::Release();
    AppSetting::Release();
    AppPath::Clear();
    PhoneFixture::TearDown();
  }
  // The test settings' built-in resources with the SDK configuration `json` (none when empty).
  void SdkConfig(const std::string& json) {
    std::filesystem::copy(std::string(MJ_FIXTURES) + "/core/resources", resourcesPath(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (!json.empty())
      WriteFile(resourcesPath(), "Cfg/SDKCfg_mj.json", json);
    else
      std::filesystem::remove(resourcesPath() + "/Cfg/SDKCfg_mj.json");
    AppSetting::Release();
    AppSetting::initilize();
  }
};
