#pragma once
// The colour-and-number form of a mahjong tile. A client tile code is colour * 10 + number - 10
// (first colour 1-9, second 11-19, third 21-29, fourth 31-39), so the colour is code / 10 + 1
// and the number code % 10.
//
// Lives in foundation because the tile-code helpers there build CardValue records; the board
// library uses it from here.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace MahJong {

class CardValue {
 public:
  uint32_t m_color = 0;
  uint32_t m_number = 0;

  CardValue() = default;

  // From a two-element array: element 0 becomes the colour, element 1 the number. Elements are
  // converted as unsigned integers; floating values are rounded to the nearest integer (ties to
  // even). A missing element or a value outside the unsigned 32-bit range is an error.
  template <class Array>
    requires requires(const Array& a) {
      a[0];
      std::size(a);
    }
  explicit CardValue(const Array& obj) {
    if (std::size(obj) < 2) throw std::out_of_range("CardValue: the array needs a colour and a number");
    m_color = toUInt32(obj[0]);
    m_number = toUInt32(obj[1]);
  }

  static CardValue parse(uint32_t i, uint32_t j) {
    CardValue v;
    v.m_color = i;
    v.m_number = j;
    return v;
  }

  // From a client tile code. Integer division and remainder truncate toward zero; a negative
  // code wraps into the unsigned fields.
  static CardValue parse(int32_t mahNum) {
    return parse(static_cast<uint32_t>(mahNum / 10 + 1), static_cast<uint32_t>(mahNum % 10));
  }

  friend bool operator==(const CardValue&, const CardValue&) = default;

 private:
  template <class T>
  static uint32_t toUInt32(const T& value) {
    using V = std::remove_cvref_t<T>;
    static_assert(std::is_arithmetic_v<V>, "CardValue elements must be numbers");
    if constexpr (std::is_floating_point_v<V>) {
      double d = std::nearbyint(static_cast<double>(value));
      if (!(d >= 0.0 && d <= 4294967295.0))
        throw std::out_of_range("CardValue: value outside the unsigned 32-bit range");
      return static_cast<uint32_t>(d);
    } else if constexpr (std::is_signed_v<V>) {
      if (value < 0 || static_cast<std::make_unsigned_t<V>>(value) > 4294967295u)
        throw std::out_of_range("CardValue: value outside the unsigned 32-bit range");
      return static_cast<uint32_t>(value);
    } else {
      if (value > 4294967295u) throw std::out_of_range("CardValue: value outside the unsigned 32-bit range");
      return static_cast<uint32_t>(value);
    }
  }
};

}  // namespace MahJong
