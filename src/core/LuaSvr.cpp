/*
 * Runs the scripts' whole life on one component: Awake builds a Lua state, loads the base script,
 * applies the kept binding registrations and then runs the start script and its Main. The
 * registrations live in a list outside any host, so they must be added before the host wakes to
 * reach its state. Script bytes for both _DoFile and require pass through LoadLuaBytes. OnDestroy
 * and OnApplicationQuit share Quit_, where a null state_ marks a host that is already closed.
 */
#include "core/LuaSvr.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "core/AppPath.h"
#include "core/LuaBindings.h"
#include "core/TimerMgr.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace {

using Registration = std::pair<std::string, std::function<void(lua::Binder&)>>;

// The list is built on the first call, so code that registers during static initialisation of
// another file still finds it ready, with the core entry in front.
std::vector<Registration>& Bindings() {
  static std::vector<Registration> list{{"core", &RegisterCoreBindings}};
  return list;
}

// "ui.main_panel" -> "ui/main_panel.lua".
std::string ModulePath(const std::string& module) {
  std::string path = module;
  std::replace(path.begin(), path.end(), '.', '/');
  return path + ".lua";
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string LuaConst::luaDir() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string() + "/client/scripts";
}

std::string LuaSvr::SettingsScriptPath() {
  if (!AppPath::ScriptPath.empty()) return AppPath::ScriptPath;
  return engine::Application::persistentDataPath() + "/scripts";
}

std::function<std::string()> LuaSvr::scriptPath = &LuaSvr::SettingsScriptPath;

// scriptPath is asked on every call, so a folder the settings resolve later is picked up by the
// next load. With an empty root the relative path is returned as it is.
std::string LuaSvr::JoinScriptPath(const std::string& rel) {
  std::string root = scriptPath ? scriptPath() : std::string();
  if (root.empty()) return rel;
  if (root.back() == '/' || root.back() == '\\') return root + rel;
  return root + "/" + rel;
}

void LuaSvr::AddBindings(std::function<void(lua::Binder&)> registration) {
  Bindings().emplace_back(std::string(), std::move(registration));
}

void LuaSvr::AddBindings(const std::string& key, std::function<void(lua::Binder&)> registration) {
  for (Registration& r : Bindings()) {
    // An empty key never matches, so unkeyed registrations are always appended. A replaced entry
    // keeps its place in the order, and the key "core" replaces the built-in registration.
    if (!key.empty() && r.first == key) {
      r.second = std::move(registration);
      return;
    }
  }
  Bindings().emplace_back(key, std::move(registration));
}

void LuaSvr::ApplyBindings(lua::Binder& binder) {
  for (const auto& registration : Bindings()) registration.second(binder);
}

// Resets to the core entry rather than to an empty list, so the next state still gets the core
// bindings.
void LuaSvr::ClearBindings() { Bindings().assign(1, Registration{"core", &RegisterCoreBindings}); }

std::optional<std::string> LuaSvr::LoadLuaBytes(const std::string& path) {
  auto bytes = KivFile::FileProxy::LoadFileBytes(JoinScriptPath(path), path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void LuaSvr::_DoFile(const std::string& module) {
  if (!state_) throw lua::LuaError("the Lua state is closed");
  std::string path = ModulePath(module);
  // For example, "Lua.base" becomes "Lua/base.lua", and "lua/base.lua" on a mobile platform.
  if (engine::Application::isMobilePlatform()) path = Lower(path);
  auto bytes = LoadLuaBytes(path);
  if (!bytes) {
    std::string msg = "require " + module + " error can't find " + path;
    engine::Debug::LogError(msg);
    throw lua::LuaError(msg);
  }
  // The leading "@" makes Lua treat the chunk name as a file name, so error messages and
  // tracebacks show the module.
  state_->DoBuffer(*bytes, "@" + module);
}

void LuaSvr::Awake() { Start_(); }

// The order matters: the bindings go in after the base script and before the start script, whose
// top-level code may already use them. An error thrown on the way leaves the later steps undone,
// and their ids stay at -1.
void LuaSvr::Start_() {
  lua::State::Options options;
  options.openSocket = LuaConst::openLuaSocket;
  state_ = std::make_unique<lua::State>(options);
  state_->SetSearcher([](const std::string& module) { return LoadLuaBytes(ModulePath(module)); });

  _DoFile(std::string("Lua.") + kBaseScript);
  {
    lua::Binder binder(*state_);
    ApplyBindings(binder);
  }

  auto* looper = gameObject()->AddComponent<lua::LuaLooper>();
  // The looper gets a plain pointer and does not own the state, so Quit_ has to clear it before
  // the state closes.
  looper->SetState(state_.get());
  looper_ = looper;

  _DoFile(kStartScript);

  lua::Ref onLevel = state_->Global("OnLevelWasLoaded");
  if (onLevel.type() == LUA_TFUNCTION)
    onLevelWasLoaded_ = lua::Function<void(int32_t)>(onLevel);
  else
    engine::Debug::Log("Lua function OnLevelWasLoaded not exists");

  lua::Ref mainFn = state_->Global("Main");
  if (mainFn.type() != LUA_TFUNCTION) {
    engine::Debug::Log("Lua function Main not exists");
    throw lua::LuaError("Lua function Main not exists");
  }
  mainFn.Call<void>();
  mainFn.Release();

  gcPeriod_ = engine::Application::platform() == engine::Platform::Android ? 10 : 5;
  // The handler holds the host weakly: a host destroyed without its quit steps collects nothing.
  engine::Handle<LuaSvr> self(this);
  gcTimerId_ = KivTimer::TimerMgr::SetEveryMinute(
      [self](int32_t, int32_t) {
        if (LuaSvr* host = self.get()) host->CheckLua();
      },
      gcPeriod_);

  // This handler captures the host itself, unlike the timer's, so it must be removed before the
  // host goes; Quit_ does that first.
  sceneLoadedId_ = engine::SceneManager::AddSceneLoaded([this](engine::Scene* scene, engine::LoadSceneMode) {
    OnSceneLoaded(scene != nullptr ? scene->buildIndex() : -1);
  });
}

void LuaSvr::CheckLua() {
  if (state_) state_->Collect();
}

void LuaSvr::OnSceneLoaded(int32_t buildIndex) {
  if (!state_) return;
  if (onLevelWasLoaded_.valid()) onLevelWasLoaded_(buildIndex);
  state_->RefreshDelegates();
}

void LuaSvr::CallQuitFunction() {
  if (!state_ || quitCalled_) return;
  // Set before the call, so a script error or a nested call cannot run the quit function a second
  // time.
  quitCalled_ = true;
  lua::Ref quit = state_->Global("OnApplicationQuit");
  if (quit.type() == LUA_TFUNCTION) quit.Call<void>();
}

void LuaSvr::OnDestroy() { Quit_(); }

void LuaSvr::OnApplicationQuit() { Quit_(); }

// Tears down in dependency order. Whichever of the two engine callbacks comes second finds no
// state and returns.
void LuaSvr::Quit_() {
  if (!state_) return;
  if (sceneLoadedId_ >= 0) {
    engine::SceneManager::RemoveSceneLoaded(sceneLoadedId_);
    sceneLoadedId_ = -1;
  }
  // The state goes whatever the quit function does; its error still reaches the caller.
  std::exception_ptr failure;
  // state_ is still set here, so the quit function can use the host as usual.
  try {
    CallQuitFunction();
  } catch (...) {
    failure = std::current_exception();
  }
  // Taking the state out of the member first makes CheckLua, OnSceneLoaded and a nested Quit_
  // return early during the rest of the teardown.
  std::unique_ptr<lua::State> state = std::move(state_);
  // Does nothing when the timer service has already gone; the timer went with it.
  KivTimer::TimerMgr::Remove(gcTimerId_);
  gcTimerId_ = -1;
  // The function reference points into the Lua state, so it is released while that state is still
  // open.
  onLevelWasLoaded_.Release();
  if (lua::LuaLooper* looper = looper_.get()) {
    looper->SetState(nullptr);
    engine::Object::Destroy(looper);
  }
  looper_ = nullptr;
  state->Close();
  if (failure) std::rethrow_exception(failure);
}
