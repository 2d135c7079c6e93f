/*
 * Splits the plug-in into a purely abstract interface and a base that implements all of it, so a
 * concrete plug-in overrides only what it supports. Most operations return nothing; a result that
 * comes later travels through the registered caller, as AMapLocation does with its fix. That
 * caller is one static shared by all plug-ins: registering it on one instance serves the others,
 * and until then luaCall() answers null, which a plug-in has to check before reporting.
 */
#pragma once
// The native plug-in through which the scripts reach the phone's login, share and device
// services (by way of SDKExtend). BaseSDKUtil is the base of every such plug-in: an engine
// component answering every operation with a do-nothing default, and the holder of the one
// script caller that every plug-in reports through.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "services/SDKLuaCall.h"

// A picked picture: its type ("png") and its data (Base64 text).
using GetImageHandler = std::function<void(const std::string& type, const std::string& data)>;

// Every operation is pure virtual, so one added here also needs a default in BaseSDKUtil; without
// it the plug-ins derived from that class become abstract and can no longer be created.
class ISDKUtil {
 public:
  // Virtual so that a plug-in deleted through an ISDKUtil pointer runs its own destructor.
  virtual ~ISDKUtil() = default;
  virtual void Register(std::shared_ptr<ILuaCall> call) = 0;
  virtual void OnWeChatLogin(int32_t platformType) = 0;
  virtual void OnXianliaoLogin() = 0;
  virtual void OnWeChatImgShare(int32_t platformType, const std::string& ImagePath) = 0;
  virtual void OnWeChatWebShare(int32_t platformType, const std::string& title, const std::string& text,
                                const std::string& url, const std::string& ImagePath) = 0;
  virtual void OnXianLiaoTextShare(const std::string& text) = 0;
  virtual void OnXianLiaoImgShare(const std::string& url, const std::string& ImagePath) = 0;
  virtual void OnXianLiaoWebShare(const std::string& roomToken, const std::string& roomId, const std::string& title,
                                  const std::string& text, const std::string& url, const std::string& ImagePath) = 0;
  virtual void WechatScreenShare() = 0;
  virtual void MomScreenShare() = 0;
  // Not the same function as StartLocation below: the names differ only in the case of the first
  // letter, and each is overridden on its own. AMapLocation overrides StartLocation, so a call to
  // this one on it reaches the empty default.
  virtual void startLocation() = 0;
  // AMapLocation's EndLocation is a separate method and does not override this one.
  virtual void endLocation() = 0;
  virtual void IOSLog(const std::string& str) = 0;
  virtual void CopyToDevlop(const std::string& str) = 0;
  virtual std::string getTextFromClipboard() = 0;
  virtual float getBatteryValue() = 0;
  virtual void OnShareInit() = 0;
  virtual void Initialize() = 0;
  virtual void OnWechatTextShare(int32_t platformType, const std::string& title, const std::string& text) = 0;
  virtual void StartLocation() = 0;
  virtual void StartScreen(const std::string& folderName, const std::string& retainFolder,
                           const std::string& fileName) = 0;
  virtual void StartBackScreen(const std::string& folderName, const std::string& retainFolder,
                               const std::string& fileName) = 0;
  virtual void StartBackScreenToCamera(const std::string& folderName, const std::string& retainFolder,
                                       const std::string& fileName) = 0;
  virtual void ShareScreenByNameWect(const std::string& folderName, const std::string& fileName,
                                     int32_t sharePlatform) = 0;
  virtual void ShareScreenByNameMom(const std::string& folderName, const std::string& fileName) = 0;
  virtual void GetURLString() = 0;
  virtual void ClearUrl() = 0;
  virtual void OpenApp(const std::string& url) = 0;
  // An overload of the one above. A plug-in that overrides just one of the two hides the other for
  // calls made through its own type, though both stay reachable through ISDKUtil.
  virtual void OpenApp(const std::string& scheme, const std::string& url) = 0;
  virtual void OpenWeiXin() = 0;
  virtual std::string GetRegistrationId() = 0;
  virtual int32_t LocationStatus() = 0;
  virtual int32_t CheckVoiceStatus() = 0;
  virtual void QuitGame() = 0;
  virtual void SkipSetting() = 0;
  virtual int32_t NotificationStatus() = 0;
  virtual int32_t AudioStatus() = 0;
  virtual int32_t isInstallSugram() = 0;
  virtual void OpenAlbum(int32_t maxSize, GetImageHandler handler) = 0;
  virtual void VibrateMobile() = 0;
};

// An operation that a plug-in does not override is silently ignored: nothing is logged, thrown or
// reported to the scripts, so a caller cannot tell it from one that was carried out.
class BaseSDKUtil : public engine::Behaviour, public ISDKUtil {
 public:
  // Stores the shared caller (a second call replaces it).
  void Register(std::shared_ptr<ILuaCall> call) override { _luaCall = std::move(call); }
  void OnWeChatLogin(int32_t) override {}
  void OnXianliaoLogin() override {}
  void OnWeChatImgShare(int32_t, const std::string&) override {}
  void OnWeChatWebShare(int32_t, const std::string&, const std::string&, const std::string&,
                        const std::string&) override {}
  void OnXianLiaoTextShare(const std::string&) override {}
  void OnXianLiaoImgShare(const std::string&, const std::string&) override {}
  void OnXianLiaoWebShare(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {}
  void WechatScreenShare() override {}
  void MomScreenShare() override {}
  void startLocation() override {}
  void endLocation() override {}
  void IOSLog(const std::string&) override {}
  void CopyToDevlop(const std::string&) override {}
  std::string getTextFromClipboard() override { return std::string(); }
  // The default is 1, while the integer queries below answer 0.
  float getBatteryValue() override { return 1.0f; }
  void OnShareInit() override {}
  void Initialize() override {}
  void OnWechatTextShare(int32_t, const std::string&, const std::string&) override {}
  void StartLocation() override {}
  void StartScreen(const std::string&, const std::string&, const std::string&) override {}
  void StartBackScreen(const std::string&, const std::string&, const std::string&) override {}
  void StartBackScreenToCamera(const std::string&, const std::string&, const std::string&) override {}
  void ShareScreenByNameWect(const std::string&, const std::string&, int32_t) override {}
  void ShareScreenByNameMom(const std::string&, const std::string&) override {}
  void GetURLString() override {}
  void ClearUrl() override {}
  void OpenApp(const std::string&) override {}
  void OpenApp(const std::string&, const std::string&) override {}
  void OpenWeiXin() override {}
  // An empty string is the answer when no plug-in supplies an id, so callers have to expect it.
  std::string GetRegistrationId() override { return std::string(); }
  // This and the other integer queries answer 0 by default, which looks the same to the caller as
  // a 0 that a plug-in worked out.
  int32_t LocationStatus() override { return 0; }
  int32_t CheckVoiceStatus() override { return 0; }
  void QuitGame() override {}
  void SkipSetting() override {}
  int32_t NotificationStatus() override { return 0; }
  int32_t AudioStatus() override { return 0; }
  int32_t isInstallSugram() override { return 0; }
  // The handler is dropped without being called, so code that waits for a picture gets no answer
  // from the default.
  void OpenAlbum(int32_t, GetImageHandler) override {}
  void VibrateMobile() override {}

  // The caller every plug-in reports through, or null before one registered.
  static ILuaCall* luaCall() { return _luaCall.get(); }
  // Takes the caller away from all plug-ins at once. A pointer taken from luaCall() does not own
  // the object and may dangle after this or after a second Register, so fetch it anew for each
  // report and do not store it.
  static void ResetCall() { _luaCall.reset(); }

 protected:
  // Being inline, the static has a single definition however many sources include this header. No
  // lock guards it, so reading it on one thread while another registers or resets is a data race;
  // AMapLocation reads it in its main-thread work.
  static inline std::shared_ptr<ILuaCall> _luaCall;
};

// A plug-in that adds nothing to the base.
class DeviceToolUtil : public BaseSDKUtil {};
