#pragma once
// A vector borrowed for one walk from a free list of vectors of its kind, and returned, empty
// but with its storage, when the walk ends. Walks that run every frame (hierarchy changes,
// pose refreshes, activation) then allocate nothing once the buffers have grown; a walk nested
// in another (a hook that moves an object while its parent is being activated) borrows a buffer
// of its own. Each thread has its own free list.
#include <utility>
#include <vector>

namespace engine::detail {

template <class T>
class Scratch {
 public:
  Scratch() {
    std::vector<std::vector<T>>& spare = Spare();
    if (!spare.empty()) {
      v = std::move(spare.back());
      spare.pop_back();
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    v.clear();
    Spare().push_back(std::move(v));
  }

  std::vector<T> v;

 private:
  static std::vector<std::vector<T>>& Spare() {
    // Never freed: a buffer may come back during the process's own teardown.
    thread_local std::vector<std::vector<T>>* spare = new std::vector<std::vector<T>>();
    return *spare;
  }
};

}  // namespace engine::detail
