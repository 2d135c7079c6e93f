#pragma once
// The scripts' facade of the phone's services. The application core hands in the agent result
// handler at start-up, forwards focus return and pause, maps the Escape key to SDKExit and
// releases the agent at quit; the game-module entry registers the native plug-in.
#include <memory>
#include <string>

#include "services/ISDKUtil.h"
#include "services/SDKAgent.h"

class SDKExtend {
 public:
  // The registered native plug-in, or null.
  static ISDKUtil* ShareUtil() { return _shareUtil.get(); }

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

  // The platform configuration's app tag, or the core configuration's when that is empty.
  static std::string GetAppTag();
  // The platform configuration's SDK tag, or the core configuration's when that is empty.
  static std::string GetSDKTag();
  static std::string GetChannelId();

  // Forgets the plug-in and the agent (framework reset of tests and tools).
  static void Reset();

 private:
  static inline std::shared_ptr<ISDKUtil> _shareUtil;
};
