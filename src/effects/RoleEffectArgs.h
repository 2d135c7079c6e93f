#pragma once
// RoleEffectType and RoleEffectArgs: what a role effect is and the parameter list it is made
// with.
//
// A parameter list is an array of any values, or none. Scripts build it from a Lua array:
// numbers arrive as 64-bit values (an integer or a double), texts as texts, booleans as
// booleans, Color32 and Color objects as those values, anything else as a reference to the
// Lua value. Reading a parameter as a number type converts any number to that type, so a
// duration written as 0.5 in a script reads 0.5f; other types must be held exactly.
#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

enum class RoleEffectType : int32_t { None = 0, Freeze = 1, Gray = 2, Dissolve = 3, Hit = 4, FadeIn = 5, FadeOut = 6 };

class RoleEffectArgs {
 public:
  using Array = std::vector<std::any>;

  RoleEffectArgs() = default;
  explicit RoleEffectArgs(std::optional<Array> args) : _args(std::move(args)) {}
  static RoleEffectArgs create(std::optional<Array> args) { return RoleEffectArgs(std::move(args)); }

  // The array length, 0 without an array.
  int32_t Length() const { return _args ? static_cast<int32_t>(_args->size()) : 0; }

  // The raw element; empty when there is no array or the index is out of range.
  std::any GetParam(int32_t index) const {
    if (!_args || index < 0 || static_cast<size_t>(index) >= _args->size()) return {};
    return (*_args)[static_cast<size_t>(index)];
  }

  // The element as T, or T's default when there is no such element or it holds another type.
  // Any number reads as a number type T (saturated to T's range; NaN reads 0).
  template <class T>
  T GetParam(int32_t index) const {
    if (!_args || index < 0 || static_cast<size_t>(index) >= _args->size()) return T{};
    std::optional<T> v = As<T>((*_args)[static_cast<size_t>(index)]);
    return v ? std::move(*v) : T{};
  }

  // The last element that reads as T, or none.
  template <class T>
  std::optional<T> GetParam() const {
    if (!_args) return std::nullopt;
    for (auto it = _args->rbegin(); it != _args->rend(); ++it) {
      if (std::optional<T> v = As<T>(*it)) return v;
    }
    return std::nullopt;
  }

  std::optional<Array> _args;

 private:
  template <class T>
  static std::optional<T> As(const std::any& a) {
    if (const T* exact = std::any_cast<T>(&a)) return *exact;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (const auto* d = std::any_cast<double>(&a)) return Narrow<T>(*d);
      if (const auto* f = std::any_cast<float>(&a)) return Narrow<T>(static_cast<double>(*f));
      if (const auto* l = std::any_cast<int64_t>(&a)) return Narrow<T>(*l);
      if (const auto* i = std::any_cast<int32_t>(&a)) return Narrow<T>(static_cast<int64_t>(*i));
    }
    return std::nullopt;
  }
  template <class T, class V>
  static T Narrow(V v) {
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<V>) {
      if (std::isnan(v)) return T{};
      if (v <= static_cast<V>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
      if (v >= static_cast<V>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
      return static_cast<T>(v);
    } else {
      if (std::cmp_less(v, std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
      if (std::cmp_greater(v, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
      return static_cast<T>(v);
    }
  }
};
