#include "platform/lua/State.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace lua {

namespace {

const char kWaitMarker = 0;
const char kStepMarker = 0;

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
//
// The loaders carry no upvalues: what they load is fixed here and the folders come from the
// state's options, so no script value (debug.setupvalue on a loader, or a loader called by
// hand) can choose a native library or a file.

struct NativeLib {
  const char* module;
  const char* file;
  const char* symbol;
};
constexpr NativeLib kNativeLibs[] = {
    {"lpeg", "lpeg.so", "luaopen_lpeg"},
    {"socket.core", "socket/core.so", "luaopen_socket_core"},
    {"mime.core", "mime/core.so", "luaopen_mime_core"},
};
constexpr size_t kLpeg = 0, kSocketCore = 1, kMimeCore = 2;

constexpr const char* kSharedModules[] = {"re",          "socket",         "mime",       "ltn12",
                                          "socket.url",  "socket.http",    "socket.tp",  "socket.ftp",
                                          "socket.smtp", "socket.headers", "socket.mbox"};

// Loader of a Debian C module: dlopen once (never closed: its functions stay in use), then
// its luaopen function. Texts live on the Lua stack, so raising an error leaks nothing.
template <size_t I>
int NativeLoader(lua_State* L) {
  const NativeLib& lib = kNativeLibs[I];
  const std::string& dir = StateCore::From(L)->state->options().nativeDir;
  lua_pushlstring(L, dir.data(), dir.size());
  const char* path = lua_pushfstring(L, "%s/%s", lua_tostring(L, -1), lib.file);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = dlerror();
    return luaL_error(L, "cannot load module '%s': %s", lib.module, err ? err : path);
  }
  auto open = reinterpret_cast<lua_CFunction>(dlsym(handle, lib.symbol));
  if (open == nullptr) return luaL_error(L, "module '%s' has no %s", lib.module, lib.symbol);
  lua_settop(L, 0);
  lua_pushcfunction(L, open);
  lua_pushstring(L, lib.module);
  lua_call(L, 1, 1);
  return 1;
}

constexpr lua_CFunction kNativeLoaders[] = {&NativeLoader<0>, &NativeLoader<1>, &NativeLoader<2>};

// Pushes the file of a Lua module shipped with a Debian library; false (nothing pushed) for a
// name not among them.
bool PushSharedModuleFile(lua_State* L, const char* module) {
  if (module == nullptr) return false;
  for (const char* m : kSharedModules) {
    if (std::strcmp(m, module) != 0) continue;
    const std::string& dir = StateCore::From(L)->state->options().moduleDir;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, dir.data(), dir.size());
    luaL_addchar(&b, '/');
    for (const char* c = m; *c; ++c) luaL_addchar(&b, *c == '.' ? '/' : *c);
    luaL_addstring(&b, ".lua");
    luaL_pushresult(&b);
    return true;
  }
  return false;
}

// Loader of a Lua module shipped with a Debian library (the Lua halves of luasocket and lpeg),
// by the module name that require passes.
int SharedLuaLoader(lua_State* L) {
  const char* module = lua_tostring(L, 1);
  if (!PushSharedModuleFile(L, module)) return luaL_error(L, "'%s' is not a library module", module ? module : "?");
  const int file = lua_gettop(L);
  if (luaL_loadfile(L, lua_tostring(L, file)) != LUA_OK) return lua_error(L);
  lua_pushstring(L, module);
  lua_pushvalue(L, file);
  lua_call(L, 2, 1);
  return 1;
}

void PreloadNative(lua_State* L, size_t lib) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, kNativeLoaders[lib]);
  lua_setfield(L, -2, kNativeLibs[lib].module);
  lua_pop(L, 1);
}

void PreloadShared(lua_State* L, const char* module) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, &SharedLuaLoader);
  lua_setfield(L, -2, module);
  lua_pop(L, 1);
}

// debug.setupvalue for Lua functions only: the upvalues of the host's C functions hold the
// binding layer's own pointers, which no script may swap.
int SetUpvalueOfLuaFunctions(lua_State* L) {
  luaL_checkany(L, 3);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  if (lua_iscfunction(L, 1)) return 0;  // as for a function without that upvalue
  lua_Integer n = luaL_checkinteger(L, 2);
  lua_settop(L, 3);
  const char* name = lua_setupvalue(L, 1, static_cast<int>(n));
  if (name == nullptr) return 0;
  lua_pushstring(L, name);
  return 1;
}

// Scripts load source text only: Lua does not check binary chunks, and a crafted one reads
// and writes memory at will. Each form forces the mode argument to "t" and leaves the others.
int ForceTextMode(lua_State* L, int modeArg) {
  if (lua_gettop(L) < modeArg) lua_settop(L, modeArg);
  lua_pushliteral(L, "t");
  lua_replace(L, modeArg);
  return 0;
}

int LoadText(lua_State* L) {
  ForceTextMode(L, 3);  // load(chunk, chunkname, mode, env)
  return StateCore::From(L)->baseLoad(L);
}

int LoadfileText(lua_State* L) {
  ForceTextMode(L, 2);  // loadfile(filename, mode, env)
  return StateCore::From(L)->baseLoadfile(L);
}

int DofileText(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

void InstallTextLoaders(lua_State* L, StateCore* core) {
  lua_getglobal(L, "load");
  core->baseLoad = lua_tocfunction(L, -1);
  lua_getglobal(L, "loadfile");
  core->baseLoadfile = lua_tocfunction(L, -1);
  lua_pop(L, 2);
  if (core->baseLoad != nullptr) {
    lua_pushcfunction(L, &LoadText);
    lua_setglobal(L, "load");
  }
  if (core->baseLoadfile != nullptr) {
    lua_pushcfunction(L, &LoadfileText);
    lua_setglobal(L, "loadfile");
  }
  lua_pushcfunction(L, &DofileText);
  lua_setglobal(L, "dofile");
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
  // Takes over `ref` (the registry reference of the thread). `from` is the thread that asks
  // for the resume, so that Lua counts nested starts against its own C-call limit ("C stack
  // overflow") instead of the native stack running out.
  void Resume(lua_State* co, int ref, int nargs, lua_State* from) {
    int nres = 0;
    int status = lua_resume(co, from, nargs, &nres);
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
      luaL_traceback(from, co, msg.c_str(), 0);
      std::string text = ErrorText(from, -1);
      lua_pop(from, 1);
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
    for (const Waiter& w : ready) {
      // The registry slot keeps the thread alive, and scripts reach the registry: a thread
      // whose slot no longer holds it may be gone, and is not touched.
      const bool held = lua_rawgeti(L_, LUA_REGISTRYINDEX, w.ref) == LUA_TTHREAD && lua_tothread(L_, -1) == w.co;
      lua_pop(L_, 1);
      if (held)
        Resume(w.co, w.ref, 0, L_);
      else
        luaL_unref(L_, LUA_REGISTRYINDEX, w.ref);
    }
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

  static Coroutines* From(lua_State* L) { return StateCore::From(L)->coroutines; }

  static int Start(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    Coroutines* self = From(L);
    const int nargs = lua_gettop(L) - 1;
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);             // the thread, returned below
    lua_xmove(L, co, nargs + 1);  // the function and its arguments
    self->Resume(co, ref, nargs, L);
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
  InstallTextLoaders(L, core_.get());

  OpenBindingBase(L);
  OpenReflection(L);
  OpenStruct(L);
  OpenProtobuf(L);

  core_->state = this;
  PreloadNative(L, kLpeg);
  PreloadShared(L, "re");
  if (options_.openSocket) {
    PreloadNative(L, kSocketCore);
    PreloadNative(L, kMimeCore);
    for (const char* m : kSharedModules)
      if (std::strcmp(m, "re") != 0) PreloadShared(L, m);
  }

  lua_getglobal(L, "debug");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, &SetUpvalueOfLuaFunctions);
    lua_setfield(L, -2, "setupvalue");
  }
  lua_pop(L, 1);

  // require: the preload searcher, then ours. No C searchers and no loadlib: scripts do not
  // load native code.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  lua_rawgeti(L, -1, 1);  // preload searcher
  lua_newtable(L);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, &State::SearcherThunk);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -4, "searchers");
  lua_pop(L, 2);
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);

  coroutines_ = std::make_unique<Coroutines>(L);
  core_->coroutines = coroutines_.get();
  lua_getglobal(L, "coroutine");
  static const luaL_Reg co[] = {{"start", &Coroutines::Start},
                                {"wait", &Coroutines::Wait},
                                {"step", &Coroutines::Step},
                                {"stop", &Coroutines::StopFn},
                                {nullptr, nullptr}};
  luaL_setfuncs(L, co, 0);
  lua_pop(L, 1);
}

void State::Close() {
  if (!core_ || core_->L == nullptr) return;
  lua_State* L = core_->L;
  // References read as released from here on, also for finalizers that run while closing.
  core_->L = nullptr;
  if (coroutines_) coroutines_->Clear();
  lua_close(L);
  core_->coroutines = nullptr;
  core_->state = nullptr;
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
  State* self = StateCore::From(L)->state;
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
