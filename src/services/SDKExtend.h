#pragma once
// The scripts' facade of the phone's services: the channel-SDK agent, the native plug-in for
// login, share, capture, location, clipboard, battery, album and vibration, and a few helpers.
// The application core hands in the agent result handler at start-up, forwards focus return
// and pause, maps the Escape key to SDKExit and releases the agent at quit; the game-module
// entry registers the native plug-in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/HttpUtils.h"
#include "platform/engine/Lifetime.h"
#include "platform/lua/Stack.h"
#include "services/ISDKUtil.h"
#include "services/SDKAgent.h"

class SDKExtend {
 public:
  // The registered native plug-in; null before RegisterPlugin and once a plug-in that is an
  // engine component has been destroyed.
  static ISDKUtil* ShareUtil();

  // Stores the plug-in and, when there is one, registers one new platform-services script
  // caller with it.
  static void RegisterPlugin(std::shared_ptr<ISDKUtil> shareUtil);
  // Reloads the agent for GetSDKTag() with the handler.
  static void Initialize(std::shared_ptr<KivCommon::SDKAgent::Interface::ISDKAgentHandler> handler);
  // Releases and clears the agent; the plug-in stays.
  static void Release();
  static void OnAppPause();
  static void OnAppResume();
  // The agent's exit flow (the Escape key).
  static void SDKExit();

  // ---- agent queries and operations
  static std::string GetSDKTag();
  static bool IsSupportSDKAgent(const std::string& tag);
  // The sub-channel id when there is one, else the channel id.
  static std::string GetChannelId();
  static std::string GetRealChannelId();
  static std::string GetCustomParam();
  static std::string GetDeviceID();
  static float GetCurBatteryPercent();
  static void InstallAPK(const std::string& path);
  static void Login(const std::string& info);
  static void Logout();
  static bool IsLogined();
  static std::string GetUserID();
  static void EnterPlatform();
  static void ShowToolBar(int32_t align);
  static void StartPush();
  static void ClosePush();
  static void SetAlias(const std::string& alias);
  static void DelAlias(const std::string& alias);
  static void SetTags(const std::string& info);
  static void DelTags(const std::string& info);
  static void Share(const std::string& info);

  // ---- native plug-in operations (nothing, or the base plug-in's neutral answer, without one)
  static void IOSLog(const std::string& str);
  static void Copy2Local(const std::string& str);
  static std::string CopyFromLocal();
  static float getBattery();
  static void StartScreen(const std::string& folderName, const std::string& retainFolder, const std::string& fileName);
  static void StartBackScreen(const std::string& folderName, const std::string& retainFolder,
                              const std::string& fileName);
  static void StartBackScreenToCamera(const std::string& folderName, const std::string& retainFolder,
                                      const std::string& fileName);
  static void ShareInit();
  static void WechatLogin(int32_t platformType);
  static void XianliaoLogin();
  static void WechatImageShare(int32_t platformType, const std::string& ImagePath);
  static void WechatScreenShare();
  static void WechatMonScreenShare();
  static void WeChatWebShare(int32_t platformType, const std::string& title, const std::string& text,
                             const std::string& url, const std::string& ImagePath);
  static void WeChatTextShare(int32_t platformType, const std::string& title, const std::string& text);
  static void XianLiaoImgShare(const std::string& url, const std::string& ImagePath);
  static void XianLiaoWebShare(const std::string& roomToken, const std::string& roomId, const std::string& title,
                               const std::string& text, const std::string& url, const std::string& ImagePath);
  static void XianLiaoTextShare(const std::string& text);
  static void StartLocation();
  static void ShareScreenByNameWect(const std::string& folderName, const std::string& fileName, int32_t sharePlatform);
  static void ShareScreenByNameMom(const std::string& folderName, const std::string& fileName);
  static void GetURLString();
  static void ClearUrl();
  static void OpenWeiXin();
  static std::string GetRegistrationId();
  static int32_t LocationStatus();
  static int32_t CheckVoiceStatus();
  static int32_t NotificationStatus();
  static int32_t AudioStatus();
  static int32_t isInstallSugram();
  static void QuitGame();
  static void SkipSetting();
  static void OpenAlbum(int32_t maxSize, GetImageHandler handler);
  static void VibrateMobile();
  // Part of the script API; no effect.
  static void OpenApp(const std::string& url);
  static void OpenApp(const std::string& scheme, const std::string& url);

  // ---- helpers
  // MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
  static std::string GetStrMd5(const std::string& str);
  static std::string GetUrlEncode(const std::string& str);
  // Standard Base64 read as UTF-8 text; std::invalid_argument (a script error) for text that
  // is not Base64.
  static std::string GetBase64Decode(const std::string& str);
  // "ios", "android" or "pc".
  static std::string GetMobilePlatformTag();
  static bool isMobilePlatform();
  static std::string GetAppTag();
  // 0 not reachable, 1 carrier data network, 2 local area network.
  static int32_t GetNetWorkStatus();
  static void HttpGetReq(const std::string& url, KivNet::HttpResult resultCall);
  static void HttpPosReq(const std::string& url, const std::string& paramJson, KivNet::HttpResult resultCall);
  // Develop builds only: the values joined as the script facade does, as one line of the
  // developer overlay.
  static void PrintToConsole(const std::vector<lua::Any>& msg);

  // Forgets the plug-in and the agent (framework reset of tests and tools).
  static void Reset();

 private:
  static inline std::shared_ptr<ISDKUtil> _shareUtil;
  // Set when the plug-in is an engine component: its life.
  static inline engine::LifeToken _pluginLife;
  static inline bool _pluginIsObject = false;
};
