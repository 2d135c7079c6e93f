#pragma once
// UICallback: a completion callback handed to the UI services, with its owner. A callback whose
// owner is gone (a destroyed engine object, a C++ owner whose Lifetime ended, a released script
// function) is skipped; a callback without an owner counts as gone. Two callbacks are the same
// (for withdrawal) when they have the same owner and the same operation.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Lifetime.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"

namespace engine {
class GameObject;
}

namespace KivUI {

template <class... A>
class UICallback {
 public:
  using Function = std::function<void(A...)>;

  UICallback() = default;
  UICallback(std::nullptr_t) {}  // NOLINT: absent, like a null delegate

  // An operation of an engine object: alive while the object is. `operation` tells the
  // object's callbacks apart (any address that stands for the operation).
  static UICallback Of(const engine::Object* owner, const void* operation, Function fn) {
    UICallback c;
    if (owner == nullptr) return c;
    c.token_ = owner->lifeToken();
    c.ownerKey_ = owner;
    c.operation_ = operation;
    c.fn_ = std::move(fn);
    return c;
  }
  // A function of a C++ owner that keeps an engine::Lifetime.
  static UICallback Token(const engine::LifeToken& token, const void* operation, Function fn) {
    UICallback c;
    c.token_ = token;
    c.ownerKey_ = token.owner();
    c.operation_ = operation;
    c.fn_ = std::move(fn);
    return c;
  }
  // Alive while `alive` answers true (a script function until its reference is released);
  // `identity` names it (the same script function gives the same identity).
  static UICallback When(std::function<bool()> alive, const void* identity, Function fn) {
    UICallback c;
    c.alive_ = std::move(alive);
    c.ownerKey_ = identity;
    c.operation_ = identity;
    c.fn_ = std::move(fn);
    return c;
  }

  bool present() const { return static_cast<bool>(fn_); }
  bool gone() const { return !fn_ || !(alive_ ? alive_() : token_.alive()); }
  bool SameAs(const UICallback& other) const {
    if (!present() || !other.present()) return !present() && !other.present();
    return ownerKey_ == other.ownerKey_ && operation_ == other.operation_;
  }
  void operator()(A... args) const { fn_(std::forward<A>(args)...); }

  // The identity parts, for code that hands the callback on in another wrapper.
  const void* ownerKey() const { return ownerKey_; }
  const void* operation() const { return operation_; }

 private:
  engine::LifeToken token_;
  std::function<bool()> alive_;
  const void* ownerKey_ = nullptr;
  const void* operation_ = nullptr;
  Function fn_;
};

// (sprite name or URL, the sprite or null)
using SpriteCallback = UICallback<const std::string&, std::shared_ptr<engine::Sprite>>;
// (model path, success, the model object or null)
using ModelCallback = UICallback<const std::string&, bool, engine::GameObject*>;

}  // namespace KivUI
