#pragma once
// ResCheckMgr: a resource check manager with no state and no operations of its own.

namespace KivBundle {

class ResCheckMgr {
 public:
  ResCheckMgr() = default;
};

}  // namespace KivBundle
