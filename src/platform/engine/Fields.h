#pragma once
// Field (de)serialisation for components that prefabs and scenes carry. The reader and writer
// are format-neutral (the prefab code supplies JSON-backed ones). Besides numbers, texts and
// flags a field may hold a list of numbers (vectors, quaternions, colours, rects), a list of
// texts, an asset named by its name (sprite, texture, material, font) or a reference to an
// object or component inside the same tree by its path from the tree's root, resolved once the
// whole tree is built.
//
// Components list their fields once in a FieldTable and forward OnSerialize/OnDeserialize to it:
//
//   static const FieldTable<Image>& Fields() {
//     static const FieldTable<Image> t = FieldTable<Image>()
//         .Add("color", &Image::color_).Add("sprite", &Image::sprite_)
//         .Prop("fillAmount", &Image::fillAmount, &Image::fillAmount);
//     return t;
//   }
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

namespace engine {

class GameObject;
class Component;

// Where a reference points: an object by its path from the tree's root ("" is the root itself,
// "a/b" a descendant), and optionally one of its components by type name.
struct FieldRef {
  std::string path;
  std::string component;
};

// Finds the objects of a built tree for references read from its fields.
class FieldRefResolver {
 public:
  virtual ~FieldRefResolver() = default;
  // Null when the path names no object of the tree or the object has no such component.
  virtual Object* Resolve(const FieldRef& ref) const = 0;
};

class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual bool Has(std::string_view name) const = 0;
  // Each Read leaves `out` untouched and returns false when the field is absent or of another kind.
  virtual bool Read(std::string_view name, bool& out) const = 0;
  virtual bool Read(std::string_view name, int64_t& out) const = 0;
  virtual bool Read(std::string_view name, double& out) const = 0;
  virtual bool Read(std::string_view name, std::string& out) const = 0;
  virtual bool Read(std::string_view /*name*/, std::vector<double>& /*out*/) const { return false; }
  virtual bool Read(std::string_view /*name*/, std::vector<std::string>& /*out*/) const { return false; }
  virtual bool Read(std::string_view /*name*/, FieldRef& /*out*/) const { return false; }
  // The asset of that name and type (the tree's own bundle first, then the registered lookup).
  virtual std::shared_ptr<Object> Asset(std::string_view name, std::type_index type) const;
  // Runs `fn` once every object of the tree is built (at once when the reader has no tree).
  virtual void Defer(std::function<void(const FieldRefResolver&)> fn) const;

  // Narrower numbers, through the wide ones.
  bool Read(std::string_view name, int32_t& out) const {
    int64_t v;
    if (!Read(name, v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  bool Read(std::string_view name, float& out) const {
    double v;
    if (!Read(name, v)) return false;
    out = static_cast<float>(v);
    return true;
  }
};

class FieldWriter {
 public:
  virtual ~FieldWriter() = default;
  virtual void Write(std::string_view name, bool value) = 0;
  virtual void Write(std::string_view name, int64_t value) = 0;
  virtual void Write(std::string_view name, double value) = 0;
  virtual void Write(std::string_view name, std::string_view value) = 0;
  virtual void Write(std::string_view /*name*/, const std::vector<double>& /*value*/) {}
  virtual void Write(std::string_view /*name*/, const std::vector<std::string>& /*value*/) {}
  virtual void Write(std::string_view /*name*/, const FieldRef& /*value*/) {}
  // The path of an object from the root of the tree being written; false when it lies outside.
  virtual bool PathOf(const GameObject* /*go*/, std::string& /*out*/) const { return false; }

  void Write(std::string_view name, int32_t value) { Write(name, static_cast<int64_t>(value)); }
  void Write(std::string_view name, float value) { Write(name, static_cast<double>(value)); }
  void Write(std::string_view name, const char* value) { Write(name, std::string_view(value)); }
};

// Asset lookups by type for fields that name an asset. The engine registers sprites, textures
// and materials (built-in resources); other asset kinds (fonts) register their own.
class FieldAssets {
 public:
  using Lookup = std::function<std::shared_ptr<Object>(std::string_view name)>;
  // Turns an asset found by name in a bundle (any kind) into the wanted type, or null.
  using Convert = std::function<std::shared_ptr<Object>(const std::shared_ptr<Object>& found)>;
  static void Register(std::type_index type, Lookup lookup, Convert convert = nullptr);
  static std::shared_ptr<Object> Find(std::string_view name, std::type_index type);
  static std::shared_ptr<Object> FromScope(const std::shared_ptr<Object>& found, std::type_index type);
  // The name a field found an asset by ("ui/icon" for the sprite named "icon"), so that writing
  // the field back names it the same way; the asset's own name when no field found it.
  static void Remember(const std::shared_ptr<Object>& asset, const std::string& fieldName);
  static std::string NameOf(const Object* asset);
};

// ------------------------------------------------------------------ typed field input/output

namespace fields {

template <class V, class = void>
struct IO;

template <class V>
struct IO<V, std::enable_if_t<std::is_same_v<V, bool> || std::is_same_v<V, std::string>>> {
  static void Read(const FieldReader& r, std::string_view n, V& v) { r.Read(n, v); }
  static void Write(FieldWriter& w, std::string_view n, const V& v) {
    if constexpr (std::is_same_v<V, std::string>) {
      w.Write(n, std::string_view(v));
    } else {
      w.Write(n, v);
    }
  }
};

template <class V>
struct IO<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
  static void Read(const FieldReader& r, std::string_view n, V& v) {
    if constexpr (std::is_floating_point_v<V>) {
      double d;
      if (r.Read(n, d)) v = static_cast<V>(d);
    } else {
      int64_t i;
      if (r.Read(n, i)) v = static_cast<V>(i);
    }
  }
  static void Write(FieldWriter& w, std::string_view n, const V& v) {
    if constexpr (std::is_floating_point_v<V>) {
      w.Write(n, static_cast<double>(v));
    } else {
      w.Write(n, static_cast<int64_t>(v));
    }
  }
};

// Enumerations as their numbers.
template <class V>
struct IO<V, std::enable_if_t<std::is_enum_v<V>>> {
  static void Read(const FieldReader& r, std::string_view n, V& v) {
    int64_t i;
    if (r.Read(n, i)) v = static_cast<V>(i);
  }
  static void Write(FieldWriter& w, std::string_view n, const V& v) { w.Write(n, static_cast<int64_t>(v)); }
};

// Fixed-size float records as lists of numbers.
template <class V, size_t N>
struct FloatsIO {
  static void Read(const FieldReader& r, std::string_view n, V& v) {
    std::vector<double> a;
    if (!r.Read(n, a) || a.size() != N) return;
    float f[N];
    for (size_t i = 0; i < N; ++i) f[i] = static_cast<float>(a[i]);
    v = Make(f);
  }
  static void Write(FieldWriter& w, std::string_view n, const V& v) {
    std::vector<double> a;
    Split(v, a);
    w.Write(n, a);
  }
  static V Make(const float* f) {
    if constexpr (std::is_same_v<V, Vector2>) return Vector2(f[0], f[1]);
    if constexpr (std::is_same_v<V, Vector3>) return Vector3(f[0], f[1], f[2]);
    if constexpr (std::is_same_v<V, Vector4>) return Vector4(f[0], f[1], f[2], f[3]);
    if constexpr (std::is_same_v<V, Quaternion>) return Quaternion(f[0], f[1], f[2], f[3]);
    if constexpr (std::is_same_v<V, Color>) return Color(f[0], f[1], f[2], f[3]);
    if constexpr (std::is_same_v<V, Rect>) return Rect(f[0], f[1], f[2], f[3]);
  }
  static void Split(const V& v, std::vector<double>& a) {
    if constexpr (std::is_same_v<V, Vector2>) a = {v.x, v.y};
    if constexpr (std::is_same_v<V, Vector3>) a = {v.x, v.y, v.z};
    if constexpr (std::is_same_v<V, Vector4>) a = {v.x, v.y, v.z, v.w};
    if constexpr (std::is_same_v<V, Quaternion>) a = {v.x, v.y, v.z, v.w};
    if constexpr (std::is_same_v<V, Color>) a = {v.r, v.g, v.b, v.a};
    if constexpr (std::is_same_v<V, Rect>) a = {v.x, v.y, v.width, v.height};
  }
};
template <>
struct IO<Vector2> : FloatsIO<Vector2, 2> {};
template <>
struct IO<Vector3> : FloatsIO<Vector3, 3> {};
template <>
struct IO<Vector4> : FloatsIO<Vector4, 4> {};
template <>
struct IO<Quaternion> : FloatsIO<Quaternion, 4> {};
template <>
struct IO<Color> : FloatsIO<Color, 4> {};
template <>
struct IO<Rect> : FloatsIO<Rect, 4> {};

template <class E>
struct IO<std::vector<E>, std::enable_if_t<std::is_arithmetic_v<E>>> {
  static void Read(const FieldReader& r, std::string_view n, std::vector<E>& v) {
    std::vector<double> a;
    if (!r.Read(n, a)) return;
    v.clear();
    for (double d : a) v.push_back(static_cast<E>(d));
  }
  static void Write(FieldWriter& w, std::string_view n, const std::vector<E>& v) {
    w.Write(n, std::vector<double>(v.begin(), v.end()));
  }
};
template <>
struct IO<std::vector<std::string>> {
  static void Read(const FieldReader& r, std::string_view n, std::vector<std::string>& v) { r.Read(n, v); }
  static void Write(FieldWriter& w, std::string_view n, const std::vector<std::string>& v) { w.Write(n, v); }
};

// Assets by name.
template <class A>
struct IO<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Object, A>>> {
  static void Read(const FieldReader& r, std::string_view n, std::shared_ptr<A>& v) {
    std::string name;
    if (!r.Read(n, name)) return;
    v = name.empty() ? nullptr : std::dynamic_pointer_cast<A>(r.Asset(name, std::type_index(typeid(A))));
    if (v) FieldAssets::Remember(v, name);
  }
  static void Write(FieldWriter& w, std::string_view n, const std::shared_ptr<A>& v) {
    if (v && !v->destroyed()) w.Write(n, std::string_view(FieldAssets::NameOf(v.get())));
  }
};

// Lists of assets by name (a renderer's materials). A name that finds no asset keeps its slot
// empty, so the list keeps the length the tree gave it.
template <class A>
struct IO<std::vector<std::shared_ptr<A>>, std::enable_if_t<std::is_base_of_v<Object, A>>> {
  static void Read(const FieldReader& r, std::string_view n, std::vector<std::shared_ptr<A>>& v) {
    std::vector<std::string> names;
    if (!r.Read(n, names)) return;
    v.clear();
    for (const std::string& name : names) {
      std::shared_ptr<A> a =
          name.empty() ? nullptr : std::dynamic_pointer_cast<A>(r.Asset(name, std::type_index(typeid(A))));
      if (a) FieldAssets::Remember(a, name);
      v.push_back(std::move(a));
    }
  }
  static void Write(FieldWriter& w, std::string_view n, const std::vector<std::shared_ptr<A>>& v) {
    std::vector<std::string> names;
    for (const auto& a : v) names.push_back(a && !a->destroyed() ? FieldAssets::NameOf(a.get()) : std::string());
    w.Write(n, names);
  }
};

// Objects and components of the same tree by path, resolved after the tree is built.
std::string ComponentTypeName(const Object* o);
GameObject* OwnerOf(const Object* o);

template <class T>
struct IO<Handle<T>> {
  template <class Owner>
  static void ReadInto(const FieldReader& r, std::string_view n, Handle<T> Owner::*member, Owner& owner) {
    FieldRef ref;
    if (!r.Read(n, ref)) return;
    Handle<Owner> self(&owner);
    r.Defer([self, member, ref](const FieldRefResolver& resolver) {
      if (Owner* o = self.get()) (o->*member) = Handle<T>(dynamic_cast<T*>(resolver.Resolve(ref)));
    });
  }
  static void Write(FieldWriter& w, std::string_view n, const Handle<T>& v) {
    T* target = v.get();
    if (target == nullptr) return;
    FieldRef ref;
    if (!w.PathOf(OwnerOf(target), ref.path)) return;
    ref.component = ComponentTypeName(target);
    w.Write(n, ref);
  }
};

}  // namespace fields

template <class V>
struct IsHandle : std::false_type {};
template <class V>
struct IsHandle<Handle<V>> : std::true_type {};

template <class T>
class FieldTable {
 public:
  using ReadFn = std::function<void(T&, const FieldReader&)>;
  using WriteFn = std::function<void(const T&, FieldWriter&)>;

  // A data member, read and written as is.
  template <class V>
  FieldTable&& Add(std::string name, V T::*member) && {
    AddMember(std::move(name), member);
    return std::move(*this);
  }
  template <class V>
  FieldTable& Add(std::string name, V T::*member) & {
    AddMember(std::move(name), member);
    return *this;
  }
  // A property through its getter and setter (so the setter's side effects run).
  template <class V, class G, class S>
  FieldTable&& Prop(std::string name, G getter, S setter) && {
    AddProp<V>(std::move(name), getter, setter);
    return std::move(*this);
  }
  // The fields of a base class's table first.
  template <class B>
  FieldTable&& Base(const FieldTable<B>& base) && {
    for (const auto& e : base.entries()) {
      entries_.push_back({e.name, [r = e.read](T& t, const FieldReader& in) { r(t, in); },
                          [w = e.write](const T& t, FieldWriter& out) { w(t, out); }});
    }
    return std::move(*this);
  }

  void Read(T& target, const FieldReader& in) const {
    for (const auto& e : entries_) {
      if (in.Has(e.name)) e.read(target, in);
    }
  }
  void Write(const T& source, FieldWriter& out) const {
    for (const auto& e : entries_) e.write(source, out);
  }

  struct Entry {
    std::string name;
    ReadFn read;
    WriteFn write;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  template <class V>
  void AddMember(std::string name, V T::*member) {
    std::string n = name;
    Entry e{std::move(name), nullptr, nullptr};
    if constexpr (IsHandle<V>::value) {
      e.read = [n, member](T& t, const FieldReader& in) { fields::IO<V>::ReadInto(in, n, member, t); };
    } else {
      e.read = [n, member](T& t, const FieldReader& in) { fields::IO<V>::Read(in, n, t.*member); };
    }
    e.write = [n, member](const T& t, FieldWriter& out) { fields::IO<V>::Write(out, n, t.*member); };
    entries_.push_back(std::move(e));
  }
  template <class V, class G, class S>
  void AddProp(std::string name, G getter, S setter) {
    std::string n = name;
    entries_.push_back(
        {std::move(name),
         [n, getter, setter](T& t, const FieldReader& in) {
           V v = std::invoke(getter, t);
           fields::IO<V>::Read(in, n, v);
           std::invoke(setter, t, v);
         },
         [n, getter](const T& t, FieldWriter& out) { fields::IO<V>::Write(out, n, std::invoke(getter, t)); }});
  }

  std::vector<Entry> entries_;
};

}  // namespace engine
