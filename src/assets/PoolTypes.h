#pragma once
// The two enumerations every pool request names, and the callbacks the pools answer through.
//
// A pool callback carries its owner (AssetCallback.h): it is gone when it has no function,
// when its owner is no longer alive. Two callbacks are the same when they have the same owner
// and the same operation; that is what a withdrawal (PoolMgr::UnCreate) compares.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "assets/AssetCallback.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"

namespace KivBundle {

// How long a pool lives. The order matters: a task's type only ever rises.
enum class PoolType : int32_t {
  None = 0,     // not pooled: every request gets its own instance, giving it back destroys it
  UseTime = 1,  // disposed by the minute sweep once it has not spawned for its live time
  Level = 2,    // disposed after each scene load
  Global = 3,   // kept until DestroyPool or Release
};

// What a pool serves.
enum class PoolUseType : int32_t { None = 0, Model = 1, UI = 2, Effect = 3, Atlas = 4, Audio = 5 };

const char* PoolTypeName(PoolType t);
const char* PoolUseTypeName(PoolUseType t);
// Object templates (None to Effect) are served to object requests, Atlas and Audio bundles to
// asset requests.
inline bool ServesObjects(PoolUseType t) { return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) <= 3; }
inline bool ServesAssets(PoolUseType t) { return t == PoolUseType::Atlas || t == PoolUseType::Audio; }
inline bool IsKnownUseType(PoolUseType t) { return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) <= 5; }

namespace detail {
template <auto Method>
struct PoolOperationTag {
  static constexpr char tag = 0;
};
}  // namespace detail

template <class... A>
class PoolCallback {
 public:
  using Function = std::function<void(A...)>;

  PoolCallback() = default;
  PoolCallback(std::nullptr_t) {}  // NOLINT: absent, like a null delegate

  // A function with its owner. `ownerKey` and `operation` name the callback for sameness:
  // callbacks made with equal keys count as the same callback.
  PoolCallback(CallbackOwner owner, const void* ownerKey, const void* operation, Function fn)
      : owner_(std::move(owner)), ownerKey_(ownerKey), operation_(operation), fn_(std::move(fn)) {}

  // `Method` of an engine object (a component): alive while the object is, the same as every
  // other callback of that object and method. `extra` values (small, trivially copyable: a run
  // number) go to the method ahead of the callback's arguments. Such a callback is not called
  // once its object has gone, and it is stored without allocating.
  template <auto Method, class T, class... Extra>
  static PoolCallback Bind(T* owner, Extra... extra) {
    if (owner == nullptr) return {};
    PoolCallback cb(CallbackOwner::Of(owner), owner, &detail::PoolOperationTag<Method>::tag,
                    [owner, extra...](A... args) { std::invoke(Method, owner, extra..., std::forward<A>(args)...); });
    cb.watched_ = true;
    return cb;
  }
  // A function owned by a C++ object that keeps an engine::Lifetime: alive while the token's
  // owner is. The owner and `operation` give its identity.
  static PoolCallback Token(const engine::LifeToken& token, const void* operation, Function fn) {
    return PoolCallback(CallbackOwner::Token(token), token.owner(), operation, std::move(fn));
  }

  bool present() const { return static_cast<bool>(fn_); }
  bool gone() const { return !fn_ || !owner_.alive(); }
  bool SameAs(const PoolCallback& other) const {
    if (!present() || !other.present()) return !present() && !other.present();
    return ownerKey_ == other.ownerKey_ && operation_ == other.operation_;
  }
  void operator()(A... args) const {
    if (watched_ && !owner_.alive()) return;
    fn_(std::forward<A>(args)...);
  }

 private:
  CallbackOwner owner_;
  const void* ownerKey_ = nullptr;
  const void* operation_ = nullptr;
  Function fn_;
  bool watched_ = false;  // made by Bind: the owner is checked before each call
};

// (resource id, success, the spawned instance or null)
using PoolObjectCallback = PoolCallback<const std::string&, bool, engine::GameObject*>;
// (resource id, success, the named asset or null)
using PoolAssetCallback = PoolCallback<const std::string&, bool, std::shared_ptr<engine::Object>>;

}  // namespace KivBundle
