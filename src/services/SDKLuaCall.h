#pragma once
// The platform services' caller of the scripts: each call passes its values (the call id
// first) to the scripts' registered function when it is present, else drops them.
#include <cstdint>
#include <span>

#include "core/ScriptCaller.h"

// call(id, ...) with one to nine values in all (ScriptCaller).
class ILuaCall : public mj::ScriptCaller {};

class SDKLuaCall : public ILuaCall {
 public:
  void Invoke(std::span<const Any> values) override { SendToScripts(values); }
};
