#pragma once
// Creates and destroys the Lua host object "LuaSvrProxy".
#include <memory>

#include "platform/engine/Handle.h"

class LuaSvr;

class LuaMgr {
 public:
  // Creates the singleton and starts the host on a new "LuaSvrProxy" object that survives
  // scene loads. Called once, as the last step of start-up; a second call makes a second host.
  // Does nothing once quit has begun.
  static void initilize();
  static LuaMgr& Instance();
  // Destroys the object named "LuaSvrProxy" at once (the host's quit steps run in this call)
  // and drops the singleton.
  static void Release();
  // Runs the scripts' "OnApplicationQuit" now, once per host (the quit sequence calls it
  // first, before any service the scripts may use is released); nothing without a host.
  static void CallQuit();
  static bool exists() { return _instance != nullptr; }

  static engine::Handle<LuaSvr> luaSvr;  // the host once created

 private:
  static std::unique_ptr<LuaMgr> _instance;
};
