/*
 * Shows the launcher's loading screen and can also play a timed, simulated progress. The static
 * LoadingAgent calls go to one LoadingUI, which instantiates a prefab, binds a view to it and
 * keeps the shown fill, percent and tips beside it. Initilize must come first: until then, and
 * after Release, the Show calls do nothing. LoadingSimulation stands apart, with a coroutine that
 * reports steps through its callbacks and does not touch the screen itself.
 */
#include "launcher/LauncherLoading.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
// The screen templates carry the UI folder's sheet animation (SpriteAnimation2).
#include "ui/SpriteSheetAnimation.h"

namespace KivLauncher::Loading {

// ---- LoadingUI -------------------------------------------------------------------------------

std::string LoadingAgent::LoadingUI::getPathByAppInfo(const std::string& absPath) const {
  // The most specific of three places: with app tag "a" and channel "b" the name is looked up
  // under Default_Path/a/b, then Default_Path/a, then Default_Path/Default_App.
  return std::string(Default_Path) + "/" + _mAppTag + "/" + _mChannelId + "/" + absPath;
}
std::string LoadingAgent::LoadingUI::getAppDefultPath(const std::string& absPath) const {
  return std::string(Default_Path) + "/" + _mAppTag + "/" + absPath;
}
std::string LoadingAgent::LoadingUI::getDefultPath(const std::string& absPath) const {
  return std::string(Default_Path) + "/" + Default_App + "/" + absPath;
}

// The first candidate that loads wins, so a channel can override the app's screen and the app the
// default one. Names that are not valid resource names are passed over without a load; null when
// no candidate loads.
std::shared_ptr<engine::Prefab> LoadingAgent::LoadingUI::getLoadingPrefab() const {
  for (const std::string& p :
       {getPathByAppInfo(Default_Prefab), getAppDefultPath(Default_Prefab), getDefultPath(Default_Prefab)}) {
    if (!engine::Resources::IsValidName(p)) continue;
    if (auto prefab = engine::Resources::Load<engine::Prefab>(p)) return prefab;
  }
  return nullptr;
}

std::shared_ptr<engine::Sprite> LoadingAgent::LoadingUI::getSprite(const std::string& absPath) const {
  for (const std::string& p : {getPathByAppInfo(absPath), getAppDefultPath(absPath), getDefultPath(absPath)}) {
    if (!engine::Resources::IsValidName(p)) continue;
    if (auto sprite = engine::Resources::Load<engine::Sprite>(p)) return sprite;
  }
  return nullptr;
}

void LoadingAgent::LoadingUI::init(const std::string& loadingUIName, const std::string& appTag,
                                   const std::string& channelId) {
  _mAppTag = appTag;
  _mChannelId = channelId;
  engine::GameObject* go = nullptr;
  if (auto prefab = getLoadingPrefab()) go = prefab->Instantiate();
  _mObj = go;
  // Without a prefab the object reference stays empty, and the refresh, tips and warning calls
  // return early on it.
  if (go == nullptr) return;
  // Kept hidden while the view is bound and filled, then shown by Active at the end.
  go->SetActive(false);
  go->name(loadingUIName);
  engine::Object::DontDestroyOnLoad(go);
  buildUI();
  Active(true);
}

void LoadingAgent::LoadingUI::buildUI() {
  // The click handler holds this object's bare pointer, so Dispose unbinds the view before the
  // rest is let go.
  view_.Bind(_mObj.get(), [this] { onWBtnClick(); });
  if (view_.hasBackImage()) view_.SetBackSprite(getSprite(Default_LoadingImg));
  fill_ = _defaultProcess;
  percent_ = "0%";
  tips_.clear();
  view_.SetFill(fill_);
  view_.SetPercent(percent_);
  view_.SetTips(tips_);
  actionWaring(false);
}

void LoadingAgent::LoadingUI::Dispose() {
  view_.Unbind();
  _warningConfirmHandle = nullptr;
  _mObj.reset();
}

// Showing and hiding both put the bar, percent and tips back to their starting values.
void LoadingAgent::LoadingUI::Active(bool isActive) {
  engine::GameObject* go = _mObj.get();
  if (go == nullptr) return;
  go->SetActive(isActive);
  fill_ = _defaultProcess;
  percent_ = "0%";
  tips_.clear();
  view_.SetFill(fill_);
  view_.SetPercent(percent_);
  view_.SetTips(tips_);
}

bool LoadingAgent::LoadingUI::IsActive() const {
  engine::GameObject* go = _mObj.get();
  return go != nullptr && go->activeSelf();
}

void LoadingAgent::LoadingUI::RefreshUI(const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  if (!IsActive()) Active(true);
  tips_ = tips;
  view_.SetTips(tips_);
}

void LoadingAgent::LoadingUI::RefreshUI(float p, const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  // Activation has to precede the new values, because Active resets the bar and text and would
  // wipe them.
  if (!IsActive()) Active(true);
  // Empty tips leave the text on screen as it is, unlike the overload that takes only tips, which
  // clears it.
  if (!tips.empty()) RefreshUI(tips);
  if (!(p == p)) p = 0.0f;  // NaN counts as nothing done
  fill_ = std::min(std::max(p, _defaultProcess), 1.0f);
  // The fill is held between _defaultProcess and 1, but the text follows p itself, cut down and
  // not rounded: 0.456 reads "45%" and 1.5 reads "150%" on a full bar. The clamp keeps huge or
  // infinite values within what the integer cast can hold.
  const double percent = std::clamp(static_cast<double>(std::trunc(p * 100.0f)), -1e9, 1e9);
  percent_ = std::to_string(static_cast<int64_t>(percent)) + "%";
  view_.SetFill(fill_);
  view_.SetPercent(percent_);
}

void LoadingAgent::LoadingUI::SetTips(const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  tips_ = tips;
  view_.SetTips(tips_);
}

void LoadingAgent::LoadingUI::warning(const std::string& wtips, std::function<void()> handle) {
  if (_mObj.get() == nullptr) return;
  actionWaring(true);
  warningText_ = wtips;
  view_.SetWarningText(wtips);
  // Only one handler is held, so a second warning replaces the text and the handler of one not yet
  // confirmed.
  _warningConfirmHandle = std::move(handle);
}

void LoadingAgent::LoadingUI::actionWaring(bool isActive) {
  warningShown_ = isActive;
  view_.ShowWarning(isActive);
}

void LoadingAgent::LoadingUI::onWBtnClick() {
  // The handler is moved out and the warning hidden before it runs. An action that raises a new
  // warning thus keeps that warning visible with its own handler, and no member is touched after
  // the action returns.
  std::function<void()> action = std::move(_warningConfirmHandle);
  _warningConfirmHandle = nullptr;
  actionWaring(false);
  if (action) action();
}

// ---- LoadingAgent ----------------------------------------------------------------------------

void LoadingAgent::Initilize(const std::string& loadingUIName, const std::string& appTag,
                             const std::string& channelId) {
  // While an agent exists, a further call is ignored along with its new name, tag and channel.
  if (_instance) return;
  _instance.reset(new LoadingAgent());
  _instance->_UI.init(loadingUIName, appTag, channelId);
}

void LoadingAgent::ShowProgress(float p, const std::string& tips) {
  if (_instance) _instance->_UI.RefreshUI(p, tips);
}

void LoadingAgent::ShowTips(const std::string& tips) {
  if (_instance) _instance->_UI.RefreshUI(tips);
}

void LoadingAgent::ShowWarring(const std::string& wtips, std::function<void()> handle) {
  if (!_instance) return;
  engine::Debug::LogError("错误信息:" + wtips);
  _instance->_UI.warning(wtips, std::move(handle));
}

void LoadingAgent::Release() {
  if (!_instance) return;
  // The static pointer is emptied first, so a Show call made during the disposal finds no agent.
  std::unique_ptr<LoadingAgent> agent = std::move(_instance);
  agent->_UI.Dispose();
}

// ---- LoadingSimulation -----------------------------------------------------------------------

void LoadingSimulation::Start(engine::Behaviour* behaviour, float timer, Complete complete, Progress progress) {
  // Ends a run still in progress, so its callbacks are not called alongside the new ones.
  Dispose();
  _behaviour = behaviour;
  _complete = std::move(complete);
  _progress = std::move(progress);
  float frame = engine::Time::deltaTime();
  // A frame time of zero gives no usable step, so the target frame rate, or 60 when none is set,
  // stands in.
  if (!(frame > 0.0f)) {
    const int32_t fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
    frame = 1.0f / static_cast<float>(fps);
  }
  // A timer of 1 with frames of 0.25 gives 4 + 1 = 5 steps of 0.2. A zero or negative timer gives
  // one step straight to 1, and the cap keeps the count within int32_t.
  const double frames = std::ceil(static_cast<double>(std::max(timer, 0.0f)) / frame);
  _count = static_cast<int32_t>(std::min(frames, 1e6)) + 1;
  _step = 1.0f / static_cast<float>(_count);
  _progressValue = 0.0f;
  // With a null behaviour nothing runs, and neither callback is called.
  if (behaviour != nullptr) task_ = behaviour->StartCoroutine(doProgress());
}

void LoadingSimulation::Dispose() {
  if (auto* b = _behaviour.get()) b->StopCoroutine(task_);
  task_ = {};
  _behaviour.reset();
  _complete = nullptr;
  _progress = nullptr;
}

engine::Task LoadingSimulation::doProgress() {
  // Waiting a frame first means that no callback runs inside Start.
  co_await engine::NextFrame{};
  while (_count > 0) {
    co_await engine::EndOfFrame{};
    --_count;
    // The last step lands on 1 exactly, whatever the sum of the steps rounds to.
    _progressValue = _count == 0 ? 1.0f : std::min(_progressValue + _step, 1.0f);
    if (_progress) {
      Progress p = _progress;  // the step action may dispose this simulation
      p(_progressValue);
    }
    if (_count == 0) {
      // Tested again here because the last step action may have disposed the simulation, which
      // clears the completion callback.
      if (_complete) _complete();
      co_return;
    }
  }
}

}  // namespace KivLauncher::Loading
