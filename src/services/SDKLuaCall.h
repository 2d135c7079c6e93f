#pragma once
// The platform services' caller of the scripts: each call passes its arguments (the call id
// first) to the scripts' registered function when it is present, else drops them.
#include <cstdint>

#include "core/LuaCallMgr.h"
#include "platform/lua/Stack.h"

class ILuaCall {
 public:
  using Any = lua::Any;
  virtual ~ILuaCall() = default;
  virtual void call(Any a1) = 0;
  virtual void call(Any a1, Any a2) = 0;
  virtual void call(Any a1, Any a2, Any a3) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8) = 0;
  virtual void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8, Any a9) = 0;
};

class SDKLuaCall : public ILuaCall {
 public:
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

 private:
  template <class... A>
  static void Send(const A&... args) {
    if (!LuaCallMgr::luaHandle.valid()) return;
    lua::Ref handle = LuaCallMgr::luaHandle;
    handle.Call<void>(args...);
  }
};
