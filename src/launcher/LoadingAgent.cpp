/*
 * Drives one loading screen object from two sides: the four events of the app bus and the static
 * calls. Both end in LoadingUI, which stores each value it shows and then writes it to the widgets
 * through its view. Static calls before initilize or after Release find no agent and do nothing.
 * LoadingUI works without a screen object too: its writing methods return early, so a missing
 * template leaves an agent that shows nothing.
 */
#include "launcher/LoadingAgent.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/AppEventDispatcher.h"
#include "core/AppSetting.h"
#include "core/GameConst.h"
#include "core/PlatformSetting.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"

namespace {

// The app tag and channel of the template lookup: the platform configuration's, the app tag
// falling back to the core configuration's.
std::string AppTag() {
  std::string tag = PlatformSetting::AppTag();
  return tag.empty() ? AppSetting::AppTag() : tag;
}

// The screen template: "games/<app tag>/<channel>/update", else "games/<app tag>/update", else
// "games/default/update" among the built-in resources.
std::shared_ptr<engine::Prefab> LoadingPrefab() {
  const std::string tag = AppTag();
  const std::string channel = PlatformSetting::Channel();
  // With tag "demo" and channel "7" the order is "games/demo/7/update", "games/demo/update",
  // "games/default/update". The first one that loads wins, so the most specific must stay first.
  const std::string paths[] = {
      std::string(LoadingAgent::GAME_PATH) + "/" + tag + "/" + channel + "/" + LoadingAgent::UPDATE_PATH,
      std::string(LoadingAgent::GAME_PATH) + "/" + tag + "/" + LoadingAgent::UPDATE_PATH,
      std::string(LoadingAgent::GAME_PATH) + "/" + LoadingAgent::DEFAULT_PATH + "/" + LoadingAgent::UPDATE_PATH,
  };
  for (const std::string& p : paths) {
    if (!engine::Resources::IsValidName(p)) continue;
    if (auto prefab = engine::Resources::Load<engine::Prefab>(p)) return prefab;
  }
  return nullptr;
}

// The last element of type T in the event's arguments.
template <class T>
const T* Last(const KivEvent::TriggerEventArgs& args) {
  const KivEvent::EventDataPtr& data = args.Data();
  if (!data) return nullptr;
  // any_cast matches the exact type only: a double or an int is not found as a float, nor a const
  // char* as a std::string. The result points into the event's data and must not outlive it.
  for (auto it = data->rbegin(); it != data->rend(); ++it) {
    if (const T* p = std::any_cast<T>(&*it)) return p;
  }
  return nullptr;
}

std::string LastText(const KivEvent::TriggerEventArgs& args) {
  const std::string* s = Last<std::string>(args);
  return s != nullptr ? *s : std::string();
}

}  // namespace

// ---- LoadingUI ------------------------------------------------------------------------------

void LoadingAgent::LoadingUI::init() {
  // Looking by name first is what adopts an existing screen. A newly made one gets the same name,
  // so a later lookup finds it too.
  engine::GameObject* go = engine::GameObject::Find(GameConst::LoadingUI_Name);
  if (go == nullptr) {
    if (auto prefab = LoadingPrefab()) {
      go = prefab->Instantiate();
      if (go != nullptr) go->name(GameConst::LoadingUI_Name);
    }
  }
  // Stored even when null, since the other methods test this handle before they touch the screen.
  _mObj = go;
  if (go == nullptr) return;
  engine::Object::DontDestroyOnLoad(go);
  buildUI();
}

void LoadingAgent::LoadingUI::buildUI() {
  // The callback holds `this`, so Dispose must unbind the view before this object goes away.
  view_.Bind(_mObj.get(), [this] { onWBtnClick(); });
  // The background takes its pictures through its KivImage, added when the template has none.
  engine::Transform* back = _mObj->transform()->Find(KivLauncher::Loading::LoadingScreenView::kBackImage);
  _backImage = back != nullptr ? KivUI::KivImage::Create(back->gameObject()) : nullptr;
  // An adopted screen may still show earlier values, so the state is reset and then written out to
  // the widgets. The warning text is not written here, as warning() sets it when it opens the
  // panel.
  _fill = _defaultProcess;
  _percentText = "0%";
  _text.clear();
  _warningShown = false;
  _warningTips.clear();
  _warningConfirmHandle = nullptr;
  view_.SetFill(_fill);
  view_.SetPercent(_percentText);
  view_.SetTips(_text);
  view_.ShowWarning(false);
}

// The view is unbound while the button still exists, which takes the callback off it. Handles are
// emptied and tested, so a second call does nothing.
void LoadingAgent::LoadingUI::Dispose() {
  Active(false);
  view_.Unbind();
  if (KivUI::KivImage* back = _backImage.get()) engine::Object::Destroy(back);
  _backImage = nullptr;
  _warningConfirmHandle = nullptr;
  if (engine::GameObject* go = _mObj.get()) engine::Object::Destroy(go);
  _mObj = nullptr;
}

// Hiding and showing both reset the bar, percentage and tip, even when the screen is already in
// that state. Callers must therefore set progress or tip after this call. The warning is left as
// it is.
void LoadingAgent::LoadingUI::Active(bool isActive) {
  engine::GameObject* go = _mObj.get();
  if (go == nullptr) return;
  go->SetActive(isActive);
  _fill = _defaultProcess;
  _percentText = "0%";
  _text.clear();
  view_.SetFill(_fill);
  view_.SetPercent(_percentText);
  view_.SetTips(_text);
}

bool LoadingAgent::LoadingUI::IsActive() const {
  engine::GameObject* go = _mObj.get();
  return go != nullptr && go->activeSelf();
}

void LoadingAgent::LoadingUI::RefreshUI(float p, const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  if (!IsActive()) Active(true);
  // An empty tip skips the other overload, so the current tip and an open warning stay.
  if (!tips.empty()) RefreshUI(tips);
  // NaN would pass through max, min and clamp, because comparisons with it are false, and its cast
  // to an integer would be undefined.
  if (!(p == p)) p = 0.0f;  // NaN shows as nothing done
  // The bar has a least value but the label follows p itself: 0 gives a fill of 0.024 with "0%",
  // 0.5 gives 0.5 with "50%", and 1.5 gives 1 with "150%". The clamp to 1e9 either way keeps the
  // integer cast defined for infinite values.
  _fill = std::min(std::max(p, _defaultProcess), 1.0f);
  const double percent = static_cast<double>(std::trunc(p * 100.0f));
  _percentText = std::to_string(static_cast<int64_t>(std::clamp(percent, -1e9, 1e9))) + "%";
  view_.SetFill(_fill);
  view_.SetPercent(_percentText);
}

void LoadingAgent::LoadingUI::RefreshUI(const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  if (_warningShown) {
    _warningShown = false;
    view_.ShowWarning(false);
  }
  // Must come before the tip is stored, because Active clears the tip.
  if (!IsActive()) Active(true);
  _text = tips;
  view_.SetTips(_text);
}

void LoadingAgent::LoadingUI::SetTips(const std::string& tips) {
  if (_mObj.get() == nullptr) return;
  _text = tips;
  view_.SetTips(_text);
}

// A second warning replaces the text and action of the first, whose action then never runs.
void LoadingAgent::LoadingUI::warning(const std::string& tips, KivEvent::Action confirm) {
  if (_mObj.get() == nullptr) return;
  _warningShown = true;
  _warningTips = tips;
  _warningConfirmHandle = std::move(confirm);
  view_.ShowWarning(true);
  view_.SetWarningText(_warningTips);
}

void LoadingAgent::LoadingUI::onWBtnClick() {
  // The action is moved out and the state cleared before it runs, so it can open a new warning
  // without that being wiped afterwards. No member is touched after the call.
  KivEvent::Action action = std::move(_warningConfirmHandle);
  _warningConfirmHandle = nullptr;
  _warningShown = false;
  view_.ShowWarning(false);
  if (action) action();
}

void LoadingAgent::LoadingUI::RefreshBackImg(const std::string& name) {
  if (_mObj.get() == nullptr || name.empty()) return;
  if (KivUI::KivImage* back = _backImage.get()) back->setImageByName(name);
}

// ---- LoadingAgent ---------------------------------------------------------------------------

void LoadingAgent::initilize() {
  if (_instance) return;
  // The agent is stored before its handlers are registered, because they reach it through
  // _instance.
  _instance.reset(new LoadingAgent());
  _instance->initView();
  _instance->initEvent();
}

void LoadingAgent::Release() {
  if (!_instance) return;
  // _instance is emptied before the teardown, so handlers and static calls made meanwhile find no
  // agent.
  std::unique_ptr<LoadingAgent> agent = std::move(_instance);
  agent->Dispose();
}

void LoadingAgent::Dispose() {
  _RemoveEvent();
  _UI.Dispose();
}

void LoadingAgent::initView() { _UI.init(); }

void LoadingAgent::initEvent() {
  AppEventDispatcher* bus = AppEventDispatcher::Instance();
  // Without a bus the agent still works, driven by the static calls alone.
  if (bus == nullptr) return;
  // The handlers find the agent again on delivery: an event queued before a release reaches
  // no agent.
  bus->AddListener(KivEvent::LoadingCmd::Loading_Progress, [](const KivEvent::TriggerEventArgs& a) {
    if (_instance) _instance->onProgress(a);
  });
  bus->AddListener(KivEvent::LoadingCmd::Loading_Tips, [](const KivEvent::TriggerEventArgs& a) {
    if (_instance) _instance->onTips(a);
  });
  bus->AddListener(KivEvent::LoadingCmd::Loading_Warning, [](const KivEvent::TriggerEventArgs& a) {
    if (_instance) _instance->onWarning(a);
  });
  bus->AddListener(KivEvent::LoadingCmd::Loading_Close, [](const KivEvent::TriggerEventArgs& a) {
    if (_instance) _instance->onClose(a);
  });
}

void LoadingAgent::_RemoveEvent() {
  AppEventDispatcher* bus = AppEventDispatcher::Instance();
  if (bus == nullptr) return;
  // These names must match the ones registered in initEvent; a listener added there needs its name
  // here as well.
  for (const char* name : {KivEvent::LoadingCmd::Loading_Progress, KivEvent::LoadingCmd::Loading_Tips,
                           KivEvent::LoadingCmd::Loading_Warning, KivEvent::LoadingCmd::Loading_Close}) {
    bus->Remove(name);
  }
}

void LoadingAgent::onProgress(const KivEvent::TriggerEventArgs& args) {
  const float* p = Last<float>(args);
  // Arguments 0.5f and "Unpacking" show "50%" with that tip. Without a text the tip stays as it
  // was.
  _UI.RefreshUI(p != nullptr ? *p : 0.0f, LastText(args));
}

// Unlike a progress event, a tips event without a text clears the tip.
void LoadingAgent::onTips(const KivEvent::TriggerEventArgs& args) { _UI.RefreshUI(LastText(args)); }

void LoadingAgent::onWarning(const KivEvent::TriggerEventArgs& args) {
  // The action is found only if it was stored as a KivEvent::Action, not as a bare lambda. Without
  // one the OK button just hides the panel.
  const KivEvent::Action* action = Last<KivEvent::Action>(args);
  _UI.warning(LastText(args), action != nullptr ? *action : KivEvent::Action());
}

// The agent and its handlers stay, so a later progress or tips event shows the screen again.
void LoadingAgent::onClose(const KivEvent::TriggerEventArgs&) { _UI.Active(false); }

bool LoadingAgent::IsActive() { return _instance && _instance->_UI.IsActive(); }

void LoadingAgent::ActiveLoading(bool isActive) {
  if (_instance) _instance->_UI.Active(isActive);
}

void LoadingAgent::RefreshLoading(float p, const std::string& tips) {
  if (_instance) _instance->_UI.RefreshUI(p, tips);
}

void LoadingAgent::setLoadingTips(const std::string& tips) {
  if (_instance) _instance->_UI.SetTips(tips);
}

void LoadingAgent::setLoadingBackImage(const std::string& name) {
  if (_instance) _instance->_UI.RefreshBackImg(name);
}
