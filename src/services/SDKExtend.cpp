#include "services/SDKExtend.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

#include "core/AppConfig.h"
#include "core/AppSetting.h"
#include "core/PlatformSetting.h"
#include "foundation/DebugTool.h"
#include "foundation/StaticExpansion.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Object.h"
#include "platform/engine/SystemInfo.h"

using KivCommon::SDKAgent::SDKAgentService;

namespace {
// The base plug-in's answers stand in while there is no plug-in.
BaseSDKUtil& Neutral() {
  // Built on first use and kept until the program exits, so the reference Plugin() hands out never
  // dangles. Reset does not touch it.
  static BaseSDKUtil neutral;
  return neutral;
}

// Looks the plug-in up afresh for each operation, so one destroyed between two calls is replaced
// by the neutral answers on the next. Use the reference for a single call and do not store it,
// because RegisterPlugin or Reset may drop the object behind it.
ISDKUtil& Plugin() {
  ISDKUtil* p = SDKExtend::ShareUtil();
  return p != nullptr ? *p : Neutral();
}

// Turns one script value into text for PrintToConsole. Nil is tested first, and whatever is not
// nil, text, boolean or number becomes the word "table" without its contents being listed.
std::string AnyText(const lua::Any& a) {
  const auto& v = a.storage();
  if (a.isNil()) return "null";
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (std::holds_alternative<int32_t>(v) || std::holds_alternative<int64_t>(v) || std::holds_alternative<float>(v) ||
      std::holds_alternative<double>(v)) {
    // All four number types go through double. Whole values below 1e15 in size print without a
    // fraction, so 3.0 gives "3"; others keep up to 15 significant digits, so 2.5 gives "2.5" and
    // 1e15 gives "1e+15". NaN and infinities take the second format too.
    const double d = a.number();
    char buf[64];
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
      std::snprintf(buf, sizeof buf, "%.0f", d);
    else
      std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
  }
  return "table";
}
}  // namespace

ISDKUtil* SDKExtend::ShareUtil() {
  // The shared pointer keeps the C++ object in memory even after the engine has destroyed the
  // component, so a non-null pointer is not proof enough. The token is consulted only for engine
  // objects; a plain plug-in has just a default token, which says nothing about it.
  if (_pluginIsObject && !_pluginLife.alive()) return nullptr;
  return _shareUtil.get();
}

// Replaces any earlier plug-in. Null is accepted: the cast then yields null, the flag becomes
// false, the token is emptied and no script caller is made. All three fields are set before
// Register runs, so a plug-in that calls back into this class from there already finds itself in
// place.
void SDKExtend::RegisterPlugin(std::shared_ptr<ISDKUtil> shareUtil) {
  _shareUtil = std::move(shareUtil);
  auto* object = dynamic_cast<engine::Object*>(_shareUtil.get());
  _pluginIsObject = object != nullptr;
  _pluginLife = object != nullptr ? object->lifeToken() : engine::LifeToken();
  if (_shareUtil) _shareUtil->Register(std::make_shared<SDKLuaCall>());
}

void SDKExtend::Initialize(std::shared_ptr<KivCommon::SDKAgent::Interface::ISDKAgentHandler> handler) {
  // Reload rather than the service's Initialize, which returns an existing agent untouched: a
  // second call would otherwise keep the old tag and handler.
  SDKAgentService::Reload(GetSDKTag(), std::move(handler));
}

void SDKExtend::Release() { SDKAgentService::Release(); }
void SDKExtend::OnAppPause() { SDKAgentService::OnAppPause(); }
void SDKExtend::OnAppResume() { SDKAgentService::OnAppResume(); }
// The agent's boolean answer is dropped, so callers cannot learn from here how the exit request
// was answered.
void SDKExtend::SDKExit() { SDKAgentService::SDKExit(); }

// The platform's tag wins over the application setting, which is read when the platform's is
// empty. With "u8sdk" from the platform and "debug" in the setting, the result is "u8sdk".
std::string SDKExtend::GetSDKTag() {
  std::string tag = PlatformSetting::SDKTag();
  return tag.empty() ? AppSetting::SdkTag() : tag;
}

bool SDKExtend::IsSupportSDKAgent(const std::string& tag) { return SDKAgentService::IsSupportSDKAgent(tag); }

std::string SDKExtend::GetChannelId() {
  // A sub-channel hides the channel: "12" with channel "999999" gives "12". Callers that need the
  // channel itself use GetRealChannelId.
  std::string sub = SDKAgentService::GetSubChannelId();
  return sub.empty() ? SDKAgentService::GetChannelId() : sub;
}

std::string SDKExtend::GetRealChannelId() { return SDKAgentService::GetChannelId(); }
std::string SDKExtend::GetCustomParam() { return SDKAgentService::GetCustomParam(); }
std::string SDKExtend::GetDeviceID() { return SDKAgentService::GetDeviceID(); }
float SDKExtend::GetCurBatteryPercent() { return SDKAgentService::GetCurBatteryPercent(); }
void SDKExtend::InstallAPK(const std::string& path) { SDKAgentService::InstallAPK(path); }
void SDKExtend::Login(const std::string& info) { SDKAgentService::Login(info); }
void SDKExtend::Logout() { SDKAgentService::Logout(); }
bool SDKExtend::IsLogined() { return SDKAgentService::IsLogined(); }
std::string SDKExtend::GetUserID() { return SDKAgentService::GetUserID(); }
void SDKExtend::EnterPlatform() { SDKAgentService::EnterPlatform(); }
void SDKExtend::ShowToolBar(int32_t align) { SDKAgentService::ShowToolBar(align); }
void SDKExtend::StartPush() { SDKAgentService::StartPush(); }
void SDKExtend::ClosePush() { SDKAgentService::ClosePush(); }
void SDKExtend::SetAlias(const std::string& alias) { SDKAgentService::SetAlias(alias); }
void SDKExtend::DelAlias(const std::string& alias) { SDKAgentService::DelAlias(alias); }
void SDKExtend::SetTags(const std::string& info) { SDKAgentService::SetTags(info); }
void SDKExtend::DelTags(const std::string& info) { SDKAgentService::DelTags(info); }
void SDKExtend::Share(const std::string& info) { SDKAgentService::Share(info); }

void SDKExtend::IOSLog(const std::string& str) { Plugin().IOSLog(str); }
void SDKExtend::Copy2Local(const std::string& str) { Plugin().CopyToDevlop(str); }
std::string SDKExtend::CopyFromLocal() { return Plugin().getTextFromClipboard(); }
// Asks the plug-in, whereas GetCurBatteryPercent asks the agent, so the two readings come from
// different sources and may differ.
float SDKExtend::getBattery() { return Plugin().getBatteryValue(); }
void SDKExtend::StartScreen(const std::string& folderName, const std::string& retainFolder,
                            const std::string& fileName) {
  Plugin().StartScreen(folderName, retainFolder, fileName);
}
void SDKExtend::StartBackScreen(const std::string& folderName, const std::string& retainFolder,
                                const std::string& fileName) {
  Plugin().StartBackScreen(folderName, retainFolder, fileName);
}
void SDKExtend::StartBackScreenToCamera(const std::string& folderName, const std::string& retainFolder,
                                        const std::string& fileName) {
  Plugin().StartBackScreenToCamera(folderName, retainFolder, fileName);
}
void SDKExtend::ShareInit() { Plugin().OnShareInit(); }
void SDKExtend::WechatLogin(int32_t platformType) { Plugin().OnWeChatLogin(platformType); }
void SDKExtend::XianliaoLogin() { Plugin().OnXianliaoLogin(); }
void SDKExtend::WechatImageShare(int32_t platformType, const std::string& ImagePath) {
  Plugin().OnWeChatImgShare(platformType, ImagePath);
}
void SDKExtend::WechatScreenShare() { Plugin().WechatScreenShare(); }
void SDKExtend::WechatMonScreenShare() { Plugin().MomScreenShare(); }
void SDKExtend::WeChatWebShare(int32_t platformType, const std::string& title, const std::string& text,
                               const std::string& url, const std::string& ImagePath) {
  Plugin().OnWeChatWebShare(platformType, title, text, url, ImagePath);
}
void SDKExtend::WeChatTextShare(int32_t platformType, const std::string& title, const std::string& text) {
  Plugin().OnWechatTextShare(platformType, title, text);
}
void SDKExtend::XianLiaoImgShare(const std::string& url, const std::string& ImagePath) {
  Plugin().OnXianLiaoImgShare(url, ImagePath);
}
void SDKExtend::XianLiaoWebShare(const std::string& roomToken, const std::string& roomId, const std::string& title,
                                 const std::string& text, const std::string& url, const std::string& ImagePath) {
  Plugin().OnXianLiaoWebShare(roomToken, roomId, title, text, url, ImagePath);
}
void SDKExtend::XianLiaoTextShare(const std::string& text) { Plugin().OnXianLiaoTextShare(text); }
void SDKExtend::StartLocation() { Plugin().StartLocation(); }
void SDKExtend::ShareScreenByNameWect(const std::string& folderName, const std::string& fileName,
                                      int32_t sharePlatform) {
  Plugin().ShareScreenByNameWect(folderName, fileName, sharePlatform);
}
void SDKExtend::ShareScreenByNameMom(const std::string& folderName, const std::string& fileName) {
  Plugin().ShareScreenByNameMom(folderName, fileName);
}
void SDKExtend::GetURLString() { Plugin().GetURLString(); }
void SDKExtend::ClearUrl() { Plugin().ClearUrl(); }
void SDKExtend::OpenWeiXin() { Plugin().OpenWeiXin(); }
std::string SDKExtend::GetRegistrationId() { return Plugin().GetRegistrationId(); }
int32_t SDKExtend::LocationStatus() { return Plugin().LocationStatus(); }
int32_t SDKExtend::CheckVoiceStatus() { return Plugin().CheckVoiceStatus(); }
int32_t SDKExtend::NotificationStatus() { return Plugin().NotificationStatus(); }
int32_t SDKExtend::AudioStatus() { return Plugin().AudioStatus(); }
int32_t SDKExtend::isInstallSugram() { return Plugin().isInstallSugram(); }
void SDKExtend::QuitGame() { Plugin().QuitGame(); }
void SDKExtend::SkipSetting() { Plugin().SkipSetting(); }
void SDKExtend::OpenAlbum(int32_t maxSize, GetImageHandler handler) { Plugin().OpenAlbum(maxSize, std::move(handler)); }
void SDKExtend::VibrateMobile() { Plugin().VibrateMobile(); }
void SDKExtend::OpenApp(const std::string&) {}
void SDKExtend::OpenApp(const std::string&, const std::string&) {}

std::string SDKExtend::GetStrMd5(const std::string& str) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  // Starting at 0 means a digest that fails before setting the length gives an empty string
  // instead of uninitialised bytes. A successful MD5 sets it to 16, hence 32 characters.
  unsigned int len = 0;
  EVP_Digest(str.data(), str.size(), digest, &len, EVP_md5(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: byte 0xD4 becomes 'd' (13), then '4'.
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

std::string SDKExtend::GetUrlEncode(const std::string& str) { return engine::EscapeURL(str); }

std::string SDKExtend::GetBase64Decode(const std::string& str) {
  // Decoding yields bytes, which a second step turns into text: "SGk=" becomes "Hi".
  return KivUtils::StaticExpansion::Byte2String(KivUtils::StaticExpansion::Base64Decode(str));
}

std::string SDKExtend::GetMobilePlatformTag() {
  switch (engine::Application::platform()) {
    case engine::Platform::IPhone: return "ios";
    case engine::Platform::Android: return "android";
    // Every platform other than the two phones lands here.
    default: return "pc";
  }
}

bool SDKExtend::isMobilePlatform() { return engine::Application::isMobilePlatform(); }

std::string SDKExtend::GetAppTag() {
  std::string tag = PlatformSetting::AppTag();
  return tag.empty() ? AppSetting::AppTag() : tag;
}

// The enum's numeric values reach scripts unchanged, so renumbering it would change what they
// receive.
int32_t SDKExtend::GetNetWorkStatus() { return static_cast<int32_t>(engine::Device::internetReachability()); }

void SDKExtend::HttpGetReq(const std::string& url, KivNet::HttpResult resultCall) {
  KivNet::HttpUtils::HttpReq(url, std::move(resultCall));
}

void SDKExtend::HttpPosReq(const std::string& url, const std::string& paramJson, KivNet::HttpResult resultCall) {
  KivNet::HttpUtils::HttpPosReq(url, paramJson, std::move(resultCall));
}

void SDKExtend::PrintToConsole(const std::vector<lua::Any>& msg) {
  AppConfig* cfg = AppConfig::Instance();
  // Leaves before any value is formatted, so outside develop builds, or before a configuration
  // exists, a call costs almost nothing.
  if (cfg == nullptr || !cfg->isdevelop) return;
  std::string line;
  // The separator goes before each value but the first: 1, true and nil give "1  ,  True  ,
  // null". An empty list logs an empty line.
  for (size_t i = 0; i < msg.size(); ++i) line += (i == 0 ? "" : "  ,  ") + AnyText(msg[i]);
  KivUtils::DebugTool::LogString(line);
}

// Goes further than Release, which leaves the plug-in and the agent registrations alone. After
// this, agents must be registered again before Initialize can find them by tag, and the plug-in
// needs a new RegisterPlugin.
void SDKExtend::Reset() {
  _shareUtil.reset();
  _pluginLife = engine::LifeToken();
  _pluginIsObject = false;
  BaseSDKUtil::ResetCall();
  SDKAgentService::Reset();
}
