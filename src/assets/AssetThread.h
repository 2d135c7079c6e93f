#pragma once
// AssetThread: the host of per-frame tasks, a component on the persistent object
// "_assetThread". The bundle readers, the manifest and table parsers, the piece creation queue
// and the scene loader run their tasks on it. It has no thread of its own: its tasks run on the
// main thread one step per frame or per awaited event, and end when they return or when the
// host object is destroyed.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Task.h"

namespace KivBundle {

class AssetThread : public engine::Behaviour {
 public:
  // The name of the host object.
  static constexpr const char* Tag = "_assetThread";

  // When there is no live instance: finds the object named "_assetThread" (else makes it),
  // takes its AssetThread (else adds one) and keeps the object across scene loads.
  static void initilize();
  // The live instance, made first when there is none.
  static AssetThread* Instance();
  // Start a task on the host. The two behave the same; the names tell the callers' uses apart
  // (file and table parsing, general tasks).
  static engine::Coroutine LoadFileFromAnsyc(engine::Task task);
  static engine::Coroutine DoTaskAnsyc(engine::Task task);
  // Destroys the host object, which ends every task on it, and drops the instance. Nothing
  // when there is no instance.
  static void Release();

 private:
  // The one live component; reads null once its object is destroyed.
  static engine::Handle<AssetThread> _instance;
};

}  // namespace KivBundle
