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

// The agent operations the app's lifecycle uses.
class ISDKAgent {
 public:
  virtual ~ISDKAgent() = default;
  virtual void init(std::shared_ptr<ISDKAgentHandler> handler) = 0;
  virtual void setSDKHandler(std::shared_ptr<ISDKAgentHandler> handler) = 0;
  virtual void release() = 0;
  virtual std::string getChannelId() = 0;
  // The agent's exit flow (the Escape key); whether the agent took it.
  virtual bool SDKExit() = 0;
  virtual void onAppPuase() = 0;
  virtual void onAppResume() = 0;
  virtual bool isLogined() = 0;
};

}  // namespace Interface

namespace Agent {

// Do-nothing defaults for every operation.
class BaseSDKAgent : public Interface::ISDKAgent {
 public:
  void init(std::shared_ptr<Interface::ISDKAgentHandler> handler) override { setSDKHandler(std::move(handler)); }
  void setSDKHandler(std::shared_ptr<Interface::ISDKAgentHandler> handler) override { _handler = std::move(handler); }
  void release() override {}
  std::string getChannelId() override { return "999999"; }
  bool SDKExit() override { return false; }
  void onAppPuase() override {}
  void onAppResume() override {}
  bool isLogined() override { return true; }

  Interface::ISDKAgentHandler* handler() const { return _handler.get(); }

 protected:
  std::shared_ptr<Interface::ISDKAgentHandler> _handler;
};

// The fallback agent: its channel is the handler's default channel.
class DebugSDKAgent : public BaseSDKAgent {
 public:
  std::string getChannelId() override {
    return _handler ? _handler->getDefaultChannel() : BaseSDKAgent::getChannelId();
  }
};

}  // namespace Agent

namespace Enum {
struct SDKType {
  static constexpr const char* DEBUG = "debug";
  static constexpr const char* GANYSDK = "ganysdk";
  static constexpr const char* U8SDK = "u8sdk";
};
}  // namespace Enum

// The registry of agents by tag and the current agent.
class SDKAgentService {
 public:
  // Adds the agent under the tag; a tag already present keeps its first agent.
  static void Register(const std::string& agentName, std::shared_ptr<Interface::ISDKAgent> agent);
  static bool IsSupportSDKAgent(const std::string& tag);
  // With no current agent: on Android and iPhone the agent registered under the tag, else (and
  // for unknown tags) a DebugSDKAgent; init(handler) on it. An existing agent is returned
  // untouched.
  static Interface::ISDKAgent* Initialize(const std::string& agentName,
                                          std::shared_ptr<Interface::ISDKAgentHandler> handler);
  // Forgets the current agent (without releasing it) and runs Initialize.
  static Interface::ISDKAgent* Reload(const std::string& agentName,
                                      std::shared_ptr<Interface::ISDKAgentHandler> handler);
  // The current agent, or null.
  static Interface::ISDKAgent* Current() { return _instance.get(); }
  // release() on the current agent, then forgets it.
  static void Release();
  // Forgets the registered agents too (framework reset of tests and tools).
  static void Reset();

  static std::string GetChannelId();  // "999999" without an agent
  static bool IsLogined();            // false without an agent
  static void OnAppPause();
  static void OnAppResume();
  static bool SDKExit();  // false without an agent

 private:
  static std::shared_ptr<Interface::ISDKAgent> _instance;
};

}  // namespace KivCommon::SDKAgent
