#pragma once
// Result tables of the phone SDKs as the scripts receive them: a JSON object becomes a Lua
// table (members by name, arrays 1-based), numbers stay integers or floats, null becomes nil.
#include "platform/lua/Stack.h"
#include "platform/sdk/ShareSDK.h"

namespace lua {

template <>
struct Stack<sdk::Table> {
  static void push(lua_State* L, const sdk::Table& v) {
    luaL_checkstack(L, 4, "table too deep");
    switch (v.type()) {
      case sdk::Table::value_t::object:
        lua_createtable(L, 0, static_cast<int>(v.size()));
        for (auto it = v.begin(); it != v.end(); ++it) {
          lua_pushlstring(L, it.key().data(), it.key().size());
          push(L, it.value());
          lua_rawset(L, -3);
        }
        break;
      case sdk::Table::value_t::array: {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 1;
        for (const auto& e : v) {
          push(L, e);
          lua_rawseti(L, -2, i++);
        }
        break;
      }
      case sdk::Table::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        lua_pushlstring(L, s.data(), s.size());
        break;
      }
      case sdk::Table::value_t::boolean: lua_pushboolean(L, v.get<bool>() ? 1 : 0); break;
      case sdk::Table::value_t::number_integer: lua_pushinteger(L, static_cast<lua_Integer>(v.get<int64_t>())); break;
      case sdk::Table::value_t::number_unsigned: lua_pushinteger(L, static_cast<lua_Integer>(v.get<uint64_t>())); break;
      case sdk::Table::value_t::number_float: lua_pushnumber(L, v.get<double>()); break;
      default: lua_pushnil(L); break;
    }
  }
  static sdk::Table get(lua_State*, int) { return sdk::Table(); }
  static int match(lua_State*, int) { return 0; }
};
template <>
struct IsBuiltin<sdk::Table> : std::true_type {};

}  // namespace lua
