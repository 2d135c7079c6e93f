#pragma once
// The core-side caller that the system's own code reports to the scripts with.
//
//   KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, true, 12.5f);
//
// Arguments keep their C++ types on the way: an int32_t arrives as an integer, a float as a
// float, an int64_t as a 64-bit integer, engine objects as object references. Before the
// scripts register their function, and after it is released, calls do nothing. An error raised
// by the script function comes back to the sender as lua::LuaError.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/ScriptCaller.h"
#include "foundation/ByteArray.h"
#include "platform/lua/Stack.h"

using lua::Any;

// call(id, ...) with one to nine values in all (ScriptCaller), then Dispatch.
class IKivLua : public mj::ScriptCaller {
 public:
  virtual void Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) = 0;
};

// Calls LuaCallMgr::luaHandle when it is present.
class KivLuaCall : public IKivLua {
 public:
  // Dispatch dispatches the event name on the network event bus AppNet with two arguments: the
  // protocol number (int16_t) and a copy of the buffer (KivUtils::ByteArray). A non-null
  // netDispatcher takes the place of the bus (tests).
  using NetDispatcher = std::function<void(const std::string&, int16_t, const KivUtils::ByteArray&)>;
  static NetDispatcher netDispatcher;

  void Invoke(std::span<const Any> values) override { SendToScripts(values); }
  void Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) override;
};

class KivLuaCallMgr {
 public:
  // Stored only when none is stored yet: the first registration wins.
  static void Register(std::shared_ptr<IKivLua> caller);
  static void Release();
  static IKivLua* caller() { return _caller.get(); }

  template <class... A>
  static void call(A&&... args) {
    if (_caller) _caller->call(std::forward<A>(args)...);
  }
  static void Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) {
    if (_caller) _caller->Dispatch(eventName, protocol, bytes);
  }

 private:
  static std::shared_ptr<IKivLua> _caller;
};
