#pragma once
// A player fixture for the settings tests: each test starts with the built-in resources of
// tests/fixtures/core/resources and with no settings, platform settings, app configuration or
// resolved folders loaded, and leaves none behind.
#include <filesystem>
#include <string>
#include "support/Fixtures.h"

#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/PlatformSetting.h"
#include "support/PlayerFixture.h"

class SettingsFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    std::filesystem::copy(std::string(MJ_FIXTURES) + "/core/resources", resourcesPath(),
                          std::filesystem::copy_options::recursive);
    Forget();
  }
  void TearDown() override {
    Forget();
    PlayerFixture::TearDown();
  }
  static void Forget() {
    AppSetting::Release();
    AppConfig::Release();
    PlatformSetting::Release();
    AppPath::Clear();
  }
};
