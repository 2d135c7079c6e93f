#pragma once
// The game's SDK agent result handler: results go straight to the scripts' registered function
// with the id 1000 (succeeded) or 1001 (failed), then the action, the code and the result text.
#include <cstdint>
#include <string>

#include "services/SDKAgent.h"

class KivSDKAgentHandler : public KivCommon::SDKAgent::Interface::ISDKAgentHandler {
 public:
  static constexpr int32_t onCallSucceedMsg = 1000;
  static constexpr int32_t onCallFailMsg = 1001;

  void onCallSucceed(int32_t action, int32_t code, const std::string& result) override;
  void onCallFail(int32_t action, int32_t code, const std::string& result) override;
  // The text of the built-in resource named by AppSetting::InternalSDKCfg; "" when it is
  // missing or cannot be read.
  std::string getSDKCfg() override;
  // The platform configuration's channel and device id.
  std::string getDefaultChannel() override;
  std::string getDefaultDeviceID() override;
};
