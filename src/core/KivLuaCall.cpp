#include "core/KivLuaCall.h"

#include "core/LuaCallMgr.h"

KivLuaCall::NetDispatcher KivLuaCall::netDispatcher;
std::shared_ptr<IKivLua> KivLuaCallMgr::_caller;

template <class... A>
void KivLuaCall::Send(const A&... args) {
  if (!LuaCallMgr::luaHandle.valid()) return;
  // Copy the reference: the script function may replace or release the handle while it runs.
  lua::Ref handle = LuaCallMgr::luaHandle;
  handle.Call<void>(args...);
}

void KivLuaCall::Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) {
  if (netDispatcher) netDispatcher(eventName, protocol, bytes);
}

void KivLuaCallMgr::Register(std::shared_ptr<IKivLua> caller) {
  if (!_caller) _caller = std::move(caller);
}

void KivLuaCallMgr::Release() { _caller.reset(); }
