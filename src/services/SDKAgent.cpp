#include "services/SDKAgent.h"

#include <map>

#include "platform/engine/Application.h"

namespace KivCommon::SDKAgent {

namespace {
std::map<std::string, std::shared_ptr<Interface::ISDKAgent>>& AgentMap() {
  static std::map<std::string, std::shared_ptr<Interface::ISDKAgent>> map;
  return map;
}
}  // namespace

std::shared_ptr<Interface::ISDKAgent> SDKAgentService::_instance;

void SDKAgentService::Register(const std::string& agentName, std::shared_ptr<Interface::ISDKAgent> agent) {
  if (!agent) return;
  AgentMap().emplace(agentName, std::move(agent));
}

bool SDKAgentService::IsSupportSDKAgent(const std::string& tag) { return AgentMap().count(tag) != 0; }

Interface::ISDKAgent* SDKAgentService::Initialize(const std::string& agentName,
                                                  std::shared_ptr<Interface::ISDKAgentHandler> handler) {
  if (_instance) return _instance.get();
  const engine::Platform p = engine::Application::platform();
  if (p == engine::Platform::Android || p == engine::Platform::IPhone) {
    auto it = AgentMap().find(agentName);
    if (it != AgentMap().end()) _instance = it->second;
  }
  if (!_instance) _instance = std::make_shared<Agent::DebugSDKAgent>();
  _instance->init(std::move(handler));
  return _instance.get();
}

Interface::ISDKAgent* SDKAgentService::Reload(const std::string& agentName,
                                              std::shared_ptr<Interface::ISDKAgentHandler> handler) {
  _instance.reset();
  return Initialize(agentName, std::move(handler));
}

void SDKAgentService::Release() {
  std::shared_ptr<Interface::ISDKAgent> agent = std::move(_instance);
  _instance.reset();
  if (agent) agent->release();
}

void SDKAgentService::Reset() {
  Release();
  AgentMap().clear();
}

std::string SDKAgentService::GetChannelId() { return _instance ? _instance->getChannelId() : "999999"; }
bool SDKAgentService::IsLogined() { return _instance && _instance->isLogined(); }
void SDKAgentService::OnAppPause() {
  if (_instance) _instance->onAppPuase();
}
void SDKAgentService::OnAppResume() {
  if (_instance) _instance->onAppResume();
}
bool SDKAgentService::SDKExit() { return _instance && _instance->SDKExit(); }

}  // namespace KivCommon::SDKAgent
