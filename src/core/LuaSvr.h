#pragma once
// The Lua host: the component on "LuaSvrProxy" that owns the Lua state, runs the start
// script and its `Main`, forwards frame ticks and scene loads to the scripts, runs the
// periodic full collection and calls "OnApplicationQuit" when it goes.
//
// Scripts are found through the file proxy: a module name's dots become "/" and ".lua" is
// appended; the bytes come from the script folder (loose), a packaged copy, or the script
// archive. `_DoFile` lower-cases that path on Android and iOS; `require` never does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/lua/LuaLooper.h"
#include "platform/lua/State.h"

// The host's settings.
struct LuaConst {
  static constexpr bool openLuaSocket = true;
  static constexpr bool openLuaDebugger = false;
  static constexpr const char* osDir = "Android";
  // Development folders of a runtime that searches the file system itself; the game's scripts
  // come through the file proxy and never from here.
  static std::string luaDir();
  static std::string luaResDir() { return luaDir(); }
  static std::string zbsDir() { return luaResDir() + "/mobdebug/"; }
};

class LuaSvr : public engine::Behaviour {
 public:
  // The binding layer's own base script, run first from the "Lua" folder of the script tree.
  static constexpr const char* kBaseScript = "base";
  static constexpr const char* kStartScript = "main";

  // The script folder: the settings' script path (AppPath::ScriptPath) once the settings have
  // resolved it, else the persistent data folder joined with "scripts". Replaceable (tests).
  static std::function<std::string()> scriptPath;
  // The default of scriptPath.
  static std::string SettingsScriptPath();
  // The script folder joined with a relative path.
  static std::string JoinScriptPath(const std::string& rel);
  // Binding registrations run in every new state, in order (one per source folder).
  static void AddBindings(std::function<void(lua::Binder&)> registration);
  // The same under a key: a registration already kept under that key is replaced, so a folder
  // can add its registration on every start without doubling it.
  static void AddBindings(const std::string& key, std::function<void(lua::Binder&)> registration);
  static void ClearBindings();
  // Runs every registration kept, in order, as a new state gets them.
  static void ApplyBindings(lua::Binder& binder);

  LuaSvr() = default;
  LuaSvr(const LuaSvr&) = delete;

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // Runs one script file by module name (see above); a missing file logs
  // "require {0} error can't find {1}" and throws lua::LuaError, as does an error in the chunk.
  void _DoFile(const std::string& module);
  // A script's bytes by its relative path, or nothing.
  static std::optional<std::string> LoadLuaBytes(const std::string& path);
  // One full collection.
  void CheckLua();
  // Calls the scripts' "OnApplicationQuit" unless it has already been called for this host; its
  // error reaches the caller. The state stays open until the host goes.
  void CallQuitFunction();

  lua::State* luaState() const { return state_.get(); }
  int32_t gcTimerId() const { return gcTimerId_; }
  int32_t gcPeriodMinutes() const { return gcPeriod_; }
  bool hasOnLevelWasLoaded() const { return onLevelWasLoaded_.valid(); }

 private:
  void Start_();
  void Quit_();
  void OnSceneLoaded(int32_t buildIndex);

  std::unique_ptr<lua::State> state_;
  engine::Handle<lua::LuaLooper> looper_;
  lua::Function<void(int32_t)> onLevelWasLoaded_;
  int32_t gcTimerId_ = -1;
  int32_t gcPeriod_ = 5;
  int32_t sceneLoadedId_ = -1;
  bool quitCalled_ = false;
};
