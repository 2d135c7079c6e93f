#pragma once
// What the cameras keep of the piece they follow or show in close-up: the interface pointer and,
// when the target is an engine object (a piece component), a weak handle to it. The pointer is
// handed out only while that object lives, so a piece destroyed behind the camera's back reads
// as no target rather than as a dangling pointer. A target that is no engine object (a plain
// object of the caller's) is the caller's to keep alive.
#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"

namespace mj {

template <class I>
class CameraTargetRef {
 public:
  CameraTargetRef() = default;
  explicit CameraTargetRef(I* target) { reset(target); }

  void reset(I* target = nullptr) {
    ptr_ = target;
    auto* obj = dynamic_cast<engine::Object*>(target);
    tracked_ = obj != nullptr;
    life_ = obj;
  }
  // The target while it lives; null when none was set or its object is gone.
  I* get() const {
    if (ptr_ == nullptr) return nullptr;
    if (tracked_ && life_.get() == nullptr) return nullptr;
    return ptr_;
  }
  // Whether a target was set (live or gone).
  bool set() const { return ptr_ != nullptr; }

 private:
  I* ptr_ = nullptr;
  bool tracked_ = false;
  engine::Handle<engine::Object> life_;
};

}  // namespace mj
