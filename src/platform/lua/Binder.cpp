/*
 * Connects Lua scripts to C++ classes: it builds each class's tables and metatables in the Lua
 * registry, adds functions and properties to them, and routes script access to the bound C++ code.
 * RegisterClass creates the tables, AddFunction and AddAccessor fill them, and the metamethods
 * look names up in them. StateCore, found from the lua_State, holds the shared state: classes,
 * overload sets, accessors and live references. A property is stored in Lua only as an index into
 * the accessor list, never as a pointer. Bound code reports failure by C++ exception, which is
 * turned into a Lua error at the outermost C function. Ref, Any and Rest carry Lua values into
 * C++.
 */
#include "platform/lua/Binder.h"

#include <cstdio>
#include <string>

#include "platform/lua/State.h"

namespace lua {

namespace {

// One property getter or setter. StateCore's owned list keeps it alive, while the accessors list
// gives it the number stored in the binding tables. Only the candidate's call and bound are used,
// as a property has no overloads to score.
struct Accessor final : Owned {
  OverloadSet::Candidate c;
};

// Runs an accessor; a C++ exception becomes a Lua error once nothing C++ is left on the way.
int RunAccessor(lua_State* L, Accessor* a) {
  try {
    return a->c.call(a->c.bound, L);
  } catch (const std::exception& e) {
    // Lua copies the text while the exception still exists. lua_error has to wait until after the
    // catch block, because its jump could skip the exception's destructor.
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown C++ exception");
  }
  return lua_error(L);
}

// hasProps is set for instance accessors only, so a class with nothing but static properties skips
// the getter pass of BuildFlatIndex.
bool AnyProps(const ClassInfo* ci) {
  for (const ClassInfo* c = ci; c != nullptr; c = c->base)
    if (c->hasProps) return true;
  return false;
}

// The binding tables live in the registry, where scripts can replace them: each is checked to
// be a table before the raw API touches it.
void PushBindingTable(lua_State* L, int ref, const ClassInfo* ci) {
  // Leaves the table on top of the stack. It raises a Lua error directly, so callers must not hold
  // C++ objects that need destruction; PushOwnTable is the variant that throws instead.
  if (lua_rawgeti(L, LUA_REGISTRYINDEX, ref) != LUA_TTABLE)
    luaL_error(L, "the binding tables of '%s' have been replaced", ci->name.c_str());
}

// The accessor named by the value at idx; raises an error for anything else.
Accessor* AccessorAt(lua_State* L, int idx, const ClassInfo* ci, int key) {
  int isInt = 0;
  lua_Integer i = lua_tointegerx(L, idx, &isInt);
  const auto& all = StateCore::From(L)->accessors;
  // The separate type test is needed because lua_tointegerx also converts strings such as "3".
  // With five accessors, 0 to 4 pass, while -1 and 5 raise.
  if (!isInt || lua_type(L, idx) != LUA_TNUMBER || i < 0 || static_cast<size_t>(i) >= all.size()) {
    const char* k = lua_tostring(L, key);
    luaL_error(L, "property '%s' of '%s' has been replaced", k ? k : "?", ci->name.c_str());
  }
  return static_cast<Accessor*>(all[static_cast<size_t>(i)]);
}

// Copies the entries of the binding table `ref` that `flat` (on top) does not hold yet. Getter
// entries must be accessor numbers: anything else a script put there is copied as a number no
// accessor has, so that reading it raises as a replaced property.
void CopyMissing(lua_State* L, int ref, const ClassInfo* ci, bool getters) {
  PushBindingTable(L, ref, ci);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // The stack is now flat, table, key, value, key copy, which puts flat at -5. The lookup uses a
    // copy because lua_next needs the original key to continue.
    lua_pushvalue(L, -2);
    if (lua_rawget(L, -5) == LUA_TNIL) {
      lua_pop(L, 1);
      if (getters && lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        lua_pushinteger(L, -1);
      }
      // Doubles the key below the value, so that lua_rawset uses up one key and the value while
      // the other key stays for lua_next.
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, -5);
    } else {
      lua_pop(L, 2);
    }
  }
  lua_pop(L, 1);
}

// Builds the flat index table of a class's instances: its methods, then its bases' (the
// nearest class wins), then the getters of all of them (as accessor numbers), which a method
// of the same name hides. It becomes the __index closure's second upvalue.
void BuildFlatIndex(lua_State* L, ClassInfo* ci, StateCore* core) {
  lua_newtable(L);
  for (const ClassInfo* c = ci; c != nullptr; c = c->base) CopyMissing(L, c->methods, c, false);
  if (AnyProps(ci)) {
    for (const ClassInfo* c = ci; c != nullptr; c = c->base) CopyMissing(L, c->getters, c, true);
  }
  // Upvalue indexes refer to the C function that is running, so this works only when called from
  // InstanceIndex.
  lua_replace(L, lua_upvalueindex(2));
  // The stamp lets later misses return nil without a rebuild, and the flatIndexes entry lets
  // BindingAdded find this table to empty it.
  ci->indexGeneration = core->bindingGeneration;
  core->flatIndexes.push_back(ci);
}

// __index of instances: methods (the base's too), then getters, from the flat table. A name
// found there is current: adding a binding empties every built table, so only a miss needs to
// ask whether the table is built.
int InstanceIndex(lua_State* L) {
  StateCore* core = StateCore::From(L);
  lua_pushvalue(L, 2);
  // A hit costs a single raw lookup; the class record is fetched only after a miss or for an error
  // message.
  int type = lua_rawget(L, lua_upvalueindex(2));
  ClassInfo* ci = nullptr;
  if (type == LUA_TNIL) {
    ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (ci->indexGeneration == core->bindingGeneration) return 1;  // not a name of the class
    lua_pop(L, 1);
    BuildFlatIndex(L, ci, core);
    lua_pushvalue(L, 2);
    type = lua_rawget(L, lua_upvalueindex(2));
  }
  if (type != LUA_TNUMBER) return 1;  // a method, or nil
  // A number: an accessor's, or a replaced entry that names none.
  int isInt = 0;
  const lua_Integer i = lua_tointegerx(L, -1, &isInt);
  const auto& all = core->accessors;
  if (!isInt || i < 0 || static_cast<size_t>(i) >= all.size()) {
    if (ci == nullptr) ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    AccessorAt(L, -1, ci, 2);  // raises
  }
  // Drops the looked-up number, so that the getter finds the object at index 1 with only the key
  // above it.
  lua_settop(L, 2);
  return RunAccessor(L, static_cast<Accessor*>(all[static_cast<size_t>(i)]));
}

int InstanceNewIndex(lua_State* L) {
  auto* ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  PushBindingTable(L, ci->setters, ci);
  lua_pushvalue(L, 2);
  // A non-raw lookup, so that setters of base classes are found through the chain made by
  // NewChainedTable. A name without a setter raises below: instances hold no script-defined
  // fields.
  if (lua_gettable(L, -2) != LUA_TNIL) {
    Accessor* a = AccessorAt(L, -1, ci, 2);
    lua_settop(L, 3);
    lua_remove(L, 2);  // (object, value)
    return RunAccessor(L, a);
  }
  const char* key = lua_tostring(L, 2);
  return luaL_error(L, "field or property '%s' of '%s' cannot be set", key ? key : "?", ci->name.c_str());
}

// __index of class tables: static getters, then the base class's statics, then instance
// methods (so that Class.Method(obj, ...) works as well).
int StaticIndex(lua_State* L) {
  auto* ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  PushBindingTable(L, ci->staticGetters, ci);
  lua_pushvalue(L, 2);
  // The static getter tables are chained as well, so an inherited static property is found here
  // already.
  if (lua_gettable(L, -2) != LUA_TNIL) {
    Accessor* a = AccessorAt(L, -1, ci, 2);
    lua_settop(L, 2);
    return RunAccessor(L, a);
  }
  lua_settop(L, 2);
  if (ci->base != nullptr) {
    PushBindingTable(L, ci->base->statics, ci->base);
    lua_pushvalue(L, 2);
    // This lookup is not raw: a name the base's table lacks runs the base's own StaticIndex, which
    // repeats the search one class further up. The class's own static functions never get here,
    // being plain fields of its table.
    if (lua_gettable(L, -2) != LUA_TNIL) return 1;
    lua_settop(L, 2);
  }
  PushBindingTable(L, ci->methods, ci);
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  return 1;
}

int StaticNewIndex(lua_State* L) {
  auto* ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  // The static setter tables are not chained, so the bases are walked by hand. This also lets an
  // error name the class that owns the entry.
  for (const ClassInfo* c = ci; c != nullptr; c = c->base) {
    PushBindingTable(L, c->staticSetters, c);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) {
      Accessor* a = AccessorAt(L, -1, c, 2);
      // Unlike in InstanceNewIndex, the key stays in place, so a static setter finds its value at
      // index 3.
      lua_settop(L, 3);
      return RunAccessor(L, a);
    }
    lua_settop(L, 3);
  }
  if (!lua_istable(L, 1)) return luaL_error(L, "'%s' is not a class table", ci->name.c_str());
  // Without a matching setter the value becomes a plain field of the class table, which lets
  // scripts add their own functions. A normal set would enter this metamethod again without end.
  lua_rawset(L, 1);
  return 0;
}

// Class(...) is Class.New(...).
int StaticCall(lua_State* L) {
  lua_getfield(L, 1, "New");
  if (lua_isnil(L, -1)) {
    auto* ci = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return luaL_error(L, "'%s' has no constructor", ci->name.c_str());
  }
  // New takes the place of the class table, so Class(a, b) turns from (class, a, b, New) into
  // (New, a, b) and is called with two arguments.
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int HolderGc(lua_State* L) {
  if (Holder* h = Holder::At(L, 1)) Holder::End(L, h);  // a finalizer that still sees the value finds no object
  return 0;
}

int HolderEq(lua_State* L) {
  Holder* a = Holder::At(L, 1);
  Holder* b = Holder::At(L, 2);
  if (a == nullptr || b == nullptr) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // Holders whose objects are gone both give null and compare equal, whatever their classes; a
  // gone object never equals a live one.
  void* pa = a->get();
  void* pb = b->get();
  // Compare as the common class when one derives from the other.
  if (pa != nullptr && pb != nullptr && a->cls != b->cls) {
    // A base part can have a different address from the whole object, so the derived pointer is
    // converted first; otherwise one object seen through two classes could compare unequal.
    if (a->cls->DerivesFrom(b->cls))
      pa = detail::CastTo(a->cls, pa, b->cls);
    else if (b->cls->DerivesFrom(a->cls))
      pb = detail::CastTo(b->cls, pb, a->cls);
  }
  lua_pushboolean(L, pa == pb);
  return 1;
}

int HolderToString(lua_State* L) {
  Holder* h = Holder::At(L, 1);
  if (h == nullptr) return luaL_tolstring(L, 1, nullptr), 1;
  void* p = h->get();
  if (p == nullptr)
    lua_pushfstring(L, "%s: null", h->cls->name.c_str());
  else
    lua_pushfstring(L, "%s: %p", h->cls->name.c_str(), p);
  return 1;
}

// Returns a registry reference to a new table that falls back to the base's table through __index.
// The link is live: an entry added to the base later is visible to ordinary lookups in the derived
// table.
int NewChainedTable(lua_State* L, int baseRef) {
  lua_newtable(L);
  if (baseRef != LUA_NOREF) {
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// True for nil, for a missing argument and for a holder whose object is gone; values such as 0,
// false or a plain table give false.
int IsNull(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  Holder* h = Holder::At(L, 1);
  lua_pushboolean(L, h != nullptr && h->get() == nullptr);
  return 1;
}

int BoxGc(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
  void* block = lua_touserdata(L, 1);
  // Erasing from the set of live boxes is what proves that the block is a Box, before it is cast.
  // It also makes a second call for the same block do nothing.
  if (StateCore::From(L)->boxes.erase(block) == 0) return 0;  // not a box, or ended already
  auto* b = static_cast<detail::Box*>(block);
  b->magic = 0;
  // Only the destructor is run, because Lua owns the userdata's memory and frees it itself.
  b->~Box();
  return 0;
}

// Only the address matters: it is the registry key of the metatable shared by the boxes.
const char kBoxMeta = 0;

}  // namespace

namespace detail {

std::string TypeName(lua_State* L, int idx) {
  if (Holder* h = Holder::At(L, idx)) return h->cls->name;
  return luaL_typename(L, idx);
}

void ThrowExpected(lua_State* L, int idx, const char* expected) {
  throw ArgError(std::string(expected) + " expected, got " + TypeName(L, idx));
}

// The helpers that report bad arguments throw rather than raise, so that C++ frames unwind before
// Lua sees the error. ThrowArg(2, "Play", "number expected") reads: bad argument #2 to 'Play'
// (number expected).
void ThrowArg(int index, const std::string& name, const char* what) {
  throw ArgError("bad argument #" + std::to_string(index) + " to '" + name + "' (" + what + ")");
}

void ThrowArgCount(const std::string& name, int need, int given) {
  throw ArgError("'" + name + "' needs " + std::to_string(need) + " argument(s), got " + std::to_string(given));
}

// The lookup needs an exact match of the dynamic type. An object of an unregistered subclass is
// treated as staticClass, even if a closer base of it is registered.
ClassInfo* ClassFor(StateCore* core, std::type_index dynamicType, ClassInfo* staticClass) {
  auto it = core->byRtti.find(dynamicType);
  return it != core->byRtti.end() ? it->second : staticClass;
}

// Climbs from `from` towards the root, adjusting the pointer at each step with that class's
// upcast. Gives null if `to` is not `from` itself or one of its bases.
void* CastTo(const ClassInfo* from, void* p, const ClassInfo* to) {
  for (const ClassInfo* c = from; c != nullptr; c = c->base) {
    if (c == to) return p;
    if (c->base == nullptr) break;
    p = c->upcast(p);
  }
  return nullptr;
}

void SetMetatable(lua_State* L, const ClassInfo* cls) {
  // Expects the new userdata on top of the stack. Comparing the address as well catches a script
  // that put a different table into the registry slot. On failure the object must be ended by
  // hand, since without the metatable no __gc would do it.
  if (lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable) != LUA_TTABLE || lua_topointer(L, -1) != cls->metatableId) {
    lua_pop(L, 1);
    // The new userdata on top is not handed out: its object ends here.
    Holder::End(L, static_cast<Holder*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    throw ArgError("the metatable of '" + cls->name + "' has been replaced");
  }
  lua_setmetatable(L, -2);
}

void PushOwnTable(lua_State* L, int ref) {
  if (lua_rawgeti(L, LUA_REGISTRYINDEX, ref) != LUA_TTABLE) {
    // Popped before the throw, so that the stack is as the caller left it.
    lua_pop(L, 1);
    throw LuaError("a binding table has been replaced by a script");
  }
}

void SetBoxMetatable(lua_State* L) {
  // The metatable is made on first use and then shared. The extra copy pushed below is needed
  // because storing it in the registry pops one.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kBoxMeta) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kBoxMeta);
  }
  lua_setmetatable(L, -2);
}

// Gives a registry reference to the table at a dotted path, creating missing levels. For "A.B" the
// loop finds or makes A in the globals, then B in A. The reference is cached, so if a script later
// assigns another table to that global, registrations still go to the first one.
int GlobalTable(lua_State* L, const std::string& dotted) {
  StateCore* core = StateCore::From(L);
  // The globals table sits at a fixed registry index, which therefore serves as a reference like
  // those of luaL_ref.
  if (dotted.empty()) return LUA_RIDX_GLOBALS;
  auto it = core->globalTables.find(dotted);
  if (it != core->globalTables.end()) return it->second;
  PushOwnTable(L, LUA_RIDX_GLOBALS);
  size_t start = 0;
  while (true) {
    size_t dot = dotted.find('.', start);
    std::string part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    // Any value that is not a table, not just nil, is overwritten by a new table here.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  core->globalTables[dotted] = ref;
  return ref;
}

ClassInfo* RegisterClass(lua_State* L, const std::string& name, int typeId, std::type_index type, ClassInfo* base,
                         void* (*upcast)(void*), bool published) {
  StateCore* core = StateCore::From(L);
  ClassInfo* existing =
      static_cast<size_t>(typeId) < core->byType.size() ? core->byType[static_cast<size_t>(typeId)] : nullptr;
  // Registering a type id again returns the first record and ignores the new base and upcast. The
  // one thing that can change is that an unpublished class becomes published, which puts its
  // existing class table under its global name.
  if (existing != nullptr) {
    if (published && !existing->published) {
      existing->published = true;
      int table = GlobalTable(L, name.find('.') == std::string::npos ? std::string() : name.substr(0, name.rfind('.')));
      PushOwnTable(L, table);
      std::string leaf = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
      lua_pushlstring(L, leaf.data(), leaf.size());
      PushOwnTable(L, existing->statics);
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
    return existing;
  }
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* ci = owned.get();
  // StateCore owns the record. The closures below hold its bare address as light userdata, so it
  // must stay alive as long as scripts can call them.
  core->classes.push_back(std::move(owned));
  ci->name = name;
  ci->base = base;
  ci->upcast = upcast;
  ci->published = published;
  if (base != nullptr) {
    // These are copied, not looked up through the base, so the base must have them set before a
    // class derives from it.
    ci->fromObject = base->fromObject;
    ci->bytes = base->bytes;
  }
  ci->methods = NewChainedTable(L, base ? base->methods : LUA_NOREF);
  ci->getters = NewChainedTable(L, base ? base->getters : LUA_NOREF);
  ci->setters = NewChainedTable(L, base ? base->setters : LUA_NOREF);
  ci->staticGetters = NewChainedTable(L, base ? base->staticGetters : LUA_NOREF);
  ci->staticSetters = NewChainedTable(L, LUA_NOREF);

  // Instances.
  lua_newtable(L);
  lua_pushlightuserdata(L, ci);
  lua_newtable(L);  // the flat index, built on first use
  lua_pushcclosure(L, &InstanceIndex, 2);
  lua_pushvalue(L, -1);
  // The reference to the closure is kept so that BindingAdded can reach its second upvalue;
  // luaL_ref pops one copy and the other becomes __index.
  ci->indexClosure = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, ci);
  lua_pushcclosure(L, &InstanceNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &HolderGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &HolderEq);
  lua_setfield(L, -2, "__eq");
  lua_pushcfunction(L, &HolderToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushlstring(L, name.data(), name.size());
  lua_setfield(L, -2, "__name");
  // Taken before luaL_ref pops the table. The registry entry keeps the table alive, so its address
  // stays a valid identity for SetMetatable to check.
  ci->metatableId = lua_topointer(L, -1);
  ci->metatable = luaL_ref(L, LUA_REGISTRYINDEX);

  // The class table.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushlightuserdata(L, ci);
  lua_pushcclosure(L, &StaticIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, ci);
  lua_pushcclosure(L, &StaticNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushlightuserdata(L, ci);
  lua_pushcclosure(L, &StaticCall, 1);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  lua_pushliteral(L, "__typename");
  lua_pushlstring(L, name.data(), name.size());
  // Set raw because the metatable is already attached, and a normal set would go through
  // StaticNewIndex.
  lua_rawset(L, -3);
  ci->statics = luaL_ref(L, LUA_REGISTRYINDEX);

  // An unpublished class gets no global name, but it is entered in byName below, so reflection can
  // still find it.
  if (published) {
    size_t dot = name.rfind('.');
    int table = GlobalTable(L, dot == std::string::npos ? std::string() : name.substr(0, dot));
    std::string leaf = dot == std::string::npos ? name : name.substr(dot + 1);
    PushOwnTable(L, table);
    lua_pushlstring(L, leaf.data(), leaf.size());
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->statics);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }

  // Type ids may arrive in any order; the gaps are filled with null, which reads as not
  // registered.
  if (core->byType.size() <= static_cast<size_t>(typeId)) core->byType.resize(static_cast<size_t>(typeId) + 1, nullptr);
  core->byType[static_cast<size_t>(typeId)] = ci;
  core->byRtti[type] = ci;
  core->byName[name] = ci;
  return ci;
}

namespace {
// A binding was added: every built flat index table is swapped for an empty one, so that no
// lookup finds a name as it was before.
void BindingAdded(lua_State* L, StateCore* core) {
  // Both steps are needed: the empty tables turn former hits into misses, and the new generation
  // makes those misses rebuild instead of returning nil.
  ++core->bindingGeneration;
  for (ClassInfo* ci : core->flatIndexes) {
    // The registry slot is checked first, since setting an upvalue on some other function would
    // corrupt that function.
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, ci->indexClosure) == LUA_TFUNCTION &&
        lua_tocfunction(L, -1) == &InstanceIndex) {
      lua_newtable(L);
      lua_setupvalue(L, -2, 2);
    }
    lua_pop(L, 1);
  }
  core->flatIndexes.clear();
}
}  // namespace

void AddFunction(lua_State* L, int table, const std::string& name, Owned* bound, lua_CFunction direct,
                 const OverloadSet::Candidate& candidate) {
  StateCore* core = StateCore::From(L);
  auto key = std::make_pair(table, name);
  // Overloads are grouped by table and name, so methods of the same name in two classes form
  // separate sets.
  auto it = core->overloads.find(key);
  OverloadSet* set = nullptr;
  if (it == core->overloads.end()) {
    auto owned = std::make_unique<OverloadSet>();
    set = owned.get();
    set->name = name;
    core->owned.push_back(std::move(owned));
    core->overloads[key] = set;
  } else {
    set = it->second;
  }
  PushOwnTable(L, table);
  BindingAdded(L, core);
  set->candidates.push_back(candidate);
  lua_pushlstring(L, name.data(), name.size());
  // A single candidate is called directly, without scoring. When a second one arrives, the entry
  // is replaced by OverloadThunk over the whole set; a function value that a script saved earlier
  // still calls the first candidate alone.
  if (set->candidates.size() == 1) {
    lua_pushlightuserdata(L, bound);
    lua_pushcclosure(L, direct, 1);
  } else {
    lua_pushlightuserdata(L, set);
    lua_pushcclosure(L, &OverloadThunk, 1);
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void AddAccessor(lua_State* L, ClassInfo* cls, int table, const std::string& name, const OverloadSet::Candidate& c) {
  PushOwnTable(L, table);
  auto a = std::make_unique<Accessor>();
  a->c = c;
  StateCore* core = StateCore::From(L);
  // Accessors are only ever appended, so numbers already stored in tables stay valid. Adding a
  // property again under the same name points its entry to the new accessor and leaves the old one
  // in the list.
  core->accessors.push_back(a.get());
  core->owned.push_back(std::move(a));
  BindingAdded(L, core);
  if (table == cls->getters || table == cls->setters) cls->hasProps = true;
  lua_pushlstring(L, name.data(), name.size());
  lua_pushinteger(L, static_cast<lua_Integer>(core->accessors.size() - 1));
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Expects the value on top of the stack and pops it together with the table.
void SetConstant(lua_State* L, int table, const std::string& name) {
  PushOwnTable(L, table);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

}  // namespace detail

namespace {
int OverloadDispatch(lua_State* L, OverloadSet* set) {
  const OverloadSet::Candidate* best = nullptr;
  // A negative score rejects a candidate and 0 is still acceptable. Only a strictly higher score
  // replaces the best, so of the scores 2, 3, 3 the second candidate is called.
  int bestScore = -1;
  for (const auto& c : set->candidates) {
    int s = c.score(c.bound, L);
    if (s > bestScore) {
      bestScore = s;
      best = &c;
    }
  }
  if (best == nullptr) {
    std::string types;
    // For a method call the list starts with the object itself, so it can read (Animator,
    // boolean).
    for (int i = 1; i <= lua_gettop(L); ++i) {
      if (i > 1) types += ", ";
      types += detail::TypeName(L, i);
    }
    throw ArgError("no overload of '" + set->name + "' takes (" + types + ")");
  }
  return best->call(best->bound, L);
}
}  // namespace

int OverloadThunk(lua_State* L) {
  auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  try {
    return OverloadDispatch(L, set);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown C++ exception");
  }
  return lua_error(L);
}

Binder::Binder(State& state) : L_(state.L()) {}

int Binder::globals() { return LUA_RIDX_GLOBALS; }

// The view points to memory owned by the Lua value or the object and is valid only while that
// stays alive and unchanged. Numbers are not accepted as text, and a holder whose object is gone
// gives nullopt.
std::optional<std::string_view> BytesAt(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string_view(s, len);
  }
  if (Holder* h = Holder::At(L, idx); h != nullptr && h->cls->bytes != nullptr) {
    if (void* p = h->get()) return h->cls->bytes(p);
  }
  return std::nullopt;
}

// ---- references ---------------------------------------------------------------------------

Ref Ref::FromStack(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t == LUA_TNIL || t == LUA_TNONE) return {};
  StateCore* core = StateCore::From(L);
  const void* key = nullptr;
  // Only values with an identity get a key; strings, numbers and booleans take a new registry slot
  // each time.
  if (t == LUA_TFUNCTION || t == LUA_TTABLE || t == LUA_TUSERDATA || t == LUA_TTHREAD) key = lua_topointer(L, idx);
  if (key != nullptr) {
    auto it = core->refs.find(key);
    // While its RefData is live, the registry slot keeps the value from being collected, so its
    // address cannot belong to anything else. A disposed or expired entry proves nothing about the
    // address, so it is skipped and overwritten below.
    if (it != core->refs.end()) {
      if (auto live = it->second.lock(); live && !live->disposed) return Ref(live);
    }
  }
  lua_pushvalue(L, idx);
  int r = luaL_ref(L, LUA_REGISTRYINDEX);
  auto d = std::make_shared<RefData>(SharedCore(L), r, key);
  if (key != nullptr) core->refs[key] = d;
  return Ref(d);
}

int Ref::type() const {
  lua_State* L = state();
  if (L == nullptr) return LUA_TNIL;
  lua_rawgeti(L, LUA_REGISTRYINDEX, d_->ref);
  int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

double Any::number() const {
  return std::visit(
      [](const auto& v) -> double {
        using V = std::decay_t<decltype(v)>;
        // Booleans count as 0.0, not 1.0, and text is not parsed: a held "5" also gives 0.0.
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>)
          return static_cast<double>(v);
        else
          return 0.0;
      },
      v_);
}

void Any::push(lua_State* L) const {
  std::visit(
      [L](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>)
          lua_pushnil(L);
        else if constexpr (std::is_same_v<V, Pusher>)
          v(L);
        else
          Stack<V>::push(L, v);
      },
      v_);
}

Any Any::FromStack(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE: return {};
    case LUA_TBOOLEAN: return Any(lua_toboolean(L, idx) != 0);
    // Lua integers become doubles as well, which is exact up to 2^53.
    case LUA_TNUMBER: return Any(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return Any(std::string(s, len));
    }
    default: return Any(Ref::FromStack(L, idx));
  }
}

namespace {
int ToTextProtected(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}
// Lua's tostring of a value; a __tostring that fails gives the type name instead, so reading
// arguments never raises.
std::string ToText(lua_State* L, int idx) {
  size_t len = 0;
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      // lua_tolstring turns a number into a string in place, so it works on a copy and the
      // caller's argument keeps its type.
      lua_pushvalue(L, idx);
      const char* s = lua_tolstring(L, -1, &len);
      std::string out(s, len);
      lua_pop(L, 1);
      return out;
    }
    default: break;
  }
  // idx must be an absolute index: the function pushed here would shift a negative one.
  // Rest::FromStack passes absolute indexes.
  lua_pushcfunction(L, &ToTextProtected);
  lua_pushvalue(L, idx);
  if (lua_pcall(L, 1, 1, 0) != LUA_OK || lua_type(L, -1) != LUA_TSTRING) {
    lua_pop(L, 1);
    return luaL_typename(L, idx);
  }
  const char* s = lua_tolstring(L, -1, &len);
  std::string out(s, len);
  lua_pop(L, 1);
  return out;
}
}  // namespace

Rest Rest::FromStack(lua_State* L, int from) {
  Rest r;
  const int top = lua_gettop(L);
  // With from 2 and top 4 there are three entries, and with from above top there are none. values
  // and texts always have equal length, with the same position meaning the same argument.
  if (from < 1 || from > top) return r;
  r.values.reserve(static_cast<size_t>(top - from + 1));
  r.texts.reserve(static_cast<size_t>(top - from + 1));
  for (int i = from; i <= top; ++i) {
    r.values.push_back(Any::FromStack(L, i));
    r.texts.push_back(ToText(L, i));
  }
  return r;
}

// ---- base functions and reflection --------------------------------------------------------

void OpenBindingBase(lua_State* L) {
  lua_pushcfunction(L, &IsNull);
  lua_setglobal(L, "IsNull");
}

namespace {
// Returns the class table, or nil and a message for an unknown name, so a script can test the
// result or wrap the call in assert.
int ReflectionFind(lua_State* L) {
  size_t len = 0;
  const char* name = luaL_checklstring(L, 1, &len);
  StateCore* core = StateCore::From(L);
  auto it = core->byName.find(std::string(name, len));
  if (it == core->byName.end()) {
    lua_pushnil(L);
    lua_pushfstring(L, "class '%s' is not registered", name);
    return 2;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, it->second->statics);
  return 1;
}

int ReflectionNames(lua_State* L) {
  StateCore* core = StateCore::From(L);
  lua_createtable(L, static_cast<int>(core->byName.size()), 0);
  lua_Integer i = 1;
  for (const auto& [name, ci] : core->byName) {
    (void)ci;
    lua_pushlstring(L, name.data(), name.size());
    lua_rawseti(L, -2, i++);
  }
  return 1;
}

int ReflectionOpen(lua_State* L) {
  static const luaL_Reg fns[] = {{"find", &ReflectionFind}, {"names", &ReflectionNames}, {nullptr, nullptr}};
  luaL_newlib(L, fns);
  return 1;
}
}  // namespace

void OpenReflection(lua_State* L) {
  // Entries of the preload table are run by require, so the reflection table is built only when a
  // script first asks for it.
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, &ReflectionOpen);
  lua_setfield(L, -2, "reflection");
  lua_pop(L, 1);
}

}  // namespace lua
