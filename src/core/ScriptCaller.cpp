#include "core/ScriptCaller.h"

#include <stdexcept>

#include "core/LuaCallMgr.h"

namespace mj {

namespace {

// Calls `handle` with the first values.size() values, spelled out as arguments one at a time
// until the list is used up.
template <size_t N = 0, class... Taken>
void CallWith(const lua::Ref& handle, std::span<const lua::Any> values, const Taken&... taken) {
  if constexpr (N == ScriptCaller::kMaxValues) {
    handle.Call<void>(taken...);
  } else {
    if (values.size() == N) {
      handle.Call<void>(taken...);
    } else {
      CallWith<N + 1>(handle, values, taken..., values[N]);
    }
  }
}

}  // namespace

void ScriptCaller::SendToScripts(std::span<const Any> values) {
  if (values.size() > kMaxValues) throw std::length_error("a script call takes a call id and up to eight arguments");
  if (!LuaCallMgr::luaHandle.valid()) return;
  // A copy: the script function may replace or release the handle while it runs.
  const lua::Ref handle = LuaCallMgr::luaHandle;
  CallWith(handle, values);
}

}  // namespace mj
