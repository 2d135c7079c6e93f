#pragma once
// Field registration for plain record types.
//
// C++ has no reflection over public fields, so every record type that is read from or written
// to JSON, configuration tables, settings files or byte buffers registers its fields once, next
// to its definition, in the record's own namespace:
//
//   struct CoreCfg { std::string pkgFile = "scripts.pkg"; int32_t version = 0; };
//   MJ_RECORD(CoreCfg, pkgFile, version)
//
//   struct ModelConfig : ConfBase { std::string id; float scale = 1; };
//   MJ_RECORD_DERIVED(ModelConfig, ConfBase, id, scale)   // own fields first, then the base's
//
// The names registered are the field names, which are also the JSON keys. Generic code walks
// the fields with mj::reflect::ForEachField; any serialiser (JSON mapping, byte buffer, table
// export) builds on that and nothing else:
//
//   mj::reflect::ForEachField(record, [&](std::string_view name, auto& value) { ... });
//
// Enumerations can register their constant names the same way, for writers that spell enum
// values by name:
//
//   enum class PoolType { None, UseTime, Level, Global };
//   MJ_ENUM(PoolType, None, UseTime, Level, Global)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace mj::reflect {

// One registered field: its name and the pointer to the member.
template <class C, class M>
struct Field {
  const char* name;
  M C::*member;
  using Class = C;
  using Type = M;
};

// One registered enum constant.
template <class E>
struct EnumConstant {
  const char* name;
  E value;
};

struct SkipFirst {};

template <class C, class... Ms>
constexpr auto MakeFields(SkipFirst, Field<C, Ms>... fields) {
  return std::tuple<Field<C, Ms>...>{fields...};
}

template <class E, class... Es>
constexpr auto MakeEnum(SkipFirst, Es... values) {
  return std::tuple<Es...>{values...};
}

// A type is a record when an MJ_RECORD registration is visible for it (found by argument
// dependent lookup on a null pointer of the type).
template <class T>
concept Record = requires {
  MjRecordFields(static_cast<T*>(nullptr));
};

template <class T>
concept RegisteredEnum = std::is_enum_v<T> && requires {
  MjEnumConstants(static_cast<T*>(nullptr));
};

// The fields of T in registration order, with the base records' fields after T's own.
template <Record T>
constexpr auto FieldsOf() {
  return MjRecordFields(static_cast<T*>(nullptr));
}

template <Record T>
constexpr std::string_view RecordName() {
  return MjRecordName(static_cast<T*>(nullptr));
}

template <Record T>
constexpr size_t FieldCount() {
  return std::tuple_size_v<decltype(FieldsOf<T>())>;
}

// Calls fn(name, value) for every registered field of rec, in order. Works on const and
// non-const records; `value` is a reference of the field's own type.
template <class R, class Fn>
  requires Record<std::remove_const_t<R>>
constexpr void ForEachField(R& rec, Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(std::string_view(field.name), rec.*(field.member)), ...); },
             FieldsOf<std::remove_const_t<R>>());
}

// Calls fn(field) for every field descriptor of T (no instance needed).
template <Record T, class Fn>
constexpr void ForEachFieldDescriptor(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, FieldsOf<T>());
}

// Calls fn(value) on the field named `name`; false when T has no such field.
template <class R, class Fn>
  requires Record<std::remove_const_t<R>>
bool VisitField(R& rec, std::string_view name, Fn&& fn) {
  bool found = false;
  ForEachField(rec, [&](std::string_view n, auto& v) {
    if (!found && n == name) {
      found = true;
      fn(v);
    }
  });
  return found;
}

// The registered name of an enum value, empty when the value has no name.
template <RegisteredEnum E>
constexpr std::string_view EnumName(E value) {
  std::string_view out;
  std::apply([&](const auto&... c) { ((c.value == value && out.empty() ? (out = c.name, 0) : 0), ...); },
             MjEnumConstants(static_cast<E*>(nullptr)));
  return out;
}

template <RegisteredEnum E>
constexpr std::optional<E> EnumParse(std::string_view name) {
  std::optional<E> out;
  std::apply([&](const auto&... c) { ((!out && name == c.name ? (out = c.value, 0) : 0), ...); },
             MjEnumConstants(static_cast<E*>(nullptr)));
  return out;
}

// The description of an enum value: what an MjEnumDescription(E*, E) function found by
// argument-dependent lookup gives (when it gives a non-empty text), else the value's name.
//   inline std::string_view MjEnumDescription(PoolType*, PoolType v) { ... }
template <RegisteredEnum E>
constexpr std::string_view EnumDescription(E value) {
  if constexpr (requires { MjEnumDescription(static_cast<E*>(nullptr), value); }) {
    std::string_view d = MjEnumDescription(static_cast<E*>(nullptr), value);
    if (!d.empty()) return d;
  }
  return EnumName(value);
}

// Calls fn(name, value) for every registered constant, in declaration order.
template <RegisteredEnum E, class Fn>
constexpr void ForEachEnumConstant(Fn&& fn) {
  std::apply([&](const auto&... c) { (fn(std::string_view(c.name), c.value), ...); },
             MjEnumConstants(static_cast<E*>(nullptr)));
}

}  // namespace mj::reflect

// ---- macro machinery: a for-each over up to 256 arguments ----
#define MJ_REFLECT_PARENS ()
#define MJ_REFLECT_EXPAND(...) \
  MJ_REFLECT_EXPAND4(MJ_REFLECT_EXPAND4(MJ_REFLECT_EXPAND4(MJ_REFLECT_EXPAND4(__VA_ARGS__))))
#define MJ_REFLECT_EXPAND4(...) \
  MJ_REFLECT_EXPAND3(MJ_REFLECT_EXPAND3(MJ_REFLECT_EXPAND3(MJ_REFLECT_EXPAND3(__VA_ARGS__))))
#define MJ_REFLECT_EXPAND3(...) \
  MJ_REFLECT_EXPAND2(MJ_REFLECT_EXPAND2(MJ_REFLECT_EXPAND2(MJ_REFLECT_EXPAND2(__VA_ARGS__))))
#define MJ_REFLECT_EXPAND2(...) \
  MJ_REFLECT_EXPAND1(MJ_REFLECT_EXPAND1(MJ_REFLECT_EXPAND1(MJ_REFLECT_EXPAND1(__VA_ARGS__))))
#define MJ_REFLECT_EXPAND1(...) __VA_ARGS__
#define MJ_REFLECT_FOR_EACH(macro, T, ...) \
  __VA_OPT__(MJ_REFLECT_EXPAND(MJ_REFLECT_FOR_EACH_HELPER(macro, T, __VA_ARGS__)))
#define MJ_REFLECT_FOR_EACH_HELPER(macro, T, a1, ...) \
  macro(T, a1) __VA_OPT__(MJ_REFLECT_FOR_EACH_AGAIN MJ_REFLECT_PARENS(macro, T, __VA_ARGS__))
#define MJ_REFLECT_FOR_EACH_AGAIN() MJ_REFLECT_FOR_EACH_HELPER

#define MJ_REFLECT_FIELD(T, f) \
  , ::mj::reflect::Field<T, decltype(T::f)> { #f, &T::f }
#define MJ_REFLECT_ENUM_CONSTANT(E, c) \
  , ::mj::reflect::EnumConstant<E> { #c, E::c }

// Registers the public fields of record type T, in declaration order.
#define MJ_RECORD(T, ...)                                                                   \
  [[maybe_unused]] inline constexpr auto MjRecordFields(T*) {                               \
    return ::mj::reflect::MakeFields<T>(                                                    \
        ::mj::reflect::SkipFirst {} MJ_REFLECT_FOR_EACH(MJ_REFLECT_FIELD, T, __VA_ARGS__)); \
  }                                                                                         \
  [[maybe_unused]] inline constexpr std::string_view MjRecordName(T*) { return #T; }

// Registers record type T derived from the registered record Base: T's own fields, then Base's.
#define MJ_RECORD_DERIVED(T, Base, ...)                                                                           \
  [[maybe_unused]] inline constexpr auto MjRecordFields(T*) {                                                     \
    return std::tuple_cat(::mj::reflect::MakeFields<T>(                                                           \
                              ::mj::reflect::SkipFirst {} MJ_REFLECT_FOR_EACH(MJ_REFLECT_FIELD, T, __VA_ARGS__)), \
                          ::mj::reflect::FieldsOf<Base>());                                                       \
  }                                                                                                               \
  [[maybe_unused]] inline constexpr std::string_view MjRecordName(T*) { return #T; }

// Registers the named constants of enum type E, in declaration order.
#define MJ_ENUM(E, ...)                                                                             \
  [[maybe_unused]] inline constexpr auto MjEnumConstants(E*) {                                      \
    return ::mj::reflect::MakeEnum<E>(                                                              \
        ::mj::reflect::SkipFirst {} MJ_REFLECT_FOR_EACH(MJ_REFLECT_ENUM_CONSTANT, E, __VA_ARGS__)); \
  }
