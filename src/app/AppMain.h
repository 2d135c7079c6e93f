#pragma once
// AppMain: the component on "_App" that the launcher hands over to. Adding it starts the app;
// from then on it brings every service up step by step, each step that spreads its work over
// frames (the internal resource install, the bundle manifest, the configuration tables) handing
// the next step over as its completion, and the last step starts the Lua host, which runs the
// scripts' Main. It answers focus, pause, the Escape key and quit.
//
// Start-up, when the component is added: settings and paths, platform settings, the core-side
// Lua caller, the boot-progress listener, the SDK agent with its result handler, the voice
// agent, the game loading screen, 30 frames per second, "_App" kept across scene loads, and
// "Loading_onProgress" (0, "") on the app event bus. On its first frame: the app
// configuration, the screen configuration, the logger (plugged into LogUtils, writing under
// AppPath::LogPath; the XML reader reads under AppPath::RootPath), the developer tools in
// develop builds, then the internal resource check. After it: the script archive and the bundle
// manifest, then the configuration tables, then the physics layers, AppModulus, the server
// clock, the piece creation queue and the Lua host. A failed install or manifest read sends
// "Loading_onProgress" (1.0f, a red error text) and start-up stops there.
//
// Quit runs once, from the engine's quit callback or from Release: the scripts'
// "OnApplicationQuit" first, then every manager in the fixed quit order (ReleaseFramework),
// the logger last.
#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

class AppMain : public engine::Behaviour {
 public:
  // How far start-up has come.
  enum class BootStage {
    Created,     // steps of the creation call done
    ResCheck,    // first frame done, internal resource check running
    Manifest,    // archive opened, bundle manifest loading
    Config,      // configuration tables loading
    LuaStart,    // last starts under way
    LuaRunning,  // the Lua host started and ran the scripts' Main
    Failed,      // install or manifest failed; nothing further starts
  };

  static constexpr int32_t kFrameRate = 30;
  static constexpr const char* kFileSystemFailText = "<color=#e20003ff>初始化文件系统失败,请重启哦~~</color>";
  static constexpr const char* kResourceFailText = "<color=#e20003ff>初始化游戏资源失败,请重启哦~~</color>";

  // The component, set when it is created; null once it is gone.
  static AppMain* Instance() { return _instance.get(); }
  // Runs the quit sequence (the same as the engine's quit callback); once per run.
  static void Release();
  // Whether the quit sequence has run.
  static bool quitDone() { return quitDone_; }
  // Back to before the first start (framework reset of tests and tools).
  static void ResetStatics();

  BootStage bootStage() const { return stage_; }
  // Seconds since start-up at the last loss of focus; 0 until focus is first lost.
  float focusLostTime() const { return lastFocusLost_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  void OnResChecked(bool ok);
  void OnPoolsStarted(bool ok);
  void OnConfigLoaded();
  static void Fail(const char* text);
  static void Quit();

  static inline engine::Handle<AppMain> _instance;
  static inline bool quitDone_ = false;

  BootStage stage_ = BootStage::Created;
  float lastFocusLost_ = 0.0f;
};
ENGINE_COMPONENT(AppMain)
