#pragma once
// Registration of C++ classes, functions and enums with a Lua state.
//
//   lua::Binder b(state);
//   b.cls<Tile>("Tile")
//       .ctor<>().ctor<int32_t>()                      // Tile.New(...) or Tile(...)
//       .fn("Get", &Tile::Get)                         // static function
//       .fn("Move", &Tile::Move, 1.0f)                 // method, last argument defaults to 1.0
//       .fn("Move", &Tile::MoveTo)                     // second overload under one name
//       .method("Flip", [](Tile& t, bool up) { ... })  // a callable taking the object first
//       .prop("id", &Tile::id)                         // field, or getter (and setter)
//       .sprop("count", &Tile::Count)                  // static property
//       .field("limit", &Tile::limit)                  // static variable, read and write
//       .constant("MAX", 144);
//   b.cls<MahEntity, ChessBase>("MahEntity");          // with its registered base class
//   b.reflect<MahTingC>("MahTingC");                   // reachable through `reflection` only
//   b.enm<Kind>("Kind").value("Tile", Kind::Tile);
//
// A member function pointer passed to fn() is an instance method (called obj:Move(...)); any
// other callable is static (called Tile.Get(...)). Names may be dotted ("KivCommon.Utils.X").
#include <lua.hpp>

#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "platform/lua/Call.h"
#include "platform/lua/Stack.h"

namespace lua {

class State;

namespace detail {
ClassInfo* RegisterClass(lua_State* L, const std::string& name, int typeId, std::type_index type, ClassInfo* base,
                         void* (*upcast)(void*), bool published);
// Adds `bound` under `name` to the table in the registry slot `table` (overloads accumulate).
void AddFunction(lua_State* L, int table, const std::string& name, Owned* bound, lua_CFunction direct,
                 const OverloadSet::Candidate& candidate);
void AddAccessor(lua_State* L, ClassInfo* cls, int table, const std::string& name, const OverloadSet::Candidate& c);
void SetConstant(lua_State* L, int table, const std::string& name);  // value on top, popped
int GlobalTable(lua_State* L, const std::string& dottedName);        // registry ref of a (new) table
template <class T>
Owned* Own(lua_State* L, std::unique_ptr<T> p) {
  T* raw = p.get();
  StateCore::From(L)->owned.push_back(std::move(p));
  return raw;
}
template <class F, class... D>
Bound<F, D...>* MakeBound(lua_State* L, F f, std::tuple<D...> defs, std::string name, int base) {
  auto b = std::make_unique<Bound<F, D...>>(std::move(f), std::move(defs), std::move(name), base);
  auto* raw = b.get();
  Own(L, std::move(b));
  return raw;
}
}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(lua_State* L, ClassInfo* cls) : L_(L), cls_(cls) {}

  // Static function, or an instance method when `f` is a member function pointer.
  template <class F, class... D>
  ClassBuilder& fn(const std::string& name, F f, D... defaults) {
    if constexpr (std::is_member_function_pointer_v<F>)
      add(cls_->methods, name, std::move(f), std::make_tuple(std::move(defaults)...));
    else
      add(cls_->statics, name, std::move(f), std::make_tuple(std::move(defaults)...));
    return *this;
  }
  // Instance method from any callable whose first parameter is the object (T& or T*).
  template <class F, class... D>
  ClassBuilder& method(const std::string& name, F f, D... defaults) {
    add(cls_->methods, name, std::move(f), std::make_tuple(std::move(defaults)...));
    return *this;
  }
  // Constructor, callable as Name.New(...) and Name(...); several make overloads.
  template <class... A>
  ClassBuilder& ctor() {
    add(
        cls_->statics, "New", [](A... a) { return T(std::forward<A>(a)...); }, std::tuple<>());
    return *this;
  }
  // Constructor with trailing defaults.
  template <class... A, class... D>
  ClassBuilder& ctorWith(D... defaults) {
    add(
        cls_->statics, "New", [](A... a) { return T(std::forward<A>(a)...); }, std::make_tuple(std::move(defaults)...));
    return *this;
  }

  // Instance property: a data member pointer, or a getter (member function or callable taking
  // the object) with an optional setter (member function or callable taking object and value).
  template <class G>
  ClassBuilder& prop(const std::string& name, G getter) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      using V = std::remove_cvref_t<decltype(std::declval<T&>().*getter)>;
      getterOf(name, [getter](T& o) -> V { return o.*getter; });
      setterOf(name, [getter](T& o, V v) { o.*getter = std::move(v); });
    } else {
      getterOf(name, std::move(getter));
    }
    return *this;
  }
  template <class G, class S>
  ClassBuilder& prop(const std::string& name, G getter, S setter) {
    getterOf(name, std::move(getter));
    setterOf(name, std::move(setter));
    return *this;
  }
  // Static property with a getter and an optional setter.
  template <class G>
  ClassBuilder& sprop(const std::string& name, G getter) {
    staticAccessor(cls_->staticGetters, name, std::move(getter));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& sprop(const std::string& name, G getter, S setter) {
    staticAccessor(cls_->staticGetters, name, std::move(getter));
    staticAccessor(cls_->staticSetters, name, std::move(setter));
    return *this;
  }
  // Static variable, read and written by scripts.
  template <class V>
  ClassBuilder& field(const std::string& name, V* var) {
    return sprop(
        name, [var]() -> V { return *var; }, [var](V v) { *var = std::move(v); });
  }
  // Constant stored in the class table.
  template <class V>
  ClassBuilder& constant(const std::string& name, const V& value) {
    PushResult(L_, value);
    detail::SetConstant(L_, cls_->statics, name);
    return *this;
  }
  // The object stands for bytes (a byte buffer): modules that take bytes accept it.
  ClassBuilder& bytes(std::string_view (*view)(void*)) {
    cls_->bytes = view;
    return *this;
  }

  ClassInfo* info() const { return cls_; }

 private:
  template <class F, class... D>
  void add(int table, const std::string& name, F f, std::tuple<D...> defs) {
    auto* b = detail::MakeBound(L_, std::move(f), std::move(defs), cls_->name + "." + name, 1);
    using B = std::remove_pointer_t<decltype(b)>;
    detail::AddFunction(L_, table, name, b, &Thunk<B>, MakeCandidate(b));
  }
  template <class G>
  void getterOf(const std::string& name, G g) {
    auto* b = detail::MakeBound(L_, std::move(g), std::tuple<>(), cls_->name + "." + name, 1);
    detail::AddAccessor(L_, cls_, cls_->getters, name, MakeCandidate(b));
  }
  template <class S>
  void setterOf(const std::string& name, S s) {
    auto* b = detail::MakeBound(L_, std::move(s), std::tuple<>(), cls_->name + "." + name, 1);
    detail::AddAccessor(L_, cls_, cls_->setters, name, MakeCandidate(b));
  }
  template <class G>
  void staticAccessor(int table, const std::string& name, G g) {
    auto* b = detail::MakeBound(L_, std::move(g), std::tuple<>(), cls_->name + "." + name, 3);
    detail::AddAccessor(L_, cls_, table, name, MakeCandidate(b));
  }

  lua_State* L_;
  ClassInfo* cls_;
};

template <class E>
class EnumBuilder {
 public:
  EnumBuilder(lua_State* L, int table) : L_(L), table_(table) {}
  EnumBuilder& value(const std::string& name, E v) {
    Stack<E>::push(L_, v);
    detail::SetConstant(L_, table_, name);
    return *this;
  }

 private:
  lua_State* L_;
  int table_;
};

class Binder {
 public:
  explicit Binder(lua_State* L) : L_(L) {}
  explicit Binder(State& state);

  template <class T, class Base = void>
  ClassBuilder<T> cls(const std::string& name) {
    return ClassBuilder<T>(L_, registerClass<T, Base>(name, true));
  }
  // A class that scripts reach only through the reflection module, by name.
  template <class T, class Base = void>
  ClassBuilder<T> reflect(const std::string& name) {
    return ClassBuilder<T>(L_, registerClass<T, Base>(name, false));
  }
  template <class E>
  EnumBuilder<E> enm(const std::string& name) {
    return EnumBuilder<E>(L_, detail::GlobalTable(L_, name));
  }
  // A function in a global (possibly dotted) table, e.g. fn("util.Add", &Add) or fn("Add", &Add).
  template <class F, class... D>
  Binder& fn(const std::string& name, F f, D... defaults) {
    auto dot = name.rfind('.');
    int table = dot == std::string::npos ? globals() : detail::GlobalTable(L_, name.substr(0, dot));
    std::string leaf = dot == std::string::npos ? name : name.substr(dot + 1);
    auto* b = detail::MakeBound(L_, std::move(f), std::make_tuple(std::move(defaults)...), name, 1);
    using B = std::remove_pointer_t<decltype(b)>;
    detail::AddFunction(L_, table, leaf, b, &Thunk<B>, MakeCandidate(b));
    return *this;
  }

  lua_State* L() const { return L_; }

 private:
  int globals();

  template <class T, class Base>
  ClassInfo* registerClass(const std::string& name, bool published) {
    ClassInfo* base = nullptr;
    void* (*upcast)(void*) = nullptr;
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "not a base class");
      base = StateCore::From(L_)->Find<Base>();
      if (base == nullptr) throw LuaError("base class of " + name + " is not registered");
      upcast = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    ClassInfo* ci = detail::RegisterClass(L_, name, TypeIdOf<T>(), typeid(T), base, upcast, published);
    if constexpr (std::is_base_of_v<engine::Object, T>)
      ci->fromObject = [](engine::Object* o) -> void* { return dynamic_cast<T*>(o); };
    return ci;
  }

  lua_State* L_;
};

}  // namespace lua
