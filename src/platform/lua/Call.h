#pragma once
// Calling C++ from Lua: argument reading, optional trailing arguments with defaults, results,
// and the C functions Lua calls. Every binding compiles to its own C function; a name with
// several overloads goes through one dispatcher that ranks them by the arguments given.
//
// Errors: a C++ exception thrown by a bound function (or an argument that does not fit)
// becomes a Lua error with the exception's message. No Lua error is raised while C++ objects
// are alive on the way: the message is pushed after they are gone and raised from the thunk.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/lua/Stack.h"

namespace lua {

// ---- signatures ---------------------------------------------------------------------------

template <class F, class = void>
struct FnTraits;

template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
// Member functions take their object as a first reference argument.
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<C&, A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<const C&, A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...) const> {};

template <class M>
struct FunctorTraits;
template <class R, class C, class... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FunctorTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FunctorTraits<R (C::*)(A...) const noexcept> : FunctorTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct FunctorTraits<R (C::*)(A...) noexcept> : FunctorTraits<R (C::*)(A...)> {};

template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : FunctorTraits<decltype(&F::operator())> {};

// ---- arguments ----------------------------------------------------------------------------

// The rest of the arguments: as the last parameter of a bound callable it takes every argument
// from its position on, any number of them (none included), each as an untyped value with the
// text Lua's tostring gives it ("nil" for nil).
struct Rest {
  std::vector<Any> values;
  std::vector<std::string> texts;

  size_t size() const { return values.size(); }
  bool empty() const { return values.empty(); }
  // Reads the arguments from `from` to the top of the stack.
  static Rest FromStack(lua_State* L, int from);
};

template <class T>
struct IsRest : std::is_same<std::remove_cvref_t<T>, Rest> {};
template <>
struct IsBuiltin<Rest> : std::true_type {};
template <>
struct Stack<Rest> {
  static Rest get(lua_State* L, int idx) { return Rest::FromStack(L, idx); }
  static int match(lua_State*, int) { return 1; }
  static void push(lua_State* L, const Rest& r) {
    for (const Any& v : r.values) v.push(L);
  }
};

template <class A>
struct ArgT {
  using D = std::remove_cvref_t<A>;
  // A reference to a registered class is read as a pointer to the object Lua holds.
  static constexpr bool kByPtr = std::is_reference_v<A> && std::is_class_v<D> && !IsBuiltin<D>::value;
  using Hold = std::conditional_t<kByPtr, D*, D>;

  static Hold get(lua_State* L, int idx) {
    if constexpr (kByPtr)
      return GetObject<D>(L, idx, false);
    else
      return Stack<D>::get(L, idx);
  }
  static int match(lua_State* L, int idx) {
    if constexpr (kByPtr)
      return MatchObject<D>(L, idx, false);
    else
      return Stack<D>::match(L, idx);
  }
};

template <class A>
decltype(auto) PassArg(typename ArgT<A>::Hold& h) {
  if constexpr (ArgT<A>::kByPtr)
    return static_cast<A>(*h);
  else if constexpr (std::is_lvalue_reference_v<A>)
    return static_cast<A>(h);
  else
    return std::move(h);
}

namespace detail {
[[noreturn]] void ThrowArg(int index, const std::string& name, const char* what);
[[noreturn]] void ThrowArgCount(const std::string& name, int need, int given);
}  // namespace detail

// One bound callable: `f` called with Lua arguments from `base` on (1 for functions and
// methods, where a method's object is the first argument), the last defaults filled in when
// the script leaves them out.
template <class F, class... D>
struct Bound final : Owned {
  using Traits = FnTraits<F>;
  using Args = typename Traits::Args;
  using R = typename Traits::Result;
  static constexpr int kArity = static_cast<int>(std::tuple_size_v<Args>);
  static constexpr bool kRest = [] {
    if constexpr (kArity == 0)
      return false;
    else
      return IsRest<std::tuple_element_t<kArity - 1, Args>>::value;
  }();
  static constexpr int kDefaults = static_cast<int>(sizeof...(D));
  // A rest parameter is never required: it takes whatever is left, none included.
  static constexpr int kRequired = kArity - kDefaults - (kRest ? 1 : 0);
  static_assert(kDefaults <= kArity, "more defaults than arguments");
  static_assert(!kRest || kDefaults == 0, "a rest-of-the-arguments parameter takes no defaults");

  F f;
  std::tuple<D...> defaults;
  std::string name;
  int base = 1;

  Bound(F fn, std::tuple<D...> defs, std::string n, int b)
      : f(std::move(fn)), defaults(std::move(defs)), name(std::move(n)), base(b) {}

  template <size_t I>
  typename ArgT<std::tuple_element_t<I, Args>>::Hold arg(lua_State* L, int given) const {
    using A = std::tuple_element_t<I, Args>;
    using Hold = typename ArgT<A>::Hold;
    if constexpr (IsRest<A>::value) {
      return Rest::FromStack(L, base + static_cast<int>(I));
    } else if constexpr (static_cast<int>(I) >= kRequired) {
      if (static_cast<int>(I) >= given) return Hold(std::get<I - kRequired>(defaults));
    }
    try {
      return ArgT<A>::get(L, base + static_cast<int>(I));
    } catch (const ArgError& e) {
      detail::ThrowArg(base + static_cast<int>(I), name, e.what());
    }
  }

  int call(lua_State* L) {
    // Without defaults a missing argument reads as none and fails its own conversion, so the
    // count is only needed to fill defaults.
    int given = kArity;
    if constexpr (kDefaults > 0 || kRest) {
      given = lua_gettop(L) - base + 1;
      if (given < kRequired) detail::ThrowArgCount(name, kRequired, given);
    }
    return [&]<size_t... I>(std::index_sequence<I...>)->int {
      std::tuple<typename ArgT<std::tuple_element_t<I, Args>>::Hold...> held{arg<I>(L, given)...};
      if constexpr (std::is_void_v<R>) {
        std::invoke(f, PassArg<std::tuple_element_t<I, Args>>(std::get<I>(held))...);
        return 0;
      } else {
        return PushResult<R>(L, std::invoke(f, PassArg<std::tuple_element_t<I, Args>>(std::get<I>(held))...));
      }
    }
    (std::make_index_sequence<kArity>{});
  }

  // How well the arguments on the stack fit: -1 not at all, else higher is better. Calls that
  // give exactly the declared arguments rank above calls that lean on defaults.
  int score(lua_State* L) const {
    const int given = lua_gettop(L) - base + 1;
    if (given < kRequired || (!kRest && given > kArity)) return -1;
    // A rest parameter fits anything, as an untyped value does, once per value it takes.
    int total = kRest ? 4 * (given - kRequired) : (given == kArity) ? 1 : 0;
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((static_cast<int>(I) < given && ok && !IsRest<std::tuple_element_t<I, Args>>::value
            ? [&] {
                int m = ArgT<std::tuple_element_t<I, Args>>::match(L, base + static_cast<int>(I));
                if (m == 0) ok = false;
                total += m * 4;
              }()
            : void()),
       ...);
    }
    (std::make_index_sequence<kArity>{});
    return ok ? total : -1;
  }
};

template <class B>
int Thunk(lua_State* L) {
  auto* b = static_cast<B*>(lua_touserdata(L, lua_upvalueindex(1)));
  try {
    return b->call(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown C++ exception");
  }
  return lua_error(L);
}

// Several bindings under one name.
struct OverloadSet final : Owned {
  struct Candidate {
    Owned* bound;
    int (*call)(Owned*, lua_State*);
    int (*score)(Owned*, lua_State*);
  };
  std::string name;
  std::vector<Candidate> candidates;
};

template <class B>
OverloadSet::Candidate MakeCandidate(B* b) {
  return {b, [](Owned* o, lua_State* L) { return static_cast<B*>(o)->call(L); },
          [](Owned* o, lua_State* L) { return static_cast<B*>(o)->score(L); }};
}

int OverloadThunk(lua_State* L);

// ---- C++ callables as Lua values ----------------------------------------------------------

namespace detail {
// The userdata that a C++ callable lives in. Its finalizer is reachable by scripts (through the
// metatable), so the block carries a tag: the finalizer ends only boxes, once, and a released
// box refuses calls.
struct Box {
  static constexpr uint32_t kMagic = 0x4d4a4258;  // "MJBX"
  uint32_t magic = kMagic;
  virtual ~Box() = default;
  bool live() const { return magic == kMagic; }
};
template <class F>
struct CallableBox final : Box {
  Bound<F> bound;
  explicit CallableBox(F f) : bound(std::move(f), {}, "function", 1) {}
};
template <class F>
int CallableThunk(lua_State* L) {
  auto* box = static_cast<CallableBox<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!box->live()) return luaL_error(L, "attempt to call a released C++ function");
  try {
    return box->bound.call(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown C++ exception");
  }
  return lua_error(L);
}
void SetBoxMetatable(lua_State* L);
}  // namespace detail

// Pushes a C++ callable as a Lua function; the callable is collected with it.
template <class F>
void PushCallable(lua_State* L, F f) {
  void* mem = lua_newuserdatauv(L, sizeof(detail::CallableBox<F>), 0);
  new (mem) detail::CallableBox<F>(std::move(f));
  StateCore::From(L)->boxes.insert(mem);
  detail::SetBoxMetatable(L);
  lua_pushcclosure(L, &detail::CallableThunk<F>, 1);
}

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static void push(lua_State* L, const std::function<R(A...)>& f) {
    if (!f)
      lua_pushnil(L);
    else
      PushCallable(L, f);
  }
  static std::function<R(A...)> get(lua_State* L, int idx) {
    Function<R(A...)> fn = Stack<Function<R(A...)>>::get(L, idx);
    if (!fn.valid()) return {};
    return [fn](A... a) -> R { return fn(std::forward<A>(a)...); };
  }
  static int match(lua_State* L, int idx) { return Stack<Function<R(A...)>>::match(L, idx); }
};
template <class Sig>
struct IsBuiltin<std::function<Sig>> : std::true_type {};

}  // namespace lua
