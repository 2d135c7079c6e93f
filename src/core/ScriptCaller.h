#pragma once
// The shape shared by the system's callers of the scripts' registered function (the core
// caller IKivLua and the platform services' ILuaCall): call() takes the call id and up to eight
// further values and hands them, as one list, to Invoke, the single operation a caller
// implements. Each value keeps its C++ type on the way (lua::Any): an int32_t arrives as an
// integer, a float as a float, an int64_t as a 64-bit integer, engine objects as references.
#include <cstddef>
#include <span>
#include <utility>

#include "platform/lua/Stack.h"

namespace mj {

class ScriptCaller {
 public:
  using Any = lua::Any;
  // The call id and up to eight values.
  static constexpr size_t kMaxValues = 9;

  virtual ~ScriptCaller() = default;

  template <class... A>
  void call(A&&... values) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= kMaxValues, "a call id and up to eight arguments");
    const Any list[] = {Any(std::forward<A>(values))...};
    Invoke(std::span<const Any>(list));
  }

  // One call: the id first, then the values.
  virtual void Invoke(std::span<const Any> values) = 0;

  // Calls LuaCallMgr::luaHandle with the values when it is present; does nothing before the
  // scripts register their function or after it is released. An error raised by the script
  // function comes back as lua::LuaError; more than kMaxValues values throw std::length_error.
  static void SendToScripts(std::span<const Any> values);
};

}  // namespace mj
