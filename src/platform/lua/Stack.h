#pragma once
// Moving values between C++ and the Lua stack.
//
// Stack<T> knows one C++ type: push(L, value), get(L, index) (throws ArgError when the value
// does not fit) and match(L, index), which ranks how well a Lua value fits for overload choice
// (0 no, 1 after a conversion, 2 exactly).
//
// Numbers: integral C++ types take Lua integers (and floats with an integral value) and push
// integers; floating C++ types push floats. So an int32_t, an int64_t and a double stay apart
// on both sides. Texts are byte strings and keep embedded zeros; Bytes are Lua strings too.
// Registered classes travel as userdata: by pointer or reference they are shared with C++,
// by value Lua gets its own copy; engine objects are always held weakly.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/lua/Core.h"
#include "platform/lua/LuaError.h"

namespace lua {

using Bytes = std::vector<uint8_t>;

template <class T, class Enable = void>
struct Stack;

// Types with a conversion of their own (not registered classes).
template <class T>
struct IsBuiltin : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};

namespace detail {
std::string TypeName(lua_State* L, int idx);
[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* expected);
// Finds the class that describes `p`'s dynamic type, else the static one; null when neither.
ClassInfo* ClassFor(StateCore* core, std::type_index dynamicType, ClassInfo* staticClass);
void* CastTo(const ClassInfo* from, void* p, const ClassInfo* to);
void SetMetatable(lua_State* L, const ClassInfo* cls);
}  // namespace detail

// ---- registered objects -------------------------------------------------------------------

template <class T>
void PushObject(lua_State* L, T* p) {
  if (p == nullptr) {
    lua_pushnil(L);
    return;
  }
  StateCore* core = StateCore::From(L);
  ClassInfo* ci = core->Find<std::remove_cv_t<T>>();
  if constexpr (std::is_base_of_v<engine::Object, T>) {
    if (p->destroyed()) {
      lua_pushnil(L);
      return;
    }
    ci = detail::ClassFor(core, typeid(*p), ci);
    if (ci == nullptr || ci->fromObject == nullptr) throw ArgError("class of engine object is not registered");
    void* mem = lua_newuserdatauv(L, sizeof(EngineHolder), 0);
    new (mem) EngineHolder(ci, const_cast<engine::Object*>(static_cast<const engine::Object*>(p)));
    Holder::Track(L, mem);
  } else {
    void* raw = const_cast<std::remove_cv_t<T>*>(p);
    if constexpr (std::is_polymorphic_v<T>) {
      ClassInfo* dyn = detail::ClassFor(core, typeid(*p), nullptr);
      if (dyn != nullptr) {
        ci = dyn;
        raw = const_cast<void*>(dynamic_cast<const void*>(p));
      }
    }
    if (ci == nullptr) throw ArgError("class is not registered");
    void* mem = lua_newuserdatauv(L, sizeof(PtrHolder), 0);
    new (mem) PtrHolder(ci, raw);
    Holder::Track(L, mem);
  }
  detail::SetMetatable(L, ci);
}

template <class T, class... A>
void PushNew(lua_State* L, A&&... args) {
  ClassInfo* ci = StateCore::From(L)->Find<T>();
  if (ci == nullptr) throw ArgError("class is not registered");
  void* mem = lua_newuserdatauv(L, sizeof(ValueHolder<T>), 0);
  new (mem) ValueHolder<T>(ci, std::forward<A>(args)...);
  Holder::Track(L, mem);
  detail::SetMetatable(L, ci);
}

template <class T>
T* GetObject(lua_State* L, int idx, bool allowNil) {
  const int type = lua_type(L, idx);
  ClassInfo* target = StateCore::From(L)->Find<std::remove_cv_t<T>>();
  if (type == LUA_TNIL || type == LUA_TNONE) {
    if (allowNil) return nullptr;
    detail::ThrowExpected(L, idx, target ? target->name.c_str() : "object");
  }
  Holder* h = type == LUA_TUSERDATA ? Holder::AtUserdata(L, idx) : nullptr;
  if (h == nullptr || target == nullptr) detail::ThrowExpected(L, idx, target ? target->name.c_str() : "object");
  void* p = h->get();
  if (p == nullptr) throw ArgError("the object of type '" + h->cls->name + "' has been destroyed");
  // Most calls pass an object of exactly the parameter's class.
  void* cast = h->cls == target ? p : detail::CastTo(h->cls, p, target);
  if (cast == nullptr) detail::ThrowExpected(L, idx, target->name.c_str());
  return static_cast<T*>(cast);
}

template <class T>
int MatchObject(lua_State* L, int idx, bool allowNil) {
  if (lua_isnoneornil(L, idx)) return allowNil ? 1 : 0;
  Holder* h = Holder::At(L, idx);
  ClassInfo* target = StateCore::From(L)->Find<std::remove_cv_t<T>>();
  if (h == nullptr || target == nullptr) return 0;
  if (h->cls == target) return 2;
  return h->cls->DerivesFrom(target) ? 1 : 0;
}

// A registered class passed by value: Lua gets a copy it owns.
template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no conversion for this type");
  static void push(lua_State* L, const T& v) { PushNew<T>(L, v); }
  static void push(lua_State* L, T&& v) { PushNew<T>(L, std::move(v)); }
  static T get(lua_State* L, int idx) { return *GetObject<T>(L, idx, false); }
  static int match(lua_State* L, int idx) { return MatchObject<T>(L, idx, false); }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  static void push(lua_State* L, T* p) { PushObject<T>(L, p); }
  static T* get(lua_State* L, int idx) { return GetObject<T>(L, idx, true); }
  static int match(lua_State* L, int idx) { return MatchObject<T>(L, idx, true); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static void push(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
      lua_pushnil(L);
      return;
    }
    ClassInfo* ci = StateCore::From(L)->Find<T>();
    if (ci == nullptr) throw ArgError("class is not registered");
    void* mem = lua_newuserdatauv(L, sizeof(SharedHolder<T>), 0);
    new (mem) SharedHolder<T>(ci, p);
    Holder::Track(L, mem);
    detail::SetMetatable(L, ci);
  }
  static std::shared_ptr<T> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    T* p = GetObject<T>(L, idx, false);
    if (auto* sh = dynamic_cast<SharedHolder<T>*>(Holder::At(L, idx)); sh != nullptr && sh->value.get() == p)
      return sh->value;
    throw ArgError("the object is not shared with C++");
  }
  static int match(lua_State* L, int idx) { return MatchObject<T>(L, idx, true); }
};
template <class T>
struct IsBuiltin<std::shared_ptr<T>> : std::true_type {};

// ---- plain values -------------------------------------------------------------------------

template <>
struct Stack<bool> {
  static void push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
  static bool get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
    if (t == LUA_TNIL || t == LUA_TNONE) return false;
    detail::ThrowExpected(L, idx, "boolean");
  }
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TBOOLEAN ? 2 : (t == LUA_TNIL ? 1 : 0);
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  // Numeric strings convert, as with the C API's own checks.
  static T get(lua_State* L, int idx) {
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, idx, &ok);
    if (!ok) {
      if (lua_type(L, idx) == LUA_TNUMBER) throw ArgError("number has no integer representation");
      detail::ThrowExpected(L, idx, "integer");
    }
    if constexpr (sizeof(T) < sizeof(lua_Integer)) {
      if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
          v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
        throw ArgError("number out of range");
    }
    return static_cast<T>(v);
  }
  static int match(lua_State* L, int idx) {
    if (lua_isinteger(L, idx)) return 2;
    if (lua_type(L, idx) != LUA_TNUMBER) return 0;
    lua_Number n = lua_tonumber(L, idx);
    return std::floor(n) == n ? 1 : 0;
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T get(lua_State* L, int idx) {
    int ok = 0;
    lua_Number n = lua_tonumberx(L, idx, &ok);
    if (!ok) detail::ThrowExpected(L, idx, "number");
    return static_cast<T>(n);
  }
  static int match(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return 0;
    return lua_isinteger(L, idx) ? 1 : 2;
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(static_cast<U>(v))); }
  static T get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::get(L, idx)); }
  static int match(lua_State* L, int idx) { return Stack<U>::match(L, idx); }
};

template <>
struct Stack<std::nullptr_t> {
  static void push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static std::nullptr_t get(lua_State*, int) { return nullptr; }
  static int match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : 0; }
};
template <>
struct IsBuiltin<std::nullptr_t> : std::true_type {};

namespace detail {
// The string at idx (numbers are converted on a copy, so table traversal stays valid).
inline std::string_view StringAt(lua_State* L, int idx, const char* expected) {
  int t = lua_type(L, idx);
  size_t len = 0;
  if (t == LUA_TSTRING) {
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
  if (t == LUA_TNUMBER) {  // converted in place
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
  ThrowExpected(L, idx, expected);
}
inline int MatchString(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  return t == LUA_TSTRING ? 2 : (t == LUA_TNUMBER ? 1 : 0);
}
}  // namespace detail

template <>
struct Stack<std::string> {
  static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) {  // convert a copy: the original may be a table key
      lua_pushvalue(L, idx);
      size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      std::string out(s, len);
      lua_pop(L, 1);
      return out;
    }
    std::string_view v = detail::StringAt(L, idx, "string");
    return std::string(v);
  }
  static int match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
};
template <>
struct IsBuiltin<std::string> : std::true_type {};

template <>
struct Stack<std::string_view> {
  static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  // Valid while the value stays on the stack (for the duration of a bound call).
  static std::string_view get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) lua_tolstring(L, idx, nullptr);  // converts in place
    return detail::StringAt(L, idx, "string");
  }
  static int match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
};
template <>
struct IsBuiltin<std::string_view> : std::true_type {};

template <>
struct Stack<const char*> {
  static void push(lua_State* L, const char* v) {
    if (v == nullptr)
      lua_pushnil(L);
    else
      lua_pushstring(L, v);
  }
  static const char* get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    if (lua_type(L, idx) == LUA_TNUMBER) lua_tolstring(L, idx, nullptr);
    return detail::StringAt(L, idx, "string").data();
  }
  static int match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 1 : detail::MatchString(L, idx); }
};
template <>
struct IsBuiltin<const char*> : std::true_type {};
template <>
struct Stack<char*> : Stack<const char*> {};

// Byte arrays are Lua strings; a registered byte-buffer object is accepted as well.
template <>
struct Stack<Bytes> {
  static void push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static Bytes get(lua_State* L, int idx) {
    if (Holder* h = Holder::At(L, idx); h != nullptr && h->cls->bytes != nullptr) {
      void* p = h->get();
      if (p == nullptr) throw ArgError("the object has been destroyed");
      std::string_view v = h->cls->bytes(p);
      return Bytes(v.begin(), v.end());
    }
    if (lua_type(L, idx) != LUA_TSTRING) detail::ThrowExpected(L, idx, "bytes");
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + len);
  }
  static int match(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return 2;
    Holder* h = Holder::At(L, idx);
    return (h != nullptr && h->cls->bytes != nullptr) ? 2 : 0;
  }
};
template <>
struct IsBuiltin<Bytes> : std::true_type {};

// The bytes of a Lua string or of a registered byte-buffer object at idx, or nothing.
std::optional<std::string_view> BytesAt(lua_State* L, int idx);

// ---- containers ---------------------------------------------------------------------------

template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  static void push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer i = 1;
    for (const auto& e : v) {
      Stack<T>::push(L, e);
      lua_rawseti(L, -2, i++);
    }
  }
  static std::vector<T> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowExpected(L, idx, "table");
    idx = lua_absindex(L, idx);
    std::vector<T> out;
    const lua_Unsigned n = lua_rawlen(L, idx);
    out.reserve(n);
    for (lua_Unsigned i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
      try {
        out.push_back(Stack<T>::get(L, -1));
      } catch (const ArgError& e) {
        lua_pop(L, 1);
        throw ArgError("element " + std::to_string(i) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 2 : 0; }
};
template <class T>
struct IsBuiltin<std::vector<T>> : std::true_type {};

template <class M>
struct MapStack {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static void push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      Stack<K>::push(L, k);
      Stack<V>::push(L, v);
      lua_rawset(L, -3);
    }
  }
  static M get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowExpected(L, idx, "table");
    idx = lua_absindex(L, idx);
    const int top = lua_gettop(L);
    M out;
    lua_pushnil(L);
    try {
      while (lua_next(L, idx) != 0) {
        K k = Stack<K>::get(L, -2);
        V v = Stack<V>::get(L, -1);
        out.insert_or_assign(std::move(k), std::move(v));
        lua_pop(L, 1);
      }
    } catch (...) {
      lua_settop(L, top);
      throw;
    }
    return out;
  }
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 2 : 0; }
};
template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : MapStack<std::unordered_map<K, V, H, E, A>> {};
template <class K, class V, class C, class A>
struct IsBuiltin<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsBuiltin<std::unordered_map<K, V, H, E, A>> : std::true_type {};

template <class T>
struct Stack<std::optional<T>> {
  static void push(lua_State* L, const std::optional<T>& v) {
    if (v)
      Stack<T>::push(L, *v);
    else
      lua_pushnil(L);
  }
  static std::optional<T> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return Stack<T>::get(L, idx);
  }
  static int match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 1 : Stack<T>::match(L, idx); }
};
template <class T>
struct IsBuiltin<std::optional<T>> : std::true_type {};

// ---- references to Lua values -------------------------------------------------------------

// Any Lua value kept alive for C++. Copies share one reference; two Refs over the same Lua
// table, function, userdata or thread compare equal.
class Ref {
 public:
  Ref() = default;
  // Nil gives an empty Ref.
  static Ref FromStack(lua_State* L, int idx);

  // The value is still there: the state is open and the reference was not disposed.
  bool valid() const { return d_ && d_->live(); }
  explicit operator bool() const { return valid(); }
  // The main thread of the state, or null once closed (or for an empty Ref).
  lua_State* state() const { return valid() ? d_->core->L : nullptr; }
  // Pushes the value, or nil when it is gone.
  void push(lua_State* L) const {
    if (valid())
      lua_rawgeti(L, LUA_REGISTRYINDEX, d_->ref);
    else
      lua_pushnil(L);
  }
  int type() const;
  // Ends the reference for every copy (the value becomes collectable).
  void Dispose() {
    if (d_) d_->Dispose();
  }
  // Drops this copy only.
  void Release() { d_.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.d_ == b.d_; }
  size_t hash() const { return std::hash<const void*>()(d_.get()); }

  // Calls the value with the arguments; R may be void, a convertible type or a std::tuple.
  // A Lua error comes back as LuaError.
  template <class R = void, class... A>
  R Call(A&&... args) const;

 protected:
  explicit Ref(std::shared_ptr<RefData> d) : d_(std::move(d)) {}
  std::shared_ptr<RefData> d_;
};

class Table : public Ref {
 public:
  Table() = default;
  explicit Table(Ref r) : Ref(std::move(r)) {}
  template <class V = Ref, class K>
  V Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, const V& value) const;
};

// A Lua function handed to C++ as a typed delegate.
template <class Sig>
class Function;

template <class R, class... A>
class Function<R(A...)> : public Ref {
 public:
  Function() = default;
  explicit Function(Ref r) : Ref(std::move(r)) {}
  R operator()(A... args) const { return Call<R>(std::forward<A>(args)...); }
};

// A value in an untyped argument list. From Lua, numbers arrive as doubles; from C++, the
// stated type decides how it is pushed (an int32_t as an integer, a float as a float).
class Any {
 public:
  using Pusher = std::function<void(lua_State*)>;
  using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, Ref, Pusher>;

  Any() = default;
  Any(std::nullptr_t) {}
  Any(bool v) : v_(v) {}
  Any(int32_t v) : v_(v) {}
  Any(int64_t v) : v_(v) {}
  Any(float v) : v_(v) {}
  Any(double v) : v_(v) {}
  Any(std::string v) : v_(std::move(v)) {}
  Any(const char* v) : v_(std::string(v)) {}
  Any(Ref v) : v_(std::move(v)) {}
  // A registered object (an engine object is held weakly, as always).
  template <class T, class = std::enable_if_t<std::is_class_v<T>>>
  Any(T* p) : v_(ObjectPusher(p)) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<engine::Object, T>>>
  Any(const engine::Handle<T>& h) : v_(Pusher([h](lua_State* L) { PushObject<T>(L, h.get()); })) {}
  // Anything with a Stack conversion (registered objects, tables of values, ...).
  template <class T>
  static Any Of(T value) {
    Any a;
    a.v_ = Pusher([value = std::move(value)](lua_State* L) { Stack<T>::push(L, value); });
    return a;
  }

  bool isNil() const { return v_.index() == 0; }
  const Storage& storage() const { return v_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&v_);
  }
  // Numbers of any width as double; 0 for others.
  double number() const;

  void push(lua_State* L) const;
  static Any FromStack(lua_State* L, int idx);

 private:
  template <class T>
  static Pusher ObjectPusher(T* p) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      engine::Handle<T> h(p);
      return [h](lua_State* L) { PushObject<T>(L, h.get()); };
    } else {
      return [p](lua_State* L) { PushObject<T>(L, p); };
    }
  }

  Storage v_;
};

template <>
struct Stack<Ref> {
  static void push(lua_State* L, const Ref& r) { r.push(L); }
  static Ref get(lua_State* L, int idx) { return Ref::FromStack(L, idx); }
  static int match(lua_State*, int) { return 1; }
};
template <>
struct Stack<Table> {
  static void push(lua_State* L, const Table& r) { r.push(L); }
  static Table get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowExpected(L, idx, "table");
    return Table(Ref::FromStack(L, idx));
  }
  static int match(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE ? 2 : (lua_isnoneornil(L, idx) ? 1 : 0);
  }
};
template <class Sig>
struct Stack<Function<Sig>> {
  static void push(lua_State* L, const Function<Sig>& r) { r.push(L); }
  static Function<Sig> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (lua_type(L, idx) != LUA_TFUNCTION) detail::ThrowExpected(L, idx, "function");
    return Function<Sig>(Ref::FromStack(L, idx));
  }
  static int match(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TFUNCTION ? 2 : (lua_isnoneornil(L, idx) ? 1 : 0);
  }
};
template <>
struct Stack<Any> {
  static void push(lua_State* L, const Any& a) { a.push(L); }
  static Any get(lua_State* L, int idx) { return Any::FromStack(L, idx); }
  static int match(lua_State*, int) { return 1; }
};
template <>
struct IsBuiltin<Ref> : std::true_type {};
template <>
struct IsBuiltin<Table> : std::true_type {};
template <class Sig>
struct IsBuiltin<Function<Sig>> : std::true_type {};
template <>
struct IsBuiltin<Any> : std::true_type {};

// ---- results ------------------------------------------------------------------------------

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class R>
constexpr int ResultCount() {
  if constexpr (std::is_void_v<R>)
    return 0;
  else if constexpr (IsTuple<R>::value)
    return static_cast<int>(std::tuple_size_v<R>);
  else
    return 1;
}

// Pushes a C++ result; returns how many values it became.
template <class R>
int PushResult(lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (IsTuple<D>::value) {
    std::apply([L](auto&&... e) { (PushResult(L, std::forward<decltype(e)>(e)), ...); }, std::forward<R>(r));
    return static_cast<int>(std::tuple_size_v<D>);
  } else if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<D> && !IsBuiltin<D>::value) {
    PushObject<D>(L, const_cast<D*>(&r));  // a reference to an object C++ keeps
    return 1;
  } else if constexpr (std::is_pointer_v<D> && std::is_class_v<std::remove_pointer_t<D>>) {
    PushObject(L, r);
    return 1;
  } else {
    Stack<D>::push(L, std::forward<R>(r));
    return 1;
  }
}

template <class R>
R ReadResult(lua_State* L, int first) {
  if constexpr (IsTuple<R>::value) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
      return R{Stack<std::tuple_element_t<I, R>>::get(L, first + static_cast<int>(I))...};
    }
    (std::make_index_sequence<std::tuple_size_v<R>>{});
  } else {
    return Stack<R>::get(L, first);
  }
}

template <class A>
void PushArg(lua_State* L, A&& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_class_v<D> && !IsBuiltin<D>::value && std::is_lvalue_reference_v<A>)
    PushObject<D>(L, const_cast<D*>(&a));
  else
    PushResult(L, std::forward<A>(a));
}

// Pushes a value that Lua will keep (a global, a table field): a registered class is copied
// into a value Lua owns, since a reference would dangle once the caller's object is gone.
// Pointers still share; engine objects are always held weakly.
template <class V>
void PushStored(lua_State* L, const V& v) {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_class_v<D> && !IsBuiltin<D>::value && !std::is_base_of_v<engine::Object, D> &&
                std::is_copy_constructible_v<D>)
    Stack<D>::push(L, v);
  else
    PushArg(L, v);
}

// Whether pushing a value of type A can throw (registered classes that may be missing).
template <class A>
constexpr bool PushMayThrow() {
  using D = std::remove_cvref_t<A>;
  return !(std::is_arithmetic_v<D> || std::is_enum_v<D> || std::is_same_v<D, std::string> ||
           std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*> || std::is_same_v<D, Bytes>);
}

template <class R, class... A>
R Ref::Call(A&&... args) const {
  if (!valid()) throw LuaError("attempt to call a released Lua function");
  lua_State* L = d_->core->L;
  constexpr bool kMayThrow = (PushMayThrow<A>() || ...);
  int top = 0;
  if constexpr (kMayThrow || !std::is_void_v<R>) top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, d_->ref);
  if constexpr (kMayThrow) {
    try {
      (PushArg(L, std::forward<A>(args)), ...);
    } catch (...) {
      lua_settop(L, top);
      throw;
    }
  } else {
    (PushArg(L, std::forward<A>(args)), ...);
  }
  constexpr int kResults = ResultCount<R>();
  if (lua_pcall(L, static_cast<int>(sizeof...(A)), kResults, 0) != LUA_OK) {
    size_t len = 0;
    const char* msg = lua_tolstring(L, -1, &len);
    std::string text =
        msg ? std::string(msg, len) : std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    lua_pop(L, 1);  // a failed call leaves only the error object
    throw LuaError(text);
  }
  if constexpr (!std::is_void_v<R>) {
    try {
      R r = ReadResult<R>(L, top + 1);
      lua_settop(L, top);
      return r;
    } catch (const ArgError& e) {
      lua_settop(L, top);
      throw LuaError(std::string("bad result: ") + e.what());
    }
  }
}

template <class V, class K>
V Table::Get(const K& key) const {
  lua_State* L = state();
  if (L == nullptr) return V{};
  const int top = lua_gettop(L);
  push(L);
  // The registry slot is reachable by scripts; what is there now may be anything.
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, top);
    return V{};
  }
  PushArg(L, key);
  lua_rawget(L, -2);
  try {
    V v = Stack<V>::get(L, -1);
    lua_settop(L, top);
    return v;
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
}

template <class K, class V>
void Table::Set(const K& key, const V& value) const {
  lua_State* L = state();
  if (L == nullptr) return;
  const int top = lua_gettop(L);
  push(L);
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, top);
    return;
  }
  try {
    PushArg(L, key);
    PushStored(L, value);
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
  lua_rawset(L, -3);
  lua_settop(L, top);
}

}  // namespace lua

template <>
struct std::hash<lua::Ref> {
  size_t operator()(const lua::Ref& r) const { return r.hash(); }
};
