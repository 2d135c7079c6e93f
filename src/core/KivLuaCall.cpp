/*
 * Holds the one stored script caller and sends each named network event, as protocol number plus
 * buffer, to the replacement dispatcher if one is set, otherwise to the AppNet bus.
 */
#include "core/KivLuaCall.h"

#include "core/AppNet.h"
#include "core/KivEvent.h"

KivLuaCall::NetDispatcher KivLuaCall::netDispatcher;
std::shared_ptr<IKivLua> KivLuaCallMgr::_caller;

void KivLuaCall::Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) {
  if (netDispatcher) {
    netDispatcher(eventName, protocol, bytes);
    return;
  }
  AppNet::Instance()->Dispatch(eventName, KivEvent::MakeArgs(protocol, bytes));
}

void KivLuaCallMgr::Register(std::shared_ptr<IKivLua> caller) {
  if (!_caller) _caller = std::move(caller);
}

void KivLuaCallMgr::Release() { _caller.reset(); }
