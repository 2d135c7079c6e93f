#pragma once
// BaseData: a record base with access to the record's registered fields by exact name and a
// lazily assigned id. Derived records register their fields with MJ_RECORD and derive as
//   struct RoleData : KivUtils::BaseData<RoleData> { int32_t hp = 0; int64_t exp = 0; };
//   MJ_RECORD(RoleData, hp, exp)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/Reflect.h"
#include "foundation/StaticExpansion.h"

namespace KivUtils {

template <class Derived>
class BaseData {
 public:
  virtual ~BaseData() = default;

  // The record's id; a new StaticExpansion::UniqueID is stored on first read.
  int32_t UniqueID() {
    if (_uniqueId == 0) _uniqueId = StaticExpansion::UniqueID();
    return _uniqueId;
  }

  // Sets the field named key to data when the field has exactly data's type; anything else
  // (no such field, another type) is dropped.
  template <class V>
  void Update(std::string_view key, const V& data) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
      Update(key, std::string(data ? data : ""));
    } else {
      mj::reflect::VisitField(self(), key, [&](auto& field) {
        using F = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<F, D>) field = data;
      });
    }
  }

  // For a 32-bit integer field: data converted (numbers to the nearest integer, halves to even;
  // numeric texts parsed). For a 64-bit integer field: data when it is a 64-bit integer. Other
  // fields are left alone; failures are dropped.
  template <class V>
  void UpdateAtt(std::string_view key, const V& data) {
    using D = std::decay_t<V>;
    mj::reflect::VisitField(self(), key, [&](auto& field) {
      using F = std::remove_reference_t<decltype(field)>;
      if constexpr (std::is_same_v<F, int32_t> &&
                    (std::is_arithmetic_v<D> || std::is_convertible_v<D, std::string_view>)) {
        try {
          if constexpr (std::is_arithmetic_v<D>)
            field = serial::ChangeType<int32_t>(data);
          else
            field = serial::ChangeType<int32_t>(std::string_view(data));
        } catch (const std::exception&) {
        }
      } else if constexpr (std::is_same_v<F, int64_t> && std::is_same_v<D, int64_t>) {
        field = data;
      }
    });
  }

  // The value of a 64-bit integer field; 0 when the field is missing or of another type.
  int64_t Get(std::string_view key) const {
    int64_t out = 0;
    mj::reflect::VisitField(self(), key, [&](const auto& field) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, int64_t>) out = field;
    });
    return out;
  }

  // The field's value when it has type T; nothing otherwise (or for an empty optional field).
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    std::optional<T> out;
    mj::reflect::VisitField(self(), key, [&](const auto& field) {
      using F = std::remove_cvref_t<decltype(field)>;
      if constexpr (std::is_same_v<F, T>)
        out = field;
      else if constexpr (std::is_same_v<F, std::optional<T>>)
        out = field;
    });
    return out;
  }

 protected:
  int32_t _uniqueId = 0;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace KivUtils
