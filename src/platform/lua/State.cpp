#include "platform/lua/State.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace lua {

namespace {

const char kWaitMarker = 0;
const char kStepMarker = 0;
const char kCoroutinesKey = 0;
const char kOptionsKey = 0;

std::string ErrorText(lua_State* L, int idx) {
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  if (s != nullptr) return std::string(s, len);
  return std::string("(error object is a ") + luaL_typename(L, idx) + " value)";
}

int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (msg == nullptr) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// Runs the function below `nargs` arguments with a traceback; false and the text on error.
bool ProtectedCall(lua_State* L, int nargs, std::string* error) {
  int base = lua_gettop(L) - nargs;
  lua_pushcfunction(L, &Traceback);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, 0, base);
  lua_remove(L, base);
  if (status != LUA_OK) {
    *error = ErrorText(L, -1);
    lua_pop(L, 1);
    return false;
  }
  return true;
}

// ---- preloaded libraries ------------------------------------------------------------------

struct NativeLib {
  const char* module;
  const char* file;
  const char* symbol;
};
const NativeLib kLpeg{"lpeg", "lpeg.so", "luaopen_lpeg"};
const NativeLib kSocketCore{"socket.core", "socket/core.so", "luaopen_socket_core"};
const NativeLib kMimeCore{"mime.core", "mime/core.so", "luaopen_mime_core"};

// Loader of a Debian C module: dlopen once (never closed: its functions stay in use), then
// its luaopen function.
int NativeLoader(lua_State* L) {
  auto* lib = static_cast<const NativeLib*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* path = lua_pushfstring(L, "%s/%s", lua_tostring(L, lua_upvalueindex(2)), lib->file);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = dlerror();
    return luaL_error(L, "cannot load module '%s': %s", lib->module, err ? err : path);
  }
  auto open = reinterpret_cast<lua_CFunction>(dlsym(handle, lib->symbol));
  if (open == nullptr) return luaL_error(L, "module '%s' has no %s", lib->module, lib->symbol);
  lua_settop(L, 0);
  lua_pushcfunction(L, open);
  lua_pushstring(L, lib->module);
  lua_call(L, 1, 1);
  return 1;
}

// Loader of a Lua module shipped with a Debian library (the Lua halves of luasocket and lpeg).
int SharedLuaLoader(lua_State* L) {
  const char* file = lua_tostring(L, lua_upvalueindex(1));
  const char* module = lua_tostring(L, 1);
  if (luaL_loadfile(L, file) != LUA_OK) return lua_error(L);
  lua_pushstring(L, module ? module : "");
  lua_pushstring(L, file);
  lua_call(L, 2, 1);
  return 1;
}

void PreloadNative(lua_State* L, const NativeLib& lib, const std::string& dir) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushlightuserdata(L, const_cast<NativeLib*>(&lib));
  lua_pushlstring(L, dir.data(), dir.size());
  lua_pushcclosure(L, &NativeLoader, 2);
  lua_setfield(L, -2, lib.module);
  lua_pop(L, 1);
}

void PreloadShared(lua_State* L, const char* module, const std::string& dir) {
  std::string rel = module;
  std::replace(rel.begin(), rel.end(), '.', '/');
  std::string file = dir + "/" + rel + ".lua";
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushlstring(L, file.data(), file.size());
  lua_pushcclosure(L, &SharedLuaLoader, 1);
  lua_setfield(L, -2, module);
  lua_pop(L, 1);
}

}  // namespace

// ---- coroutines ---------------------------------------------------------------------------

class Coroutines {
 public:
  struct Waiter {
    int ref;  // keeps the thread alive
    lua_State* co;
    double wake;
    int frames;  // > 0: resume after that many frames; else at `wake`
  };

  explicit Coroutines(lua_State* L) : L_(L) {}

  // Resumes `co` with `nargs` arguments on its stack and files it by what it yielded.
  // Takes over `ref` (the registry reference of the thread).
  void Resume(lua_State* co, int ref, int nargs) {
    int nres = 0;
    int status = lua_resume(co, L_, nargs, &nres);
    if (status == LUA_YIELD) {
      Waiter w{ref, co, 0.0, 1};
      if (nres >= 1 && lua_touserdata(co, -nres) == &kWaitMarker) {
        w.frames = 0;
        w.wake = time_ + (nres >= 2 ? lua_tonumber(co, -nres + 1) : 0.0);
      } else if (nres >= 1 && lua_touserdata(co, -nres) == &kStepMarker) {
        w.frames = nres >= 2 ? std::max<int>(1, static_cast<int>(lua_tointeger(co, -nres + 1))) : 1;
      }
      lua_pop(co, nres);
      waiting_.push_back(w);
      return;
    }
    if (status != LUA_OK) {
      std::string msg = ErrorText(co, -1);
      luaL_traceback(L_, co, msg.c_str(), 0);
      std::string text = ErrorText(L_, -1);
      lua_pop(L_, 1);
      engine::Debug::LogError(text);
    }
    luaL_unref(L_, LUA_REGISTRYINDEX, ref);
  }

  void Tick(double dt) {
    time_ += dt;
    std::vector<Waiter> ready;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      bool due = it->frames > 0 ? (--it->frames == 0) : (time_ >= it->wake);
      if (due) {
        ready.push_back(*it);
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
    for (const Waiter& w : ready) Resume(w.co, w.ref, 0);
  }

  bool Stop(lua_State* co) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->co == co) {
        luaL_unref(L_, LUA_REGISTRYINDEX, it->ref);
        waiting_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Clear() { waiting_.clear(); }
  int pending() const { return static_cast<int>(waiting_.size()); }

  static Coroutines* From(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCoroutinesKey);
    auto* c = static_cast<Coroutines*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return c;
  }

  static int Start(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    Coroutines* self = From(L);
    const int nargs = lua_gettop(L) - 1;
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);  // the thread, returned below
    lua_xmove(L, co, nargs + 1);  // the function and its arguments
    self->Resume(co, ref, nargs);
    lua_settop(L, 1);
    return 1;
  }

  static int Wait(lua_State* L) {
    lua_Number seconds = luaL_checknumber(L, 1);
    if (!lua_isyieldable(L)) return luaL_error(L, "coroutine.wait outside a coroutine");
    lua_settop(L, 0);
    lua_pushlightuserdata(L, const_cast<char*>(&kWaitMarker));
    lua_pushnumber(L, seconds);
    return lua_yield(L, 2);
  }

  static int Step(lua_State* L) {
    lua_Integer frames = luaL_optinteger(L, 1, 1);
    if (!lua_isyieldable(L)) return luaL_error(L, "coroutine.step outside a coroutine");
    lua_settop(L, 0);
    lua_pushlightuserdata(L, const_cast<char*>(&kStepMarker));
    lua_pushinteger(L, frames);
    return lua_yield(L, 2);
  }

  static int StopFn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    lua_pushboolean(L, From(L)->Stop(lua_tothread(L, 1)) ? 1 : 0);
    return 1;
  }

 private:
  lua_State* L_;
  double time_ = 0.0;
  std::vector<Waiter> waiting_;
};

// ---- the state ----------------------------------------------------------------------------

State::State() : State(Options{}) {}

State::State(Options options) : options_(std::move(options)) { Open(); }

State::~State() { Close(); }

void State::Open() {
  core_ = std::make_shared<StateCore>();
  core_->self = core_;
  lua_State* L = luaL_newstate();
  if (L == nullptr) throw LuaError("cannot create a Lua state");
  core_->L = L;
  *static_cast<StateCore**>(lua_getextraspace(L)) = core_.get();
  luaL_openlibs(L);

  OpenBindingBase(L);
  OpenReflection(L);
  OpenStruct(L);
  OpenProtobuf(L);

  PreloadNative(L, kLpeg, options_.nativeDir);
  PreloadShared(L, "re", options_.moduleDir);
  if (options_.openSocket) {
    PreloadNative(L, kSocketCore, options_.nativeDir);
    PreloadNative(L, kMimeCore, options_.nativeDir);
    for (const char* m : {"socket", "mime", "ltn12", "socket.url", "socket.http", "socket.tp", "socket.ftp",
                          "socket.smtp", "socket.headers", "socket.mbox"})
      PreloadShared(L, m, options_.moduleDir);
  }

  // require: the preload searcher, then ours. No C searchers and no loadlib: scripts do not
  // load native code.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  lua_rawgeti(L, -1, 1);  // preload searcher
  lua_newtable(L);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, 1);
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, &State::SearcherThunk, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -4, "searchers");
  lua_pop(L, 2);
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);

  coroutines_ = std::make_unique<Coroutines>(L);
  lua_pushlightuserdata(L, coroutines_.get());
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kCoroutinesKey);
  lua_getglobal(L, "coroutine");
  static const luaL_Reg co[] = {{"start", &Coroutines::Start},
                                {"wait", &Coroutines::Wait},
                                {"step", &Coroutines::Step},
                                {"stop", &Coroutines::StopFn},
                                {nullptr, nullptr}};
  luaL_setfuncs(L, co, 0);
  lua_pop(L, 1);
  (void)kOptionsKey;
}

void State::Close() {
  if (!core_ || core_->L == nullptr) return;
  lua_State* L = core_->L;
  // References read as released from here on, also for finalizers that run while closing.
  core_->L = nullptr;
  if (coroutines_) coroutines_->Clear();
  lua_close(L);
  coroutines_.reset();
  core_->refs.clear();
  core_->owned.clear();
  core_->overloads.clear();
  core_->byType.clear();
  core_->byRtti.clear();
  core_->byName.clear();
  core_->globalTables.clear();
  core_->classes.clear();
}

void State::DoBuffer(std::string_view bytes, const std::string& chunkName) {
  lua_State* L = this->L();
  if (L == nullptr) throw LuaError("the Lua state is closed");
  if (luaL_loadbuffer(L, bytes.data(), bytes.size(), chunkName.c_str()) != LUA_OK) {
    std::string msg = ErrorText(L, -1);
    lua_pop(L, 1);
    throw LuaError(msg);
  }
  std::string error;
  if (!ProtectedCall(L, 0, &error)) throw LuaError(error);
}

void State::DoString(std::string_view code, const std::string& chunkName) { DoBuffer(code, chunkName); }

Ref State::Global(const std::string& name) {
  lua_State* L = this->L();
  lua_getglobal(L, name.c_str());
  Ref r = Ref::FromStack(L, -1);
  lua_pop(L, 1);
  return r;
}

void State::SetSearcher(Searcher searcher) { searcher_ = std::move(searcher); }

namespace {
// The searcher's work; C++ objects end before the thunk raises anything. Returns the number of
// results, or -1 with an error message pushed.
int Search(lua_State* L, const State::Searcher& searcher, const char* name) {
  if (!searcher) {
    lua_pushfstring(L, "no script searcher for '%s'", name);
    return 1;
  }
  std::optional<std::string> bytes;
  try {
    bytes = searcher(name);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    return -1;
  }
  if (!bytes) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '.', '/');
    lua_pushfstring(L, "no file '%s.lua'", rel.c_str());
    return 1;
  }
  std::string chunk = std::string("@") + name;
  if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != LUA_OK) return -1;
  lua_pushstring(L, chunk.c_str() + 1);
  return 2;
}
}  // namespace

int State::SearcherThunk(lua_State* L) {
  auto* self = static_cast<State*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* name = luaL_checkstring(L, 1);
  int n = Search(L, self->searcher_, name);
  if (n < 0) return lua_error(L);
  return n;
}

void State::CallTick(const char* name, int nargs) {
  lua_State* L = this->L();
  if (lua_getglobal(L, name) != LUA_TFUNCTION) {
    lua_pop(L, 1 + nargs);
    return;
  }
  lua_insert(L, -nargs - 1);
  std::string error;
  if (!ProtectedCall(L, nargs, &error)) engine::Debug::LogError(error);
}

void State::Update(float deltaTime, float unscaledDeltaTime) {
  if (!isOpen()) return;
  coroutines_->Tick(deltaTime);
  lua_State* L = this->L();
  lua_pushnumber(L, deltaTime);
  lua_pushnumber(L, unscaledDeltaTime);
  CallTick("Update", 2);
}

void State::LateUpdate() {
  if (!isOpen()) return;
  CallTick("LateUpdate", 0);
}

void State::FixedUpdate(float fixedDeltaTime) {
  if (!isOpen()) return;
  lua_pushnumber(L(), fixedDeltaTime);
  CallTick("FixedUpdate", 1);
}

int State::pendingCoroutines() const { return coroutines_ ? coroutines_->pending() : 0; }

void State::Collect() {
  if (isOpen()) lua_gc(L(), LUA_GCCOLLECT, 0);
}

}  // namespace lua
