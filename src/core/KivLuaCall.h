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
#include <string>

#include "core/LuaCallMgr.h"
#include "foundation/ByteArray.h"
#include "platform/lua/Stack.h"

using lua::Any;

class IKivLua {
 public:
  virtual ~IKivLua() = default;
  virtual void call(Any a1) = 0;
  virtual void call(Any a1, Any a2) = 0;
  virtual void call(Any a1, Any a2, Any a3) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8, Any a9) = 0;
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

  void call(Any a1) override { Send(a1); }
  void call(Any a1, Any a2) override { Send(a1, a2); }
  void call(Any a1, Any a2, Any a3) override { Send(a1, a2, a3); }
  void call(Any a1, Any a2, Any a3, Any a4) override { Send(a1, a2, a3, a4); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5) override { Send(a1, a2, a3, a4, a5); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6) override { Send(a1, a2, a3, a4, a5, a6); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7) override { Send(a1, a2, a3, a4, a5, a6, a7); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8) override {
    Send(a1, a2, a3, a4, a5, a6, a7, a8);
  }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8, Any a9) override {
    Send(a1, a2, a3, a4, a5, a6, a7, a8, a9);
  }
  void Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) override;

 private:
  template <class... A>
  static void Send(const A&... args) {
    if (!LuaCallMgr::luaHandle.valid()) return;
    // A copy: the script function may replace or release the handle while it runs.
    lua::Ref handle = LuaCallMgr::luaHandle;
    handle.Call<void>(args...);
  }
};

class KivLuaCallMgr {
 public:
  // Stored only when none is stored yet: the first registration wins.
  static void Register(std::shared_ptr<IKivLua> caller);
  static void Release();
  static IKivLua* caller() { return _caller.get(); }

  template <class... A>
  static void call(A&&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 9, "a call id and up to eight arguments");
    if (_caller) _caller->call(Any(std::forward<A>(args))...);
  }
  static void Dispatch(const std::string& eventName, int16_t protocol, const KivUtils::ByteArray& bytes) {
    if (_caller) _caller->Dispatch(eventName, protocol, bytes);
  }

 private:
  static std::shared_ptr<IKivLua> _caller;
};
