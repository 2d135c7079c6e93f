#include "services/SDKExtend.h"

#include "core/AppSetting.h"
#include "core/PlatformSetting.h"

using KivCommon::SDKAgent::SDKAgentService;

void SDKExtend::RegisterPlugin(std::shared_ptr<ISDKUtil> shareUtil) {
  _shareUtil = std::move(shareUtil);
  if (_shareUtil) _shareUtil->Register(std::make_shared<SDKLuaCall>());
}

void SDKExtend::Initialize(std::shared_ptr<KivCommon::SDKAgent::Interface::ISDKAgentHandler> handler) {
  SDKAgentService::Reload(GetSDKTag(), std::move(handler));
}

void SDKExtend::Release() { SDKAgentService::Release(); }

void SDKExtend::OnAppPause() { SDKAgentService::OnAppPause(); }

void SDKExtend::OnAppResume() { SDKAgentService::OnAppResume(); }

void SDKExtend::SDKExit() { SDKAgentService::SDKExit(); }

std::string SDKExtend::GetAppTag() {
  std::string tag = PlatformSetting::AppTag();
  return tag.empty() ? AppSetting::AppTag() : tag;
}

std::string SDKExtend::GetSDKTag() {
  std::string tag = PlatformSetting::SDKTag();
  return tag.empty() ? AppSetting::SdkTag() : tag;
}

std::string SDKExtend::GetChannelId() { return SDKAgentService::GetChannelId(); }

void SDKExtend::Reset() {
  _shareUtil.reset();
  SDKAgentService::Reset();
}
