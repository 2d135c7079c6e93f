#pragma once
// Script functions as delegates: with this header the binding layer takes a Lua function
// wherever a kiv::Delegate is expected (timer handlers, frame handlers, event handlers) and
// hands a delegate to scripts as a callable.
//
// The delegate owns a reference to the function, so the function stays alive while the
// registration does; a function whose state has been closed raises "attempt to call a released
// Lua function", which the timer and event services handle like any failing handler. Each
// handover makes a new target object, so two handovers of one function are not the same
// delegate, but they are equivalent (same function): the event maps' AddListener treats the
// second as registered already, and only the delegate object that was registered removes it.
//
// Event handlers receive their arguments as a shared copy of the TriggerEventArgs (the class
// must be registered with the binder), so a script may keep the object after the call.
#include <lua.hpp>

#include <memory>
#include <utility>

#include "core/Delegate.h"
#include "core/KivEvent.h"
#include "platform/lua/Call.h"
#include "platform/lua/Stack.h"

namespace kiv::detail {
// The method identity of every delegate made from a script function.
inline constexpr char kScriptFunction = 0;
}  // namespace kiv::detail

namespace lua {

template <class R, class... A>
struct Stack<kiv::Delegate<R(A...)>> {
  using D = kiv::Delegate<R(A...)>;
  static void push(lua_State* L, const D& d) {
    if (!d) {
      lua_pushnil(L);
      return;
    }
    PushCallable(L, [d](A... args) -> R { return d(std::forward<A>(args)...); });
  }
  static D get(lua_State* L, int idx) {
    Function<R(A...)> fn = Stack<Function<R(A...)>>::get(L, idx);
    if (!fn.valid()) return {};
    const void* key = lua_topointer(L, idx);
    auto target = std::make_shared<Function<R(A...)>>(std::move(fn));
    const Function<R(A...)>* f = target.get();
    return D::FromTarget(std::move(target), key, &kiv::detail::kScriptFunction,
                         [f](A... args) -> R { return (*f)(std::forward<A>(args)...); });
  }
  static int match(lua_State* L, int idx) { return Stack<Function<R(A...)>>::match(L, idx); }
};

template <>
struct Stack<KivEvent::TriggerCallable> {
  using D = KivEvent::TriggerCallable;
  using Script = Function<void(std::shared_ptr<KivEvent::TriggerEventArgs>)>;
  static void push(lua_State* L, const D& d) {
    if (!d) {
      lua_pushnil(L);
      return;
    }
    PushCallable(L, [d](std::shared_ptr<KivEvent::TriggerEventArgs> e) { d(e ? *e : KivEvent::TriggerEventArgs()); });
  }
  static D get(lua_State* L, int idx) {
    Script fn = Stack<Script>::get(L, idx);
    if (!fn.valid()) return {};
    const void* key = lua_topointer(L, idx);
    auto target = std::make_shared<Script>(std::move(fn));
    const Script* f = target.get();
    return D::FromTarget(
        std::move(target), key, &kiv::detail::kScriptFunction,
        [f](const KivEvent::TriggerEventArgs& e) { (*f)(std::make_shared<KivEvent::TriggerEventArgs>(e)); });
  }
  static int match(lua_State* L, int idx) { return Stack<Script>::match(L, idx); }
};

template <>
struct Stack<KivEvent::TriggerEventHandler> {
  static void push(lua_State* L, const KivEvent::TriggerEventHandler& h) {
    if (h.empty()) {
      lua_pushnil(L);
      return;
    }
    PushCallable(L, [h](std::shared_ptr<KivEvent::TriggerEventArgs> e) { h(e ? *e : KivEvent::TriggerEventArgs()); });
  }
  static KivEvent::TriggerEventHandler get(lua_State* L, int idx) {
    return KivEvent::TriggerEventHandler(Stack<KivEvent::TriggerCallable>::get(L, idx));
  }
  static int match(lua_State* L, int idx) { return Stack<KivEvent::TriggerCallable>::match(L, idx); }
};

template <class Sig>
struct IsBuiltin<kiv::Delegate<Sig>> : std::true_type {};
template <>
struct IsBuiltin<KivEvent::TriggerEventHandler> : std::true_type {};

}  // namespace lua
