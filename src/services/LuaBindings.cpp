/*
 * Makes the SDK facade and the two settings stores callable from Lua by adding them to the binder
 * it is given. SDKExtend is bound as static functions only, so scripts need no object for it,
 * while the two config classes give out their shared object through Instance and have their
 * operations bound as methods on it. The voice and location classes join the same binder through a
 * second function. No state is kept here.
 */
#include "services/LuaBindings.h"

#include <memory>
#include <stdexcept>

#include "platform/engine/Component.h"
#include "services/KivSDKAgentHandler.h"
#include "services/SDKExtend.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"

namespace {
using Any = lua::Any;
using S = std::string;

// A component as the native plug-in it implements, not owned (the component belongs to its
// object; the facade watches its life). Null for null; any other component is refused.
std::shared_ptr<ISDKUtil> PluginOf(engine::Component* c) {
  // Null is a valid request and must be let through before the cast, whose own null result means a
  // wrong type.
  if (c == nullptr) return nullptr;
  // The cast looks at the object's real type, so ISDKUtil need not be related to Component: a
  // component class that also derives from ISDKUtil passes, and one that does not gives null.
  auto* util = dynamic_cast<ISDKUtil*>(c);
  if (util == nullptr) throw std::invalid_argument("SDKExtend.RegisterPlugin: the component is no native plug-in");
  // This constructor pairs an empty owner with a raw pointer: get() returns util, but use_count()
  // is 0 and dropping the last copy deletes nothing. A shared_ptr built from util alone would
  // delete the component when released. A std::weak_ptr made from this one counts as expired at
  // once, so it cannot be used to watch the component's life.
  return std::shared_ptr<ISDKUtil>(std::shared_ptr<void>(), util);
}
}  // namespace

void RegisterServicesBindings(lua::Binder& b) {
  // Functions are bound by address where the script's arguments fit as they are; the lambdas
  // convert a component, build a fresh handler for each Initialize call, or unpack a variable
  // argument list. OpenApp has two overloads under one script name, and the casts pick each one,
  // as the bare address of an overloaded function is ambiguous.
  b.cls<SDKExtend>("SDKExtend")
      // The set-up calls of the hand-over and start-up. A plug-in is a component that
      // implements the native plug-in (nil stores none); the agent's results go to the
      // scripts' registered function, as the app's own start-up has them.
      .fn("RegisterPlugin", [](engine::Component* plugin) { SDKExtend::RegisterPlugin(PluginOf(plugin)); })
      .fn("Initialize", []() { SDKExtend::Initialize(std::make_shared<KivSDKAgentHandler>()); })
      .fn("Release", &SDKExtend::Release)
      .fn("OnAppPause", &SDKExtend::OnAppPause)
      .fn("OnAppResume", &SDKExtend::OnAppResume)
      .fn("SDKExit", &SDKExtend::SDKExit)
      .fn("GetAppTag", &SDKExtend::GetAppTag)
      .fn("GetSDKTag", &SDKExtend::GetSDKTag)
      .fn("IsSupportSDKAgent", &SDKExtend::IsSupportSDKAgent)
      .fn("GetChannelId", &SDKExtend::GetChannelId)
      .fn("GetRealChannelId", &SDKExtend::GetRealChannelId)
      .fn("GetCustomParam", &SDKExtend::GetCustomParam)
      .fn("GetDeviceID", &SDKExtend::GetDeviceID)
      .fn("GetCurBatteryPercent", &SDKExtend::GetCurBatteryPercent)
      .fn("InstallAPK", &SDKExtend::InstallAPK)
      .fn("Login", &SDKExtend::Login)
      .fn("Logout", &SDKExtend::Logout)
      .fn("IsLogined", &SDKExtend::IsLogined)
      .fn("GetUserID", &SDKExtend::GetUserID)
      .fn("EnterPlatform", &SDKExtend::EnterPlatform)
      .fn("ShowToolBar", &SDKExtend::ShowToolBar)
      .fn("StartPush", &SDKExtend::StartPush)
      .fn("ClosePush", &SDKExtend::ClosePush)
      .fn("SetAlias", &SDKExtend::SetAlias)
      .fn("DelAlias", &SDKExtend::DelAlias)
      .fn("SetTags", &SDKExtend::SetTags)
      .fn("DelTags", &SDKExtend::DelTags)
      .fn("Share", &SDKExtend::Share)
      .fn("IOSLog", &SDKExtend::IOSLog)
      .fn("Copy2Local", &SDKExtend::Copy2Local)
      .fn("CopyFromLocal", &SDKExtend::CopyFromLocal)
      .fn("getBattery", &SDKExtend::getBattery)
      .fn("StartScreen", &SDKExtend::StartScreen)
      .fn("StartBackScreen", &SDKExtend::StartBackScreen)
      .fn("StartBackScreenToCamera", &SDKExtend::StartBackScreenToCamera)
      .fn("ShareInit", &SDKExtend::ShareInit)
      .fn("WechatLogin", &SDKExtend::WechatLogin)
      .fn("XianliaoLogin", &SDKExtend::XianliaoLogin)
      .fn("WechatImageShare", &SDKExtend::WechatImageShare)
      .fn("WechatScreenShare", &SDKExtend::WechatScreenShare)
      .fn("WechatMonScreenShare", &SDKExtend::WechatMonScreenShare)
      .fn("WeChatWebShare", &SDKExtend::WeChatWebShare)
      .fn("WeChatTextShare", &SDKExtend::WeChatTextShare)
      .fn("XianLiaoImgShare", &SDKExtend::XianLiaoImgShare)
      .fn("XianLiaoWebShare", &SDKExtend::XianLiaoWebShare)
      .fn("XianLiaoTextShare", &SDKExtend::XianLiaoTextShare)
      .fn("StartLocation", &SDKExtend::StartLocation)
      .fn("ShareScreenByNameWect", &SDKExtend::ShareScreenByNameWect)
      .fn("ShareScreenByNameMom", &SDKExtend::ShareScreenByNameMom)
      .fn("GetURLString", &SDKExtend::GetURLString)
      .fn("ClearUrl", &SDKExtend::ClearUrl)
      .fn("OpenWeiXin", &SDKExtend::OpenWeiXin)
      .fn("GetRegistrationId", &SDKExtend::GetRegistrationId)
      .fn("LocationStatus", &SDKExtend::LocationStatus)
      .fn("CheckVoiceStatus", &SDKExtend::CheckVoiceStatus)
      .fn("NotificationStatus", &SDKExtend::NotificationStatus)
      .fn("AudioStatus", &SDKExtend::AudioStatus)
      .fn("isInstallSugram", &SDKExtend::isInstallSugram)
      .fn("QuitGame", &SDKExtend::QuitGame)
      .fn("SkipSetting", &SDKExtend::SkipSetting)
      .fn("OpenAlbum", &SDKExtend::OpenAlbum)
      .fn("VibrateMobile", &SDKExtend::VibrateMobile)
      .fn("OpenApp", static_cast<void (*)(const S&)>(&SDKExtend::OpenApp))
      .fn("OpenApp", static_cast<void (*)(const S&, const S&)>(&SDKExtend::OpenApp))
      .fn("GetStrMd5", &SDKExtend::GetStrMd5)
      .fn("GetUrlEncode", &SDKExtend::GetUrlEncode)
      .fn("GetBase64Decode", &SDKExtend::GetBase64Decode)
      .fn("GetMobilePlatformTag", &SDKExtend::GetMobilePlatformTag)
      .fn("isMobilePlatform", &SDKExtend::isMobilePlatform)
      .fn("GetNetWorkStatus", &SDKExtend::GetNetWorkStatus)
      .fn("HttpGetReq", &SDKExtend::HttpGetReq)
      .fn("HttpPosReq", &SDKExtend::HttpPosReq)
      .fn("PrintToConsole", [](const lua::Rest& values) { SDKExtend::PrintToConsole(values.values); });
  RegisterVoiceLocationBindings(b);
  // Instance gives the address of the shared object, not a copy, so a value set by a script lands
  // in the object C++ code reaches through Instance(). Each method's lambda takes that object
  // first, ahead of the script's own arguments.
  b.cls<UserAuthConfig>("UserAuthConfig")
      .fn("Instance", [] { return &UserAuthConfig::Instance(); })
      .method("GetValue", [](const UserAuthConfig& c, const std::string& key) { return c.GetValue(key); })
      .method("SetConfig",
              [](UserAuthConfig& c, const std::string& key, const std::string& value) { c.SetConfig(key, value); })
      .method("Save", [](const UserAuthConfig& c) { c.Save(); });
  // Each method except refreshAll takes mid as its first script argument. The object is non-const
  // even for GetValue and Save, so these are not promised to leave it unchanged.
  b.cls<UserSocialityConfig>("UserSocialityConfig")
      .fn("Instance", [] { return &UserSocialityConfig::Instance(); })
      .method("refresh", [](UserSocialityConfig& c, const std::string& mid) { c.refresh(mid); })
      .method("refreshAll", [](UserSocialityConfig& c) { c.refreshAll(); })
      .method("Save", [](UserSocialityConfig& c, const std::string& mid) { c.Save(mid); })
      .method("GetValue", [](UserSocialityConfig& c, const std::string& mid,
                             const std::string& key) { return c.GetValue(mid, key); })
      .method("SetConfig", [](UserSocialityConfig& c, const std::string& mid, const std::string& key,
                              const std::string& value) { c.SetConfig(mid, key, value); });
}
