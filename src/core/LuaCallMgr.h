#pragma once
// The one script function through which the system reports to the scripts, and the two
// protocol-buffer file operations scripts reach through it.
#include <string>

#include "foundation/ByteArray.h"
#include "platform/lua/Stack.h"

class LuaCallMgr {
 public:
  // The registered script function; present only while its reference is alive (not disposed,
  // state not closed).
  static lua::Ref luaHandle;

  // Stores the function, replacing any earlier one.
  static void RegisterHandle(lua::Ref handle);
  // Forgets the function.
  static void Release();
  static bool HasHandle() { return luaHandle.valid(); }

  // The descriptor file's bytes (position 0), from the script folder, a packaged copy or the
  // script archive; the name is lower-cased first on Android and iOS. Throws when the file
  // proxy cannot find it (a script error for the caller).
  static KivCommon::Utils::ByteArray LoadPBBytes(const std::string& fileName);
  static bool IsExitPBFile(const std::string& fileName);
};
