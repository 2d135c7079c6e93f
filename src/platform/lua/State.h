#pragma once
// A Lua 5.4 state with the binding layer: the standard libraries, the `reflection`, `struct`
// and `pb` modules, lpeg and (optionally) luasocket, script coroutines, and the frame ticks.
//
// Module lookup: `require` first takes the preloaded modules (the ones above and the Lua
// halves of lpeg and luasocket), then the state's searcher (SetSearcher), which the host points
// at its own file lookup. Native libraries cannot be loaded by scripts: the loaders keep nothing
// a script can change (no upvalues; the folders are the state's options), and
// debug.setupvalue changes the upvalues of Lua functions only, never those of the host's C
// functions.
//
// Coroutines: coroutine.start(f, ...) runs f as a coroutine at once; inside it,
// coroutine.wait(seconds) resumes it once that much frame time has passed, coroutine.step(n)
// after n frames (1 by default) and a plain coroutine.yield() on the next frame;
// coroutine.stop(co) ends it. They advance with Update(). A start resumes the new coroutine
// from the thread that calls it, so nesting counts against Lua's own C-call limit and ends
// with its "C stack overflow" error.
//
// Frame ticks: Update, LateUpdate and FixedUpdate call the script globals of the same names
// when they are functions ("Update(deltaTime, unscaledDeltaTime)", "LateUpdate()",
// "FixedUpdate(fixedDeltaTime)"); an error there is logged and the frame goes on.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lua/Binder.h"
#include "platform/lua/Stack.h"

namespace lua {

class Coroutines;

class State {
 public:
  struct Options {
    // Debian's folders of Lua 5.4 C modules and Lua modules.
    std::string nativeDir = "/usr/lib/x86_64-linux-gnu/lua/5.4";
    std::string moduleDir = "/usr/share/lua/5.4";
    bool openSocket = true;  // "socket.core" and "mime.core", opened on their first require
  };
  // Returns the bytes of the script for a module name, or nothing when there is none.
  using Searcher = std::function<std::optional<std::string>(const std::string& module)>;

  State();
  explicit State(Options options);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Closes the state: every Ref and delegate over it reads as released from now on.
  void Close();
  bool isOpen() const { return core_ && core_->L != nullptr; }
  const Options& options() const { return options_; }
  lua_State* L() const { return core_ ? core_->L : nullptr; }
  const std::shared_ptr<StateCore>& core() const { return core_; }

  Binder binder() { return Binder(L()); }

  // Runs a chunk; a compile or run error is thrown as LuaError.
  void DoString(std::string_view code, const std::string& chunkName = "=(string)");
  // Compiles and runs bytes as a chunk named `chunkName` ("@main"). Results are dropped.
  void DoBuffer(std::string_view bytes, const std::string& chunkName);

  Ref Global(const std::string& name);
  template <class T>
  T Get(const std::string& name) {
    lua_State* L = this->L();
    lua_getglobal(L, name.c_str());
    try {
      T v = Stack<T>::get(L, -1);
      lua_pop(L, 1);
      return v;
    } catch (...) {
      lua_pop(L, 1);
      throw;
    }
  }
  template <class T>
  void Set(const std::string& name, const T& value) {
    PushStored(L(), value);
    lua_setglobal(L(), name.c_str());
  }

  // The file searcher that `require` uses after the preloaded modules.
  void SetSearcher(Searcher searcher);

  // Frame ticks (the tick forwarder calls these).
  void Update(float deltaTime, float unscaledDeltaTime);
  void LateUpdate();
  void FixedUpdate(float fixedDeltaTime);
  // Coroutines waiting or stepping.
  int pendingCoroutines() const;

  // A full collection.
  void Collect();
  // Drops the delegate references whose state is gone; kept for callers that refresh after a
  // scene load (references release themselves, so there is nothing else to do).
  void RefreshDelegates() {}

 private:
  void Open();
  void CallTick(const char* name, int nargs);
  static int SearcherThunk(lua_State* L);

  Options options_;
  std::shared_ptr<StateCore> core_;
  Searcher searcher_;
  std::unique_ptr<Coroutines> coroutines_;
};

// Opens the binding layer's modules in a raw state (State does this itself).
void OpenReflection(lua_State* L);
void OpenStruct(lua_State* L);
void OpenProtobuf(lua_State* L);
void OpenBindingBase(lua_State* L);  // IsNull and the object metatables' helpers

}  // namespace lua
