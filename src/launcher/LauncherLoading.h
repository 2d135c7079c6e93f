#pragma once
// The launcher's loading screen and its fake progress.
//
// KivLauncher::Loading::LoadingAgent builds the screen from a template among the built-in
// resources ("games/<app tag>/<channel>/update", then "games/<app tag>/update", then
// "games/default/update"), names it "_kivLoadingUI", keeps it across scene loads and shows
// progress, tips and a warning panel with one OK button on it. Releasing the agent leaves the
// screen object in place and shown: the game's boot screen adopts it by name.
//
// LoadingSimulation steps a fake progress from 0 to 1 over a given time, one step at the end of
// each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "launcher/LoadingScreenView.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Task.h"

namespace KivLauncher::Loading {

class LoadingAgent {
 public:
  static constexpr const char* Loading_Name = "_kivLoadingUI";
  static constexpr const char* Default_Path = "games";
  static constexpr const char* Default_App = "default";
  static constexpr const char* Default_Prefab = "update";
  static constexpr const char* Default_LoadingImg = "loading";
  static constexpr const char* Default_LoadingPrefab = "platform/ui/update";
  static constexpr const char* Default_LogoImg = "logo";

  class LoadingUI {
   public:
    static constexpr float _defaultProcess = 0.024f;

    void init(const std::string& loadingUIName, const std::string& appTag, const std::string& channelId);
    void Dispose();
    void Active(bool isActive);
    bool IsActive() const;
    void RefreshUI(const std::string& tips);
    void RefreshUI(float p, const std::string& tips);
    void SetTips(const std::string& tips);
    void warning(const std::string& wtips, std::function<void()> handle);
    void actionWaring(bool isActive);
    void onWBtnClick();

    std::string getPathByAppInfo(const std::string& absPath) const;
    std::string getAppDefultPath(const std::string& absPath) const;
    std::string getDefultPath(const std::string& absPath) const;

    engine::GameObject* object() const { return _mObj.get(); }
    float fill() const { return fill_; }
    const std::string& percentText() const { return percent_; }
    const std::string& text() const { return tips_; }
    bool warningShown() const { return warningShown_; }
    const std::string& warningTips() const { return warningText_; }
    LoadingScreenView& view() { return view_; }

   private:
    void buildUI();
    std::shared_ptr<engine::Prefab> getLoadingPrefab() const;
    std::shared_ptr<engine::Sprite> getSprite(const std::string& absPath) const;

    engine::Handle<engine::GameObject> _mObj;
    LoadingScreenView view_;
    std::function<void()> _warningConfirmHandle;
    std::string _mAppTag = "orvu";
    std::string _mChannelId = "999998";
    float fill_ = _defaultProcess;
    std::string percent_ = "0%";
    std::string tips_;
    bool warningShown_ = false;
    std::string warningText_;
  };

  static void Initilize(const std::string& loadingUIName, const std::string& appTag, const std::string& channelId);
  static void ShowProgress(float p, const std::string& tips);
  static void ShowTips(const std::string& tips);
  static void ShowWarring(const std::string& wtips, std::function<void()> handle);
  static void Release();
  static LoadingAgent* Instance() { return _instance.get(); }

  void onClose() { _UI.Active(false); }
  void activeUI(bool on) { _UI.Active(on); }
  bool isActive() const { return _UI.IsActive(); }
  LoadingUI& UI() { return _UI; }

 private:
  static inline std::unique_ptr<LoadingAgent> _instance;
  LoadingUI _UI;
};

class LoadingSimulation {
 public:
  using Complete = std::function<void()>;
  using Progress = std::function<void(float)>;

  ~LoadingSimulation() { Dispose(); }
  // _count = ceil(timer / frame time) + 1 steps of 1/_count each, reported at the end of each
  // frame after a first frame's wait. A frame time of 0 counts as a frame of the target rate.
  void Start(engine::Behaviour* behaviour, float timer, Complete complete, Progress progress);
  // Stops the task; nothing is reported after it.
  void Dispose();

  int32_t count() const { return _count; }
  float step() const { return _step; }
  float progressValue() const { return _progressValue; }

 private:
  engine::Task doProgress();

  int32_t _count = 0;
  float _step = 0.0f;
  engine::Handle<engine::Behaviour> _behaviour;
  engine::Coroutine task_;
  float _progressValue = 0.0f;
  Complete _complete;
  Progress _progress;
};

}  // namespace KivLauncher::Loading
