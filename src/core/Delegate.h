#pragma once
// kiv::Delegate<R(A...)>: a callable with a target and a method, as the timer and event
// services hand them around.
//
// A delegate is a shared, immutable value: copies share one body, so copying is cheap and a
// copy taken before a call keeps the callable alive even when the registration that held it
// goes away during the call. What the callable calls into is kept alive by the delegate too:
// Bind takes shared ownership of its target, and a lambda owns its captures. A handler is
// therefore safe to call after whatever registered it has gone; code that binds to an engine
// object keeps a Handle in its captures and tests it.
//
// Two comparisons exist, because the services need both:
// - SameAs (and ==): the same target object and the same method. A delegate made from a lambda
//   is its own target, so its copies are the same and two separately made ones are not.
// - Equivalent: the targets are equal by the target's own equality key and the method is the
//   same. For delegates made here the key is the target itself; a binding layer that wraps
//   one script function in a new target each time gives every wrapper the function's key.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kiv {

namespace detail {
// One address per member function, used as the method's identity.
template <auto Method>
struct MethodTag {
  static constexpr char tag = 0;
};
}  // namespace detail

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  using Function = std::function<R(A...)>;

  Delegate() = default;
  Delegate(std::nullptr_t) {}  // NOLINT: null like a function pointer

  // Any callable; an empty std::function gives a null delegate.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
  Delegate(F&& f) {  // NOLINT: implicit, as a lambda converts to a delegate type
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, Function>) {
      if (!f) return;
    }
    auto body = std::make_shared<Body>();
    body->fn = Function(std::forward<F>(f));
    body->target = body.get();
    body->equalKey = body.get();
    b_ = std::move(body);
  }

  // `Method` called on `target`; the delegate shares ownership of the target.
  template <auto Method, class T>
  static Delegate Bind(std::shared_ptr<T> target) {
    if (!target) return {};
    auto body = std::make_shared<Body>();
    T* raw = target.get();
    body->fn = [raw](A... args) -> R { return std::invoke(Method, raw, std::forward<A>(args)...); };
    body->keep = std::move(target);
    body->target = raw;
    body->equalKey = raw;
    body->method = &detail::MethodTag<Method>::tag;
    Delegate d;
    d.b_ = std::move(body);
    return d;
  }

  // A delegate with an explicit identity: `target` is kept alive and is the identity for
  // SameAs, `equalKey` the key for Equivalent, `method` any address that names the method.
  static Delegate FromTarget(std::shared_ptr<const void> target, const void* equalKey, const void* method,
                             Function fn) {
    if (!fn) return {};
    auto body = std::make_shared<Body>();
    body->fn = std::move(fn);
    body->target = target.get();
    body->equalKey = equalKey;
    body->method = method;
    body->keep = std::move(target);
    Delegate d;
    d.b_ = std::move(body);
    return d;
  }

  explicit operator bool() const { return b_ != nullptr; }

  // Calls the callable; a null delegate must not be called.
  R operator()(A... args) const { return b_->fn(std::forward<A>(args)...); }

  bool SameAs(const Delegate& other) const {
    if (!b_ || !other.b_) return !b_ && !other.b_;
    return b_->target == other.b_->target && b_->method == other.b_->method;
  }
  bool Equivalent(const Delegate& other) const {
    if (!b_ || !other.b_) return !b_ && !other.b_;
    return b_->equalKey == other.b_->equalKey && b_->method == other.b_->method;
  }
  friend bool operator==(const Delegate& a, const Delegate& b) { return a.SameAs(b); }

  const void* target() const { return b_ ? b_->target : nullptr; }

 private:
  struct Body {
    Function fn;
    std::shared_ptr<const void> keep;
    const void* target = nullptr;
    const void* equalKey = nullptr;
    const void* method = nullptr;
  };
  std::shared_ptr<const Body> b_;
};

}  // namespace kiv
