#pragma once
// Creates and destroys the Lua host object "LuaSvrProxy".
#include <memory>

#include "platform/engine/Handle.h"

class LuaSvr;

class LuaMgr {
 public:
  // Creates the singleton and starts the host on a new "LuaSvrProxy" object that survives
  // scene loads. Called once, as the last step of start-up; a second call makes a second host.
  static void initilize();
  static LuaMgr& Instance();
  // Destroys the object named "LuaSvrProxy" (the host's quit steps follow) and drops the
  // singleton.
  static void Release();
  static bool exists() { return _instance != nullptr; }

  static engine::Handle<LuaSvr> luaSvr;  // the host once created

 private:
  static std::unique_ptr<LuaMgr> _instance;
};
