#pragma once
// The native share-and-login plug-in that the launcher hands over. The platform services give
// it their script caller; its login, share and device operations report through that caller.
#include <memory>

#include "services/SDKLuaCall.h"

class ISDKUtil {
 public:
  virtual ~ISDKUtil() = default;
  // Stores the caller the plug-in reports to the scripts through.
  virtual void Register(std::shared_ptr<ILuaCall> luaCall) = 0;
};

// Do-nothing defaults, holding the shared caller.
class BaseSDKUtil : public ISDKUtil {
 public:
  void Register(std::shared_ptr<ILuaCall> luaCall) override { _luaCall = std::move(luaCall); }
  ILuaCall* luaCall() const { return _luaCall.get(); }

 protected:
  std::shared_ptr<ILuaCall> _luaCall;
};
