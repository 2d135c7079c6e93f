#pragma once
// The input manager on "_KivInput": the scripts' key and touch handler lists. Created on first
// use (not once quit has begun).
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class InputMgr : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "_KivInput";

  // The manager, created on a new "_KivInput" object (kept across scene loads) when missing;
  // null once quit has begun and the manager is gone.
  static InputMgr* Instance();
  // The manager, or null; never creates one.
  static InputMgr* Current() { return _instance.get(); }
  // Disposes the manager when it exists (its object goes with it) and clears its instance.
  static void Release();

  void OnDestroy() override;

 private:
  static inline engine::Handle<InputMgr> _instance;
};
