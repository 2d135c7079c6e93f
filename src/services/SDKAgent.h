#pragma once
// The channel-SDK agent: the account, analytics and push library of the store or publisher the
// app ships through, reached through an agent chosen by an SDK tag. Agents report results to a
// handler the game supplies. Off the phone (and for tags no agent is registered under) the
// fallback DebugSDKAgent is the agent.
#include <cstdint>
#include <memory>
#include <string>

namespace KivCommon::SDKAgent {

namespace Interface {

// What an agent needs of the game.
class ISDKAgentHandler {
 public:
  virtual ~ISDKAgentHandler() = default;
  virtual void onCallSucceed(int32_t action, int32_t code, const std::string& result) = 0;
  virtual void onCallFail(int32_t action, int32_t code, const std::string& result) = 0;
  // The SDK configuration JSON.
  virtual std::string getSDKCfg() = 0;
  virtual std::string getDefaultChannel() = 0;
  virtual std::string getDefaultDeviceID() = 0;
};

// Device hooks an agent may use.
class ISDKTool {
 public:
  virtual ~ISDKTool() = default;
  virtual std::string getDeviceID() = 0;
  virtual std::string getSubChannelId() = 0;
  virtual void installApk(const std::string& path) = 0;
  virtual float getCurBatteryPercent() = 0;
  virtual std::string getCpuInfo() = 0;
  virtual void release() = 0;
};

class ISDKAgent {
 public:
  using Text = const std::string&;
  virtual ~ISDKAgent() = default;
  // lifecycle
  virtual void init(std::shared_ptr<ISDKAgentHandler> handler) = 0;
  virtual void setSDKHandler(std::shared_ptr<ISDKAgentHandler> handler) = 0;
  virtual void release() = 0;
  // identity
  virtual std::string getChannelId() = 0;
  virtual std::string getDeviceID() = 0;
  virtual std::string getSubChannelId() = 0;
  virtual std::string getCpuInfo() = 0;
  virtual std::string getCustomParam() = 0;
  // app
  virtual bool SDKExit() = 0;
  virtual void onAppPuase() = 0;
  virtual void onAppResume() = 0;
  // account
  virtual void login(Text info) = 0;
  virtual void logout() = 0;
  virtual bool isLogined() = 0;
  virtual std::string getUserID() = 0;
  virtual void enterPlatform() = 0;
  virtual void showToolBar(int32_t align) = 0;
  virtual void hideToolBar() = 0;
  virtual void accountSwitch() = 0;
  virtual void antiAddictionQuery() = 0;
  virtual void realNameRegister() = 0;
  virtual void submitLoginGameRole(Text info) = 0;
  // analytics
  virtual void startSession() = 0;
  virtual void stopSession() = 0;
  virtual void logError(Text eventId, Text logInfo) = 0;
  virtual void logEvent(Text eventId, Text info) = 0;
  virtual void setSessionContinueMillis(int64_t millis) = 0;
  virtual void setCaptureUncaughtException(bool isCollect) = 0;
  virtual void logTimedEventBegin(Text eventId) = 0;
  virtual void logTimedEventEnd(Text eventId) = 0;
  virtual void setAccount(Text info) = 0;
  virtual void onUse(Text info) = 0;
  virtual void onReward(Text info) = 0;
  virtual void startLevel(Text info) = 0;
  virtual void finishLevel(Text levelId) = 0;
  virtual void failLevel(Text info) = 0;
  virtual void startTask(Text info) = 0;
  virtual void finishTask(Text taskId) = 0;
  virtual void failTask(Text info) = 0;
  virtual void adRegister(Text userId) = 0;
  virtual void adLogin(Text userId) = 0;
  virtual void adCreateRole(Text info) = 0;
  // push
  virtual void startPush() = 0;
  virtual void closePush() = 0;
  virtual void setAlias(Text alias) = 0;
  virtual void delAlias(Text alias) = 0;
  virtual void setTags(Text info) = 0;
  virtual void delTags(Text info) = 0;
  // share and results
  virtual void share(Text info) = 0;
  virtual void onCallSucced(int32_t action, int32_t code, Text result) = 0;
  virtual void onCallFail(int32_t action, int32_t code, Text result) = 0;
  // device
  virtual void installApk(Text path) = 0;
  virtual float getCurBatteryPercent() = 0;
};

}  // namespace Interface

// The device tool agents may use; none is registered by the system.
class SDKAgentTools {
 public:
  // Releases the previous tool and keeps the new one.
  static void Register(std::shared_ptr<Interface::ISDKTool> tool);
  static std::string GetDeviceID();      // "" without a tool
  static std::string GetSubChannelId();  // "" without a tool
  static std::string GetCpuInfo();       // "" without a tool
  static void InstallApk(const std::string& path);
  static float GetCurBatteryPercent();  // 1.0 without a tool
  static void Reset();

 private:
  static inline std::shared_ptr<Interface::ISDKTool> _tools;
};

namespace Agent {

// Defaults for every operation: identity from the device tool, "999999" as the channel, and a
// user that counts as logged in; every other operation does nothing.
class BaseSDKAgent : public Interface::ISDKAgent {
 public:
  void init(std::shared_ptr<Interface::ISDKAgentHandler> handler) override { setSDKHandler(std::move(handler)); }
  void setSDKHandler(std::shared_ptr<Interface::ISDKAgentHandler> handler) override { _handler = std::move(handler); }
  void release() override {}
  std::string getChannelId() override { return "999999"; }
  std::string getDeviceID() override { return SDKAgentTools::GetDeviceID(); }
  std::string getSubChannelId() override { return SDKAgentTools::GetSubChannelId(); }
  std::string getCpuInfo() override { return SDKAgentTools::GetCpuInfo(); }
  std::string getCustomParam() override { return std::string(); }
  bool SDKExit() override { return false; }
  void onAppPuase() override {}
  void onAppResume() override {}
  void login(Text) override {}
  void logout() override {}
  bool isLogined() override { return true; }
  std::string getUserID() override { return std::string(); }
  void enterPlatform() override {}
  void showToolBar(int32_t) override {}
  void hideToolBar() override {}
  void accountSwitch() override {}
  void antiAddictionQuery() override {}
  void realNameRegister() override {}
  void submitLoginGameRole(Text) override {}
  void startSession() override {}
  void stopSession() override {}
  void logError(Text, Text) override {}
  void logEvent(Text, Text) override {}
  void setSessionContinueMillis(int64_t) override {}
  void setCaptureUncaughtException(bool) override {}
  void logTimedEventBegin(Text) override {}
  void logTimedEventEnd(Text) override {}
  void setAccount(Text) override {}
  void onUse(Text) override {}
  void onReward(Text) override {}
  void startLevel(Text) override {}
  void finishLevel(Text) override {}
  void failLevel(Text) override {}
  void startTask(Text) override {}
  void finishTask(Text) override {}
  void failTask(Text) override {}
  void adRegister(Text) override {}
  void adLogin(Text) override {}
  void adCreateRole(Text) override {}
  void startPush() override {}
  void closePush() override {}
  void setAlias(Text) override {}
  void delAlias(Text) override {}
  void setTags(Text) override {}
  void delTags(Text) override {}
  void share(Text) override {}
  void onCallSucced(int32_t, int32_t, Text) override {}
  void onCallFail(int32_t, int32_t, Text) override {}
  void installApk(Text path) override { SDKAgentTools::InstallApk(path); }
  float getCurBatteryPercent() override { return SDKAgentTools::GetCurBatteryPercent(); }

  Interface::ISDKAgentHandler* handler() const { return _handler.get(); }

 protected:
  std::shared_ptr<Interface::ISDKAgentHandler> _handler;
};

// The fallback agent: channel and device id from the handler, and a share answered at once as
// done, (1, 1, "") through the handler's success call.
class DebugSDKAgent : public BaseSDKAgent {
 public:
  void share(Text info) override;
  std::string getChannelId() override;
  std::string getDeviceID() override;
};

}  // namespace Agent

namespace Enum {
struct SDKType {
  static constexpr const char* DEBUG = "debug";
  static constexpr const char* GANYSDK = "ganysdk";
  static constexpr const char* U8SDK = "u8sdk";
};
struct SDKAPIType {
  static constexpr int32_t USER = 1;
  static constexpr int32_t PUSH = 3;
  static constexpr int32_t Plugin = 4;
};
}  // namespace Enum

// The registry of agents by tag and the facade over the current agent: every operation
// forwards to it and answers a neutral value when there is none.
class SDKAgentService {
 public:
  static constexpr const char* absRoot = "sdkagent/";

  // Adds the agent under the tag; a tag already present keeps its first agent.
  static void Register(const std::string& agentName, std::shared_ptr<Interface::ISDKAgent> agent);
  static bool IsSupportSDKAgent(const std::string& tag);
  // With no current agent: prepares the save folder; on Android and iPhone takes the agent
  // registered under the tag, else (and for unknown tags) a DebugSDKAgent; init(handler) on it.
  // An existing agent is returned untouched.
  static Interface::ISDKAgent* Initialize(const std::string& agentName,
                                          std::shared_ptr<Interface::ISDKAgentHandler> handler);
  // Releases the current agent and runs Initialize.
  static Interface::ISDKAgent* Reload(const std::string& agentName,
                                      std::shared_ptr<Interface::ISDKAgentHandler> handler);
  // The current agent, or null.
  static Interface::ISDKAgent* Current() { return _instance.get(); }
  // The current agent, initialising with "debug" and no handler when there is none.
  static Interface::ISDKAgent* GetAgent();
  static void SetSDKAgentHandler(std::shared_ptr<Interface::ISDKAgentHandler> handler);
  // release() on the current agent, then forgets it.
  static void Release();
  // Forgets the registered agents and the device id state too (framework reset).
  static void Reset();

  static std::string GetChannelId();     // "999999" without an agent
  static std::string GetSubChannelId();  // ""
  static std::string GetCustomParam();   // ""
  static std::string GetCpuInfo();       // ""
  static float GetCurBatteryPercent();   // 1.0
  static void InstallAPK(const std::string& path);
  static void OnAppPause();
  static void OnAppResume();
  static bool SDKExit();  // false without an agent
  // "" without an agent; otherwise the device's unique identifier, written once per run to
  // the device id file.
  static std::string GetDeviceID();
  static const std::string& rootPath() { return _rootPath; }

  static void Login(const std::string& info);
  static void Logout();
  static bool IsLogined();  // false without an agent
  static std::string GetUserID();
  static void EnterPlatform();
  static void ShowToolBar(int32_t align);
  static void HideToolBar();
  static void AccountSwitch();
  static void AntiAddictionQuery();
  static void RealNameRegister();
  static void SubmitLoginGameRole(const std::string& info);
  static void StartSession();
  static void StopSession();
  static void LogError(const std::string& eventId, const std::string& logInfo);
  static void LogEvent(const std::string& eventId, const std::string& info);
  static void SetSessionContinueMillis(int64_t millis);
  static void SetCaptureUncaughtException(bool isCollect);
  static void LogTimedEventBegin(const std::string& eventId);
  static void LogTimedEventEnd(const std::string& eventId);
  static void SetAccount(const std::string& info);
  static void OnUse(const std::string& info);
  static void OnReward(const std::string& info);
  static void StartLevel(const std::string& info);
  static void FinishLevel(const std::string& levelId);
  static void FailLevel(const std::string& info);
  static void StartTask(const std::string& info);
  static void FinishTask(const std::string& taskId);
  static void FailTask(const std::string& info);
  static void AdRegister(const std::string& userId);
  static void AdLogin(const std::string& userId);
  static void AdCreateRole(const std::string& info);
  static void StartPush();
  static void ClosePush();
  static void SetAlias(const std::string& alias);
  static void DelAlias(const std::string& alias);
  static void SetTags(const std::string& info);
  static void DelTags(const std::string& info);
  static void Share(const std::string& info);

 private:
  static void PrepareSaveFolder();

  static std::shared_ptr<Interface::ISDKAgent> _instance;
  static inline bool isSaveDeviceID = false;
  static inline std::string _rootPath;
};

}  // namespace KivCommon::SDKAgent
