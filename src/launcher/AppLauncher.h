#pragma once
// The launcher component that the launcher scene carries. It names its object "_App" and keeps
// it across scene loads, builds the launch, update and platform settings, shows the launcher
// loading screen and runs the version check and patching agent, answering the agent's
// questions (IUpdateSetting) and showing what it reports (IUpdateListener). When the agent
// finishes, the versions are saved and the same object is handed to the game module through
// the game entry that the app installs (SetGameEntry), which adds the game's main component.
#include <functional>
#include <memory>
#include <string>

#include "launcher/LauncherLoading.h"
#include "launcher/UpdateInterface.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

namespace KivLauncher {

class AppLauncher : public engine::Behaviour,
                    public KivCommon::Update::Interface::IUpdateSetting,
                    public KivCommon::Update::Interface::IUpdateListener {
 public:
  static constexpr const char* kAppName = "_App";
  static constexpr const char* kSimulationTips = "Loading...";

  // What the hand-over runs with the app object; the game module installs it.
  using GameEntry = std::function<void(engine::GameObject* app)>;
  static void SetGameEntry(GameEntry entry) { gameEntry_() = std::move(entry); }
  static bool HasGameEntry() { return static_cast<bool>(gameEntry_()); }

  static AppLauncher* Instance() { return _instance.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // IUpdateSetting
  std::string getAppTag() override;
  std::string getChannelId() override;
  std::string getDeviceID() override;
  std::string getStoragePath() override;
  std::string getCurVersionUrl() override;
  std::string getCurClientVersion() override;
  std::string getCurResVersion() override;
  std::string getInsideVersionUr() override;
  std::string getInsideClientVersion() override;
  std::string getInsideResVersion() override;
  std::string getInstallFile() override;
  bool IsNeedUpdate() override;

  // IUpdateListener
  void onPatchedProgresss(float progress, const std::string& tips) override;
  void onPatchedTips(const std::string& tips) override;
  void onPatchedWarning(const std::string& tips, Action handle) override;
  void onPatched(const std::string& clientVersion, const std::string& resVersion) override;
  void onFinish(const std::string& clientVersion, const std::string& resVersion) override;
  void installApk(const std::string& appFile) override;
  void onClearAppCache() override;
  void getWWWData(const std::string& url, WWWHandler handler) override;

  void onSimulationProgress(float progress);
  void closeSimulationLoading();
  void reload();
  void LaunchGame();

  bool finished() const { return finished_; }
  Loading::LoadingSimulation* simulation() const { return _simulation.get(); }

 private:
  void _InitEnviron();
  void _StartCheck();

  static GameEntry& gameEntry_() {
    static GameEntry entry;
    return entry;
  }
  static inline engine::Handle<AppLauncher> _instance;
  engine::Handle<engine::GameObject> _obj;
  std::unique_ptr<Loading::LoadingSimulation> _simulation;
  bool finished_ = false;
};

ENGINE_COMPONENT_NAMED(AppLauncher, "AppLauncher")

}  // namespace KivLauncher
