#pragma once
// The game's loading screen agent. It adopts the launcher's screen object "_kivLoadingUI" (kept
// across the hand-over) or makes a new one, keeps it across scene loads, and is driven by the
// four loading events of the app event bus (KivEvent::LoadingCmd):
//   "Loading_onProgress": progress = the last float argument (0 when there is none), tip = the
//                         last text ("" when none);
//   "Loading_onTips":     the last text;
//   "Loading_onWarning":  the last text and the last action without arguments;
//   "Loading_onClose":    hides the screen.
//
// The screen keeps what it shows (bar, percentage, tip, warning, shown or hidden) as its state
// and writes it to the screen object's widgets (LoadingScreenView), the ones the launcher's
// screen drew with before the hand-over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/KivEvent.h"
#include "launcher/LoadingScreenView.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "ui/KivImage.h"

class LoadingAgent {
 public:
  static constexpr const char* GAME_PATH = "games";
  static constexpr const char* DEFAULT_PATH = "default";
  static constexpr const char* UPDATE_PATH = "update";
  static constexpr const char* LOADING_PATH = "loading";
  static constexpr const char* UI_PATH = "platform/ui/update";
  static constexpr const char* LOGO = "logo";

  class LoadingUI {
   public:
    static constexpr float _defaultProcess = 0.024f;

    // Finds the screen object (or makes it), keeps it across scene loads and builds it.
    void init();
    void Dispose();

    // Shows or hides the screen object; nothing without one.
    void Active(bool isActive);
    bool IsActive() const;
    // Progress (clamped to the bar's least value and 1) and tip; shows the screen.
    void RefreshUI(float p, const std::string& tips);
    // Hides the warning when shown, shows the screen when hidden, then sets the tip.
    void RefreshUI(const std::string& tips);
    // Sets the tip without showing the screen.
    void SetTips(const std::string& tips);
    // Shows the warning panel with its text and OK action.
    void warning(const std::string& tips, KivEvent::Action confirm);
    // The OK button: hides the warning, then runs its action once.
    void onWBtnClick();
    // Shows the sprite of that name (a table id, as KivImage takes it) on the background image;
    // nothing for an empty name or without a background image.
    void RefreshBackImg(const std::string& name);

    engine::GameObject* object() const { return _mObj.get(); }
    float fill() const { return _fill; }
    const std::string& percentText() const { return _percentText; }
    const std::string& text() const { return _text; }
    bool warningShown() const { return _warningShown; }
    const std::string& warningTips() const { return _warningTips; }
    // The background picture "Loading/BackImage", or null when the screen has none.
    KivUI::KivImage* backImage() const { return _backImage.get(); }
    KivLauncher::Loading::LoadingScreenView& view() { return view_; }

   private:
    void buildUI();

    engine::Handle<engine::GameObject> _mObj;
    KivLauncher::Loading::LoadingScreenView view_;
    std::string _percentText;
    float _fill = _defaultProcess;
    engine::Handle<KivUI::KivImage> _backImage;
    std::string _text;
    std::string _warningTips;
    bool _warningShown = false;
    KivEvent::Action _warningConfirmHandle;
  };

  // Creates the agent once: builds its screen and registers its four event handlers.
  static void initilize();
  // Disposes the agent (handlers removed, screen destroyed) and forgets it.
  static void Release();
  // The agent, or null.
  static LoadingAgent* Instance() { return _instance.get(); }

  // Each does nothing (false for IsActive) when there is no agent.
  static bool IsActive();
  static void ActiveLoading(bool isActive);
  static void RefreshLoading(float p, const std::string& tips);
  static void setLoadingTips(const std::string& tips);
  static void setLoadingBackImage(const std::string& name);

  LoadingUI& UI() { return _UI; }

 private:
  void initView();
  void initEvent();
  void _RemoveEvent();
  void Dispose();

  void onProgress(const KivEvent::TriggerEventArgs& args);
  void onTips(const KivEvent::TriggerEventArgs& args);
  void onWarning(const KivEvent::TriggerEventArgs& args);
  void onClose(const KivEvent::TriggerEventArgs& args);

  static inline std::unique_ptr<LoadingAgent> _instance;
  LoadingUI _UI;
};
