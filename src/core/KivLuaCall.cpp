#include "core/KivLuaCall.h"


KivLuaCall::NetDispatcher KivLuaCall::netDispatcher;
std::shared_ptr<IKivLua> KivLuaCallMgr::_caller;

void KivLuaCall::Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) {
  if (netDispatcher) netDispatcher(eventName, protocol, bytes);
}

void KivLuaCallMgr::Register(std::shared_ptr<IKivLua> caller) {
  if (!_caller) _caller = std::move(caller);
}

void KivLuaCallMgr::Release() { _caller.reset(); }
