#include "services/LuaBindings.h"

#include "services/SDKExtend.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"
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
  b.cls<UserAuthConfig>("UserAuthConfig")
      .fn("Instance", [] { return &UserAuthConfig::Instance(); })
      .method("GetValue", [](const UserAuthConfig& c, const std::string& key) { return c.GetValue(key); })
      .method("SetConfig", [](UserAuthConfig& c, const std::string& key, const std::string& value) {
        c.SetConfig(key, value);
      })
      .method("Save", [](const UserAuthConfig& c) { c.Save(); });
  b.cls<UserSocialityConfig>("UserSocialityConfig")
      .fn("Instance", [] { return &UserSocialityConfig::Instance(); })
      .method("refresh", [](UserSocialityConfig& c, const std::string& mid) { c.refresh(mid); })
      .method("refreshAll", [](UserSocialityConfig& c) { c.refreshAll(); })
      .method("Save", [](UserSocialityConfig& c, const std::string& mid) { c.Save(mid); })
      .method("GetValue", [](UserSocialityConfig& c, const std::string& mid, const std::string& key) {
        return c.GetValue(mid, key);
      })
      .method("SetConfig", [](UserSocialityConfig& c, const std::string& mid, const std::string& key,
                              const std::string& value) { c.SetConfig(mid, key, value); });
}
