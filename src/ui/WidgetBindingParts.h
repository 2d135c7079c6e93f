#pragma once
// What the widget bindings (RegisterWidgetBindings) share across their source files
// (WidgetBindings.cpp, WidgetTextBindings.cpp, WidgetControlBindings.cpp), which are split so that
// the binding tables compile in parallel.
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/lua/Binder.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace widget_bindings {

// Engine UI components reach scripts as what the binding layer knows them by: their own class
// when it is registered, else as components.
inline engine::Component* AsComponent(engine::Component* c) { return c; }
inline engine::Transform* AsTransform(engine::Transform* t) { return t; }

// A script listener on a UI event: an error it raises is logged ("<what><kind><error>") and the
// event goes on to its other listeners.
template <class... A>
std::function<void(A...)> Guarded(std::function<void(A...)> fn, const char* what,
                                  const char* kind = " listener error: ") {
  if (!fn) return {};
  return [fn = std::move(fn), what, kind](A... args) {
    try {
      fn(args...);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string(what) + kind + e.what());
    }
  };
}

void RegisterText(lua::Binder& b);      // KivText, KivInputText, KivLocalize
void RegisterControls(lua::Binder& b);  // the control and layout wrappers

}  // namespace widget_bindings
