#pragma once
// The effect manager: the registry of running scene and skill effects under the root object
// "_rootEffectObject". Created on first use (not once quit has begun).
#include <cstdint>
#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

class EffectMgr {
 public:
  static constexpr const char* kRootName = "_rootEffectObject";

  // Effects on show, kept at 0 or more.
  static inline int32_t showEffectCount = 0;

  // The manager, created on first use; null once quit has begun and the manager is gone.
  static EffectMgr* Instance();
  // The manager, or null; never creates one.
  static EffectMgr* Current() { return _instance.get(); }
  // Disposes every running effect, clears the registry, destroys the root object and forgets
  // the manager; nothing when there is none.
  static void Release();

  engine::GameObject* root() const { return root_.get(); }

 private:
  EffectMgr() = default;

  static inline std::unique_ptr<EffectMgr> _instance;
  engine::Handle<engine::GameObject> root_;
};
