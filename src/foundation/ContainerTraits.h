#pragma once
// What generic code needs to know about a value's shape, beside the field registration of
// Reflect.h: sequences, fixed arrays, sets, maps, optional values (std::optional and the owning
// pointers), texts, and the engine's plain vector and colour structs. The JSON reader and
// writer, the byte-buffer and XML serialisers, the dumper and the log values all branch on
// these, so that one type is read the same way everywhere.
#include <array>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/Reflect.h"

namespace mj::reflect {

// Sequences that grow: std::vector, std::list, std::deque.
template <class T>
struct IsVectorLike : std::false_type {};
template <class E, class A>
struct IsVectorLike<std::vector<E, A>> : std::true_type {};
template <class E, class A>
struct IsVectorLike<std::list<E, A>> : std::true_type {};
template <class E, class A>
struct IsVectorLike<std::deque<E, A>> : std::true_type {};

template <class T>
struct IsStdArray : std::false_type {};
template <class E, size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};

template <class T>
struct IsSetLike : std::false_type {};
template <class E, class C, class A>
struct IsSetLike<std::set<E, C, A>> : std::true_type {};

template <class T>
struct IsMapLike : std::false_type {};
template <class K, class V, class C, class A>
struct IsMapLike<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMapLike<std::unordered_map<K, V, H, E, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};

// Owning pointers: std::shared_ptr and std::unique_ptr.
template <class T>
struct IsSmartPtr : std::false_type {};
template <class E>
struct IsSmartPtr<std::shared_ptr<E>> : std::true_type {};
template <class E, class D>
struct IsSmartPtr<std::unique_ptr<E, D>> : std::true_type {};

// A value that may be absent: std::optional or an owning pointer; `inner` is what it holds.
template <class T>
struct IsOptionalLike : std::false_type {};
template <class E>
struct IsOptionalLike<std::optional<E>> : std::true_type {
  using inner = E;
};
template <class E>
struct IsOptionalLike<std::shared_ptr<E>> : std::true_type {
  using inner = E;
};
template <class E, class D>
struct IsOptionalLike<std::unique_ptr<E, D>> : std::true_type {
  using inner = E;
};

template <class T>
concept StringLike = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

// Plain vector and colour structs of the engine (public float fields) map by their field names
// without a registration.
template <class T>
concept Vec4Like = requires(T t) {
  t.x;
  t.y;
  t.z;
  t.w;
};
template <class T>
concept Vec3Like = !Vec4Like<T> && requires(T t) {
  t.x;
  t.y;
  t.z;
};
template <class T>
concept Vec2Like = !Vec4Like<T> && !Vec3Like<T> && requires(T t) {
  t.x;
  t.y;
};
template <class T>
concept ColorLike = requires(T t) {
  t.r;
  t.g;
  t.b;
  t.a;
};
template <class T>
concept StructLike = !Record<T> && (Vec4Like<T> || Vec3Like<T> || Vec2Like<T> || ColorLike<T>);

// Calls fn(name, field) for each field of a StructLike value, in r g b a / x y z w order.
template <class T, class Fn>
void ForEachStructField(T& v, Fn&& fn) {
  if constexpr (ColorLike<std::remove_const_t<T>>) {
    fn("r", v.r), fn("g", v.g), fn("b", v.b), fn("a", v.a);
  } else if constexpr (Vec4Like<std::remove_const_t<T>>) {
    fn("x", v.x), fn("y", v.y), fn("z", v.z), fn("w", v.w);
  } else if constexpr (Vec3Like<std::remove_const_t<T>>) {
    fn("x", v.x), fn("y", v.y), fn("z", v.z);
  } else {
    fn("x", v.x), fn("y", v.y);
  }
}

}  // namespace mj::reflect
