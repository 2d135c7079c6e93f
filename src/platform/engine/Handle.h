#pragma once
// A weak handle to an engine object. get() is nullptr once the object is destroyed, the way
// game code tests a destroyed object against null.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/engine/Object.h"

namespace engine {

template <class T>
class Handle {
 public:
  using element_type = T;
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* obj) {  // NOLINT: implicit like a pointer
    if (obj != nullptr && !static_cast<const Object*>(obj)->destroyed()) {
      ptr_ = obj;
      base_ = static_cast<const Object*>(obj);
      life_ = base_->lifeToken();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  T* get() const {
    if (!life_.alive()) return nullptr;
    if (life_.self() == base_) return ptr_;
    return Forward();
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    base_ = nullptr;
    life_ = LifeToken();
  }

  // Two handles are equal when they name the same live object, or when both read null.
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

 private:
  // The object was replaced in place by one of a derived type (a transform by a rect
  // transform); follow it.
  T* Forward() const {
    using Plain = std::remove_const_t<T>;
    return dynamic_cast<Plain*>(life_.self());
  }

  T* ptr_ = nullptr;
  const Object* base_ = nullptr;
  LifeToken life_;
};

template <class T>
Handle<T> MakeHandle(T* obj) {
  return Handle<T>(obj);
}

}  // namespace engine
