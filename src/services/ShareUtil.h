#pragma once
// The Android share-and-login plug-in: WeChat login and share through the social share SDK,
// named share pictures and the screenshot share, clipboard and battery through the app's Java
// classes, the device location, album picking, vibration and quit. It lives on the persistent
// object "SDKobj" beside the share SDK's component, and also answers the native side's messages
// on that object: "onSkip" (call id 33), "onXianLiaoShareBack" (37), "onXianLiaoLoginBack" (38).
// Every result reaches the scripts through the shared caller (BaseSDKUtil::luaCall()).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/AndroidJava.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Task.h"
#include "platform/sdk/ShareSDK.h"
#include "services/AMapLocation.h"
#include "services/ISDKUtil.h"

class ShareUtil : public BaseSDKUtil {
 public:
  static constexpr const char* kObjectName = "SDKobj";

  // Init(), then the component (null when it could not be made).
  static ShareUtil* Instance();
  // Once per run while the app is playing: finds or makes "SDKobj" (kept across scene loads),
  // adds the plug-in, the share SDK's component and the location-SDK client to it. The share SDK's app key and secret
  // come from the SDK configuration ("shareAppKey", "shareAppSecret").
  static void Init();
  // The plug-in as the SDK facade keeps it (it does not own the component).
  static std::shared_ptr<ISDKUtil> Plugin();
  static sdk::ShareSDK* shareService() { return shareService_.get(); }
  // The location-SDK client on "SDKobj".
  static AMapLocationHelper::AMapLocation* location() { return location_.get(); }
  // The app's Java application class on Android; null elsewhere.
  static const engine::AndroidJavaClass* VromApplication();
  // The battery in percent: 1 off Android, -1 when the Java side fails.
  static float GetBatteryLevel();
  // Forgets the instance and the init flag (framework reset of tests and tools).
  static void Reset();

  // The screenshot file and the named share pictures.
  static std::string ScreenshotPath();
  static std::string ShareImagePath(const std::string& folderName, const std::string& fileName);

  void Awake() override;
  void Start() override;

  void Register(std::shared_ptr<ILuaCall> call) override;
  void OnWeChatLogin(int32_t platformType) override;
  void OnWeChatImgShare(int32_t platformType, const std::string& ImagePath) override;
  void OnWeChatWebShare(int32_t platformType, const std::string& title, const std::string& text, const std::string& url,
                        const std::string& ImagePath) override;
  void OnWechatTextShare(int32_t platformType, const std::string& title, const std::string& text) override;
  void WechatScreenShare() override;
  void MomScreenShare() override;
  void ShareScreenByNameWect(const std::string& folderName, const std::string& fileName,
                             int32_t sharePlatform) override;
  void ShareScreenByNameMom(const std::string& folderName, const std::string& fileName) override;
  void StartScreen(const std::string& folderName, const std::string& retainFolder,
                   const std::string& fileName) override;
  void StartBackScreen(const std::string& folderName, const std::string& retainFolder,
                       const std::string& fileName) override;
  void StartBackScreenToCamera(const std::string& folderName, const std::string& retainFolder,
                               const std::string& fileName) override;
  void OnShareInit() override;
  void CopyToDevlop(const std::string& str) override;
  std::string getTextFromClipboard() override;
  float getBatteryValue() override;
  int32_t LocationStatus() override;
  int32_t CheckVoiceStatus() override;
  void StartLocation() override;
  void QuitGame() override;
  void OpenAlbum(int32_t maxSize, GetImageHandler handler) override;
  void VibrateMobile() override;

  // Native messages (also reachable directly).
  void onSkip(const std::string& url);
  void onXianLiaoShareBack(int64_t callBackType);
  void onXianLiaoLoginBack(const std::string& arrString);

 private:
  void OnAuthResult(int32_t reqID, sdk::ResponseState state, sdk::PlatformType platform, const sdk::Table& data);
  void OnUserInfoResult(int32_t reqID, sdk::ResponseState state, sdk::PlatformType platform, const sdk::Table& data);
  void OnShareResult(int32_t reqID, sdk::ResponseState state, sdk::PlatformType platform, const sdk::Table& data);
  // Hands one share to the share SDK; a share that cannot start is answered as a failure.
  void Share(int32_t platformType, const sdk::ShareContent& content);
  engine::Task ScreenShareTask(int32_t platformType);
  engine::Task LocationTask();

  static inline engine::Handle<ShareUtil> m_instance;
  static inline bool inited = false;
  static inline engine::Handle<sdk::ShareSDK> shareService_;
  static inline engine::Handle<AMapLocationHelper::AMapLocation> location_;
  static inline std::unique_ptr<engine::AndroidJavaClass> _vromApplication;
};
