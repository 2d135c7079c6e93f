#include "services/LuaBindings.h"

#include "services/SDKExtend.h"
#include "services/YVoiceExtend.h"

void RegisterServicesBindings(lua::Binder& b) {
  b.cls<SDKExtend>("SDKExtend")
      .fn("Release", &SDKExtend::Release)
      .fn("OnAppPause", &SDKExtend::OnAppPause)
      .fn("OnAppResume", &SDKExtend::OnAppResume)
      .fn("SDKExit", &SDKExtend::SDKExit)
      .fn("GetAppTag", &SDKExtend::GetAppTag)
      .fn("GetSDKTag", &SDKExtend::GetSDKTag)
      .fn("GetChannelId", &SDKExtend::GetChannelId);
  b.cls<YVoiceExtend>("YVoiceExtend").fn("init", &YVoiceExtend::init).fn("Release", &YVoiceExtend::Release);
}
