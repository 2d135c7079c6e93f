#pragma once
// EffectCommon: the persistent root "_rootEffectObject" under which world-space effects sit,
// the gathering of one component kind from a whole tree, and what the effects need of the
// table's piece registry (which lies above them): the table's id, answered by a hook that the
// board installs when its registry is linked in (0 until then, as an empty registry has).
#include <cstdint>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

class EffectCommon {
 public:
  static constexpr const char* kRootName = "_rootEffectObject";

  // Creates the root (kept across scene loads) when there is none.
  static void CreateSkillRoot();
  // The root's transform, created first when missing.
  static engine::Transform* rootInstanceEffectTrans();
  // Destroys the root when there is one and forgets it.
  static void Relsese();

  // Appends every component of type T on `t`, then recurses into each child in order;
  // inactive objects are included. Nothing for a missing transform.
  template <class T>
  static void GetCompontesToList(engine::Transform* t, std::vector<T*>& list);

  using DeskIDFn = int64_t (*)();
  static void InstallDeskID(DeskIDFn fn);
  // The table piece's id in the piece registry; 0 without a registry.
  static int64_t DeskID();

 private:
  static inline engine::Handle<engine::Transform> _rootInstanceEffectTrans;
};

template <class T>
void EffectCommon::GetCompontesToList(engine::Transform* t, std::vector<T*>& list) {
  if (!engine::IsAlive(t)) return;
  std::vector<engine::Transform*> pending{t};
  while (!pending.empty()) {
    engine::Transform* cur = pending.back();
    pending.pop_back();
    if (engine::GameObject* go = cur->gameObject()) {
      for (T* c : go->GetComponents<T>()) list.push_back(c);
    }
    for (int32_t i = cur->childCount() - 1; i >= 0; --i) {
      if (engine::Transform* child = cur->GetChild(i)) pending.push_back(child);
    }
  }
}
