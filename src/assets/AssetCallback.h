#pragma once
// Callbacks handed to the asset system carry their owner: the object whose operation they
// call. The queue, the loader and the pools skip a callback whose owner is gone: no owner at
// all, a destroyed engine object, or a script function the binding layer has released.
#include <functional>
#include <memory>
#include <utility>

#include "platform/engine/Lifetime.h"
#include "platform/engine/Object.h"

namespace KivBundle {

class CallbackOwner {
 public:
  // No owner: every callback it carries counts as gone.
  CallbackOwner() = default;

  // Alive while the engine object is (its handle does not read null).
  static CallbackOwner Of(const engine::Object* obj) {
    CallbackOwner o;
    if (obj != nullptr) o.token_ = obj->lifeToken();
    return o;
  }
  // Alive while the token's owner is (a C++ owner that keeps an engine::Lifetime).
  static CallbackOwner Token(engine::LifeToken token) {
    CallbackOwner o;
    o.token_ = std::move(token);
    return o;
  }
  // Alive while `alive` answers true (a script function: until its reference is released).
  static CallbackOwner When(std::function<bool()> alive) {
    CallbackOwner o;
    o.alive_ = std::move(alive);
    return o;
  }
  // An owner that never goes away (process-wide services).
  static CallbackOwner Static() {
    return When([] { return true; });
  }

  bool alive() const { return alive_ ? alive_() : token_.alive(); }

 private:
  engine::LifeToken token_;
  std::function<bool()> alive_;
};

template <class... A>
class OwnedCallback {
 public:
  using Function = std::function<void(A...)>;
  OwnedCallback() = default;
  OwnedCallback(std::nullptr_t) {}  // NOLINT: absent, like a null delegate
  OwnedCallback(CallbackOwner owner, Function fn) : owner_(std::move(owner)), fn_(std::move(fn)) {}

  // Whether a function was given at all.
  bool present() const { return static_cast<bool>(fn_); }
  // Absent, or its owner is gone.
  bool gone() const { return !fn_ || !owner_.alive(); }
  void operator()(A... args) const { fn_(std::forward<A>(args)...); }

 private:
  CallbackOwner owner_;
  Function fn_;
};

}  // namespace KivBundle
