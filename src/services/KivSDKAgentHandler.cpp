/*
 * Hands each SDK result to the one script function registered in LuaCallMgr, and supplies the
 * configuration text, channel and device id an agent asks for. Both callbacks share Send and
 * differ only in the id they pass first.
 */
#include "services/KivSDKAgentHandler.h"

#include <exception>

#include "core/AppSetting.h"
#include "core/LuaCallMgr.h"
#include "core/PlatformSetting.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"

namespace {
void Send(int32_t id, int32_t action, int32_t code, const std::string& result) {
  // A result that comes while no function is registered is dropped, not kept for later.
  if (!LuaCallMgr::luaHandle.valid()) return;
  lua::Ref handle = LuaCallMgr::luaHandle;
  handle.Call<void>(lua::Any(id), lua::Any(action), lua::Any(code), lua::Any(result));
}
}  // namespace

void KivSDKAgentHandler::onCallSucceed(int32_t action, int32_t code, const std::string& result) {
  Send(onCallSucceedMsg, action, code, result);
}

void KivSDKAgentHandler::onCallFail(int32_t action, int32_t code, const std::string& result) {
  Send(onCallFailMsg, action, code, result);
}

std::string KivSDKAgentHandler::getSDKCfg() {
  try {
    const std::string name = AppSetting::InternalSDKCfg();
    if (name.empty() || !engine::Resources::IsValidName(name)) return std::string();
    return engine::Resources::LoadText(name).value_or(std::string());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SDK configuration: ") + e.what());
    // Callers get the same empty text for a failure as for a missing resource; only the log tells
    // them apart.
    return std::string();
  }
}

std::string KivSDKAgentHandler::getDefaultChannel() { return PlatformSetting::Channel(); }

std::string KivSDKAgentHandler::getDefaultDeviceID() { return PlatformSetting::DeviceId(); }
