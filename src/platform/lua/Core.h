#pragma once
// The per-state bookkeeping of the binding layer: registered classes, the C++ objects that
// bound functions live in, the userdata holders of C++ objects and the references that C++
// keeps to Lua values.
#include <lua.hpp>

#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"

namespace lua {

struct StateCore;

// One registered C++ class in one state.
struct ClassInfo {
  std::string name;
  const ClassInfo* base = nullptr;
  void* (*upcast)(void*) = nullptr;  // this class's pointer to the base's pointer
  // Engine classes: the object's pointer as this class, or null when it is of another type.
  void* (*fromObject)(engine::Object*) = nullptr;
  // Optional: the bytes that the object stands for (byte buffers), for modules taking bytes.
  std::string_view (*bytes)(void*) = nullptr;
  int metatable = LUA_NOREF;  // instances' metatable
  // The metatable itself: scripts can reach the registry, so a reference is checked against
  // it before use.
  const void* metatableId = nullptr;
  int methods = LUA_NOREF;  // instance methods; chained to the base's by __index
  int getters = LUA_NOREF;  // name -> light userdata PropBase*
  int setters = LUA_NOREF;
  int statics = LUA_NOREF;  // the class table scripts see
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;
  bool published = false;  // reachable as a global (false: through the reflection module only)
  bool hasProps = false;   // this class or a base has instance properties
  // The instances' __index keeps one flat table of every name they answer (methods, the
  // bases' included, then getters); it is built again when a binding was added since.
  uint64_t indexGeneration = ~uint64_t{0};
  int indexClosure = LUA_NOREF;  // that __index function

  bool DerivesFrom(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
      if (c == other) return true;
    return false;
  }
};

// Something the state owns for its whole life: bound functions, properties.
struct Owned {
  virtual ~Owned() = default;
};

struct RefData;
struct OverloadSet;

// A set of block addresses, looked up on every call that takes an object: open addressing
// with linear probing over a power-of-two table, deletions shifting later entries back.
class AddressSet {
 public:
  size_t count(const void* p) const {
    if (p == nullptr || slots_.empty()) return 0;
    for (size_t i = home(p);; i = (i + 1) & mask_) {
      if (slots_[i] == p) return 1;
      if (slots_[i] == nullptr) return 0;
    }
  }
  void insert(const void* p) {
    if (p == nullptr || count(p) != 0) return;
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(p);
    ++size_;
  }
  size_t erase(const void* p) {
    if (p == nullptr || slots_.empty()) return 0;
    size_t i = home(p);
    for (;; i = (i + 1) & mask_) {
      if (slots_[i] == p) break;
      if (slots_[i] == nullptr) return 0;
    }
    // Entries after the hole that could have sat in it move back, so lookups never stop early.
    for (size_t j = (i + 1) & mask_; slots_[j] != nullptr; j = (j + 1) & mask_) {
      const size_t k = home(slots_[j]);
      const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (!between) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = nullptr;
    --size_;
    return 1;
  }
  size_t size() const { return size_; }

 private:
  size_t home(const void* p) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void place(const void* p) {
    size_t i = home(p);
    while (slots_[i] != nullptr) i = (i + 1) & mask_;
    slots_[i] = p;
  }
  void grow() {
    std::vector<const void*> old;
    old.swap(slots_);
    const size_t n = old.empty() ? 64 : old.size() * 2;
    slots_.assign(n, nullptr);
    mask_ = n - 1;
    shift_ = 64 - std::countr_zero(n);
    for (const void* p : old)
      if (p != nullptr) place(p);
  }

  std::vector<const void*> slots_;
  size_t mask_ = 0;
  int shift_ = 64;
  size_t size_ = 0;
};

class State;
class Coroutines;

struct StateCore {
  lua_State* L = nullptr;  // the main thread; null once the state is closed
  // The host's own state, kept here rather than in upvalues or the registry, where scripts
  // reach it through the debug library.
  State* state = nullptr;
  Coroutines* coroutines = nullptr;
  // The base library's own load and loadfile, which scripts reach only through the text-only
  // forms the host puts in their place.
  lua_CFunction baseLoad = nullptr;
  lua_CFunction baseLoadfile = nullptr;
  // The userdata blocks that hold a Holder, from their creation to their finalizer. Only these
  // are ever read as one: any other userdata (a file, a pattern, a block of another library)
  // holds bytes a script may have shaped.
  AddressSet holders;
  AddressSet boxes;                // the same for the blocks of C++ callables
  std::vector<ClassInfo*> byType;  // indexed by TypeIdOf<T>()
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<std::string, ClassInfo*> byName;  // every class, published or not
  std::unordered_map<std::type_index, ClassInfo*> byRtti;
  std::map<std::pair<int, std::string>, OverloadSet*> overloads;  // (table, name)
  std::unordered_map<std::string, int> globalTables;              // dotted name -> registry ref
  std::vector<std::unique_ptr<Owned>> owned;
  // Property accessors. The binding tables name them by index, so that no value a script puts
  // into those tables is ever read as an accessor.
  std::vector<Owned*> accessors;
  // Bumped by every binding added to any class; the instances' flat index tables compare it.
  uint64_t bindingGeneration = 0;
  // The classes whose flat index table is built; a binding added empties them.
  std::vector<ClassInfo*> flatIndexes;
  // Live references by the Lua object they name, so that one Lua function handed over twice
  // gives one shared reference (and delegates over it compare equal).
  std::unordered_map<const void*, std::weak_ptr<RefData>> refs;
  std::weak_ptr<StateCore> self;

  static StateCore* From(lua_State* L) { return *static_cast<StateCore**>(lua_getextraspace(L)); }

  template <class T>
  ClassInfo* Find() const;
};

namespace detail {
inline int NextTypeId() {
  static std::atomic<int> next{0};
  return next++;
}
}  // namespace detail

template <class T>
int TypeIdOf() {
  static const int id = detail::NextTypeId();
  return id;
}

template <class T>
ClassInfo* StateCore::Find() const {
  const size_t id = static_cast<size_t>(TypeIdOf<T>());
  return id < byType.size() ? byType[id] : nullptr;
}

// A C++ object seen from Lua. Every userdata the binding layer makes starts with a Holder.
struct Holder {
  static constexpr uint32_t kMagic = 0x4d4a4c55;  // "MJLU"
  uint32_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  explicit Holder(const ClassInfo* c) : cls(c) {}
  virtual ~Holder() = default;
  // The object as a pointer of `cls`'s type, or null when it is gone (a destroyed engine object).
  virtual void* get() = 0;
  virtual bool isEngineObject() const { return false; }

  // The Holder of the userdata at `idx`, or null when the value is not one of ours.
  static Holder* At(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    return AtUserdata(L, idx);
  }
  // The same for a value already known to be a full userdata.
  static Holder* AtUserdata(lua_State* L, int idx) {
    void* block = lua_touserdata(L, idx);
    if (StateCore::From(L)->holders.count(block) == 0) return nullptr;
    auto* h = static_cast<Holder*>(block);
    return h->magic == kMagic ? h : nullptr;
  }
  // Makes `block`, a new userdata on which a Holder was just built, readable as one.
  static void Track(lua_State* L, void* block) { StateCore::From(L)->holders.insert(block); }
  // Ends the Holder in `block`: no later read finds an object in it.
  static void End(lua_State* L, Holder* h) {
    StateCore::From(L)->holders.erase(h);
    h->magic = 0;
    h->~Holder();
  }
};

// An object owned by Lua: collected with its userdata.
template <class T>
struct ValueHolder final : Holder {
  T value;
  template <class... A>
  explicit ValueHolder(const ClassInfo* c, A&&... a) : Holder(c), value(std::forward<A>(a)...) {}
  void* get() override { return &value; }
};

// An object shared with C++.
template <class T>
struct SharedHolder final : Holder {
  std::shared_ptr<T> value;
  SharedHolder(const ClassInfo* c, std::shared_ptr<T> v) : Holder(c), value(std::move(v)) {}
  void* get() override { return value.get(); }
};

// An object that C++ owns and keeps alive for as long as scripts may see it (singletons).
struct PtrHolder final : Holder {
  void* ptr;
  PtrHolder(const ClassInfo* c, void* p) : Holder(c), ptr(p) {}
  void* get() override { return ptr; }
};

// An engine object, held weakly: reads null once the object is destroyed.
struct EngineHolder final : Holder {
  engine::Handle<engine::Object> handle;
  EngineHolder(const ClassInfo* c, engine::Object* o) : Holder(c), handle(o) {}
  void* get() override {
    engine::Object* o = handle.get();
    return o == nullptr ? nullptr : cls->fromObject(o);
  }
  bool isEngineObject() const override { return true; }
};

// A reference that C++ keeps to a Lua value, shared by every C++ copy that names the same
// Lua object. It ends when the state closes, when it is disposed, or when the last copy goes.
struct RefData {
  std::shared_ptr<StateCore> core;
  int ref = LUA_NOREF;
  const void* key = nullptr;
  bool disposed = false;

  RefData(std::shared_ptr<StateCore> c, int r, const void* k) : core(std::move(c)), ref(r), key(k) {}
  RefData(const RefData&) = delete;
  RefData& operator=(const RefData&) = delete;
  ~RefData() { Dispose(); }

  bool live() const { return !disposed && core->L != nullptr; }
  void Dispose() {
    if (disposed) return;
    disposed = true;
    if (core->L != nullptr) {
      luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
      if (key != nullptr) {
        auto it = core->refs.find(key);
        if (it != core->refs.end()) {
          auto live = it->second.lock();
          if (!live || live.get() == this) core->refs.erase(it);
        }
      }
    }
  }
};

inline std::shared_ptr<StateCore> SharedCore(lua_State* L) { return StateCore::From(L)->self.lock(); }

}  // namespace lua
