/*
 * Chooses at compile time, from a value's static type, how it is turned into bytes or text and
 * back. EncodeValue and DecodeValue handle bare data without type information, so both sides must
 * name the same types in the same order and pass on the returned position. BinarySerialize and
 * BinaryDeserialize add a header and tags through BinWriter and BinReader, and match record fields
 * by name. XmlSerialize and XmlDeserialize do this with elements, reading by way of an XmlNode
 * tree and using ChangeType for numbers. The two object readers start from a default value, so
 * fields missing from the input keep their defaults, and input that does not fit ends in an
 * exception.
 */
#pragma once
// The value codecs behind StaticExpansion: the little-endian single-value codec, the XML and
// binary forms of registered records (foundation/Reflect.h), and the general conversion.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/ContainerTraits.h"
#include "foundation/KivJson.h"
#include "foundation/NumberText.h"
#include "foundation/Reflect.h"

namespace KivUtils::serial {

// Depends on T so that a static_assert in a last else branch fires only when that branch is
// instantiated; a plain false could be rejected as soon as the template is parsed.
template <class T>
inline constexpr bool kNever = false;

// ---------------- single-value codec ----------------

template <class T>
concept FloatVec4 = requires(T t) {
  { t.x } -> std::convertible_to<float>;
  { t.y } -> std::convertible_to<float>;
  { t.z } -> std::convertible_to<float>;
  { t.w } -> std::convertible_to<float>;
};
// The negated clause keeps the vector concepts disjoint. Without it a type with x, y, z and w
// would match here too, and could lose its w if the branches were reordered.
template <class T>
concept FloatVec3 = !FloatVec4<T> && requires(T t) {
  { t.x } -> std::convertible_to<float>;
  { t.y } -> std::convertible_to<float>;
  { t.z } -> std::convertible_to<float>;
};
template <class T>
concept FloatVec2 = !FloatVec4<T> && !FloatVec3<T> && requires(T t) {
  { t.x } -> std::convertible_to<float>;
  { t.y } -> std::convertible_to<float>;
};

// Appends exactly sizeof(T) bytes, so the argument's static type is the wire format. Callers cast
// first: static_cast<uint16_t>(5) gives 05 00, while a plain int would give four bytes.
template <class T>
void PutLE(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the targets are little-endian
  out.insert(out.end(), b, b + sizeof(T));
}

// Appends to out and keeps what is there, so several values can be packed one after another. The
// branches must stay in step with those of DecodeValue, because the bytes carry nothing that would
// reveal a mismatch.
template <class T>
void EncodeValue(std::vector<uint8_t>& out, const T& value) {
  using U = std::remove_cv_t<T>;
  // Tested before the arithmetic branch because bool is arithmetic too; this fixes its form at one
  // byte, 0 or 1.
  if constexpr (std::is_same_v<U, bool>) {
    out.push_back(value ? 1 : 0);
  } else if constexpr (std::is_same_v<U, char16_t> || std::is_arithmetic_v<U>) {
    PutLE(out, value);
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    // The length prefix has 16 bits, so a longer text would wrap its length and leave the reader
    // out of step. The test comes before the first write, so out is unchanged when it throws. "ab"
    // becomes 02 00 61 62.
    if (value.size() > 65535) throw std::overflow_error("encode: text longer than 65535 bytes");
    PutLE(out, static_cast<uint16_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  } else if constexpr (std::is_same_v<U, std::vector<uint8_t>> || std::is_same_v<U, std::vector<int8_t>>) {
    if (value.size() > 65535) throw std::overflow_error("encode: byte array longer than 65535 bytes");
    PutLE(out, static_cast<uint16_t>(value.size()));
    for (auto b : value) out.push_back(static_cast<uint8_t>(b));
  } else if constexpr (FloatVec4<U>) {
    // Components are narrowed to float whatever their own type, giving 16 bytes with no count or
    // tag. A double component keeps only float precision.
    PutLE(out, static_cast<float>(value.x)), PutLE(out, static_cast<float>(value.y));
    PutLE(out, static_cast<float>(value.z)), PutLE(out, static_cast<float>(value.w));
  } else if constexpr (FloatVec3<U>) {
    PutLE(out, static_cast<float>(value.x)), PutLE(out, static_cast<float>(value.y));
    PutLE(out, static_cast<float>(value.z));
  } else if constexpr (FloatVec2<U>) {
    PutLE(out, static_cast<float>(value.x)), PutLE(out, static_cast<float>(value.y));
  } else if constexpr (requires {
                         typename U::value_type;
                         requires FloatVec3<typename U::value_type>;
                       }) {
    // The count takes a single byte here, unlike the two-byte length of texts, hence the limit of
    // 255. Two vectors take 1 + 2 * 12 = 25 bytes.
    if (value.size() > 255) throw std::overflow_error("encode: more than 255 vectors");
    out.push_back(static_cast<uint8_t>(value.size()));
    for (const auto& v : value) EncodeValue(out, v);
  } else {
    // Any other type encodes to nothing.
  }
}

// Takes the position as int64 so that callers can add a prefix length to an int32 position without
// overflow. The sign is tested first, since a negative position cast to unsigned would become
// huge. Ending exactly at size is allowed: position 4 with n 4 fits a buffer of 8.
inline void NeedBytes(size_t size, int64_t position, size_t n) {
  if (position < 0 || static_cast<uint64_t>(position) + n > size)
    throw std::out_of_range("decode: reading past the end of the buffer");
}

// Copies through memcpy because the position need not be aligned for T.
template <class T>
T GetLE(const uint8_t* data, size_t size, int64_t position) {
  NeedBytes(size, position, sizeof(T));
  T v;
  std::memcpy(&v, data + position, sizeof(T));
  return v;
}

// Returns the position after the value, which the caller hands to the next call. A failed bounds
// check throws, and value then still holds what it held before the call.
template <class T>
int32_t DecodeValue(const uint8_t* data, size_t size, int32_t position, T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    // Reads a plain byte and compares it with 0, so a stored 2 becomes true; copying such a byte
    // straight into a bool would be undefined behaviour.
    value = GetLE<uint8_t>(data, size, position) != 0;
    return position + 1;
  } else if constexpr (std::is_same_v<U, char16_t> || std::is_arithmetic_v<U>) {
    value = GetLE<U>(data, size, position);
    return position + static_cast<int32_t>(sizeof(U));
  } else if constexpr (std::is_same_v<U, std::string>) {
    uint16_t len = GetLE<uint16_t>(data, size, position);
    // Checks the body separately from the prefix, because len comes from the data. With len 10 at
    // position 0, the buffer must hold at least 12 bytes.
    NeedBytes(size, int64_t{position} + 2, len);
    value.assign(reinterpret_cast<const char*>(data) + position + 2, len);
    return position + 2 + len;
  } else if constexpr (std::is_same_v<U, std::vector<uint8_t>> || std::is_same_v<U, std::vector<int8_t>>) {
    uint16_t len = GetLE<uint16_t>(data, size, position);
    NeedBytes(size, int64_t{position} + 2, len);
    value.assign(data + position + 2, data + position + 2 + len);
    return position + 2 + len;
  } else if constexpr (FloatVec4<U>) {
    // Checks the whole vector before the first assignment, so a short buffer cannot leave value
    // with only some components replaced.
    NeedBytes(size, position, 16);
    value.x = GetLE<float>(data, size, position), value.y = GetLE<float>(data, size, position + 4);
    value.z = GetLE<float>(data, size, position + 8), value.w = GetLE<float>(data, size, position + 12);
    return position + 16;
  } else if constexpr (FloatVec3<U>) {
    NeedBytes(size, position, 12);
    value.x = GetLE<float>(data, size, position), value.y = GetLE<float>(data, size, position + 4);
    value.z = GetLE<float>(data, size, position + 8);
    return position + 12;
  } else if constexpr (FloatVec2<U>) {
    NeedBytes(size, position, 8);
    value.x = GetLE<float>(data, size, position), value.y = GetLE<float>(data, size, position + 4);
    return position + 8;
  } else if constexpr (requires {
                         typename U::value_type;
                         requires FloatVec3<typename U::value_type>;
                       }) {
    // The vector array that encode writes: a one-byte count, then the vectors.
    uint8_t n = GetLE<uint8_t>(data, size, position);
    // Twelve bytes is the encoded size of one vector, whatever sizeof the element type is.
    // Checking the total here means the loop below cannot run off the end halfway.
    NeedBytes(size, int64_t{position} + 1, size_t{n} * 12);
    U out;
    int32_t p = position + 1;
    for (uint8_t i = 0; i < n; ++i) {
      typename U::value_type v{};
      p = DecodeValue(data, size, p, v);
      out.push_back(v);
    }
    // Replaces the old contents instead of appending to them; a count of 0 gives an empty
    // container.
    value = std::move(out);
    return p;
  } else {
    // Matches the branch of EncodeValue that writes nothing, so the position does not move.
    return position;
  }
}

// ---------------- general conversion ----------------

template <class To, class From>
To ChangeType(const From& value) {
  using F = std::remove_cv_t<From>;
  // Comes first so that a value already of the target type is returned as it is, with no trip
  // through text or rounding.
  if constexpr (std::is_same_v<To, F>) {
    return value;
  } else if constexpr (std::is_same_v<To, std::string>) {
    if constexpr (std::is_same_v<F, bool>) {
      // Capitalised, unlike the XML form; the bool parser below ignores case and so reads both.
      return value ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<F>) {
      return NumberText::RoundTrip(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<F> && std::is_signed_v<F>) {
      return NumberText::ToText(value);
    } else if constexpr (std::is_integral_v<F>) {
      std::string s;
      NumberText::AppendUInt(value, s);
      return s;
    } else {
      return std::string(value);
    }
  } else if constexpr (std::is_same_v<To, bool>) {
    if constexpr (std::is_arithmetic_v<F>) {
      return value != 0;
    } else {
      // Only spaces are trimmed, so a tab or a line break around the word makes the conversion
      // fail.
      std::string_view t(value);
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      auto ieq = [&](std::string_view w) {
        if (t.size() != w.size()) return false;
        // Setting bit 32 turns an ASCII capital into its small letter, so w must be given in lower
        // case. 'T' is 84, and 84 | 32 = 116, which is 't'.
        for (size_t i = 0; i < t.size(); ++i)
          if ((t[i] | 32) != w[i]) return false;
        return true;
      };
      if (ieq("true")) return true;
      if (ieq("false")) return false;
      throw std::invalid_argument("ChangeType: \"" + std::string(t) + "\" is not a boolean");
    }
  } else if constexpr (std::is_arithmetic_v<To>) {
    if constexpr (std::is_arithmetic_v<F>) {
      if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(value);
      } else if constexpr (std::is_floating_point_v<F>) {
        // Rounds before the range test, so the rounded value decides. In the default rounding mode
        // 2.5 gives 2 and 3.5 gives 4; for uint8_t, 255.4 gives 255 but 255.5 rounds to 256 and
        // throws.
        double r = std::nearbyint(static_cast<double>(value));
        // Written as a negated "inside the range" test because NaN fails both comparisons and so
        // ends in the throw; testing for "outside" would let NaN through to the cast.
        if (!(r >= static_cast<double>(std::numeric_limits<To>::min()) &&
              r <= static_cast<double>(std::numeric_limits<To>::max())))
          throw std::out_of_range("ChangeType: value out of range");
        return static_cast<To>(r);
      } else {
        // Compares by mathematical value, so -1 to an unsigned type throws where a cast would wrap
        // to a large number.
        if (!std::in_range<To>(value)) throw std::out_of_range("ChangeType: value out of range");
        return static_cast<To>(value);
      }
    } else {
      std::string_view t(value);
      if constexpr (std::is_floating_point_v<To>) {
        auto v = NumberText::ParseDouble(t);
        if (!v) throw std::invalid_argument("ChangeType: \"" + std::string(t) + "\" is not a number");
        return static_cast<To>(*v);
      } else if constexpr (std::is_signed_v<To>) {
        auto v = NumberText::ParseInt64(t);
        if (!v) throw std::invalid_argument("ChangeType: \"" + std::string(t) + "\" is not an integer");
        // Parsing is done in 64 bits and narrowed here, which separates the two errors: "abc" is
        // an invalid argument, while "300" for int8_t is out of range.
        if (!std::in_range<To>(*v)) throw std::out_of_range("ChangeType: value out of range");
        return static_cast<To>(*v);
      } else {
        auto v = NumberText::ParseUInt64(t);
        if (!v) throw std::invalid_argument("ChangeType: \"" + std::string(t) + "\" is not an integer");
        if (!std::in_range<To>(*v)) throw std::out_of_range("ChangeType: value out of range");
        return static_cast<To>(*v);
      }
    }
  } else {
    static_assert(kNever<To>, "ChangeType converts between numbers, bools and texts");
  }
}

// ---------------- binary object form ----------------
//   "MJBO" 01, record name (u16 length + bytes), then the record's value.
//   A value is a tag byte and its data:
//     0 null | 1 bool (1) | 2 signed (i64) | 3 unsigned (u64) | 4 float (f64) | 5 text (u32 + bytes)
//     6 list (u32 count + values) | 7 map (u32 count + (text, value)...) | 8 record (u16 count + (text, value)...)

enum class BinTag : uint8_t { Null = 0, Bool, Signed, Unsigned, Float, Text, List, Map, Record };

// Builds the tagged form in out, which is public so that BinarySerialize can put the header in
// before the first value. A record with one int field a = 5 becomes 08, 01 00, 01 00 'a', 02 and
// eight bytes for 5, which makes 15 bytes.
class BinWriter {
 public:
  std::vector<uint8_t> out;
  void Tag(BinTag t) { out.push_back(static_cast<uint8_t>(t)); }
  // The width of the length is not recorded in the data, so the reader must pass the same
  // shortLen: true for record and field names, false for text values and map keys.
  void Text(std::string_view s, bool shortLen) {
    if (shortLen) {
      if (s.size() > 65535) throw std::overflow_error("BinarySerialize: name longer than 65535 bytes");
      PutLE(out, static_cast<uint16_t>(s.size()));
    } else {
      if (s.size() > 0xFFFFFFFFu) throw std::overflow_error("BinarySerialize: text too long");
      PutLE(out, static_cast<uint32_t>(s.size()));
    }
    out.insert(out.end(), s.begin(), s.end());
  }

  // Writes one tag and its data, calling itself for nested values. The order of the tests matters
  // where types overlap: bool is also integral, so it must be caught before the integer branches.
  template <class T>
  void Value(const T& v) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
      Tag(BinTag::Bool);
      out.push_back(v ? 1 : 0);
    } else if constexpr (std::is_same_v<U, std::string>) {
      Tag(BinTag::Text);
      Text(v, false);
    } else if constexpr (std::is_floating_point_v<U>) {
      Tag(BinTag::Float);
      PutLE(out, static_cast<double>(v));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
      Tag(BinTag::Signed);
      // Widened to 64 bits, so a field can later change its integer width and old bytes still read
      // if the number fits. The cost is 9 bytes for each integer, including those in lists.
      PutLE(out, static_cast<int64_t>(v));
    } else if constexpr (std::is_integral_v<U>) {
      Tag(BinTag::Unsigned);
      PutLE(out, static_cast<uint64_t>(v));
    } else if constexpr (std::is_enum_v<U>) {
      Tag(BinTag::Signed);
      // Enums are stored by number, so a constant can be renamed but not renumbered without
      // changing what old bytes mean. The XML form stores the names of registered enums instead.
      PutLE(out, static_cast<int64_t>(v));
    } else if constexpr (mj::reflect::IsOptionalLike<U>::value) {
      // A present value gets no tag of its own and looks just like a plain one, so turning a plain
      // field into an optional one keeps old bytes readable. The reverse works only where no Null
      // was stored.
      if (v)
        Value(*v);
      else
        Tag(BinTag::Null);
    } else if constexpr (mj::reflect::IsVectorLike<U>::value) {
      Tag(BinTag::List);
      PutLE(out, static_cast<uint32_t>(v.size()));
      for (const auto& e : v) Value(e);
    } else if constexpr (mj::reflect::IsMapLike<U>::value) {
      // Keys are written as bare text without a tag, so the form has no place for other key types.
      static_assert(std::is_same_v<typename U::key_type, std::string>, "maps need text keys");
      Tag(BinTag::Map);
      PutLE(out, static_cast<uint32_t>(v.size()));
      for (const auto& [k, e] : v) {
        Text(k, false);
        Value(e);
      }
    } else if constexpr (mj::reflect::Record<U>) {
      Tag(BinTag::Record);
      PutLE(out, static_cast<uint16_t>(mj::reflect::FieldCount<U>()));
      mj::reflect::ForEachField(v, [&](std::string_view name, const auto& f) {
        Text(name, true);
        Value(f);
      });
    } else if constexpr (mj::reflect::StructLike<U>) {
      Tag(BinTag::Record);
      // The count stands before the fields, so this first pass only counts and the second one
      // writes.
      uint16_t n = 0;
      mj::reflect::ForEachStructField(v, [&](std::string_view, const auto&) { ++n; });
      PutLE(out, n);
      mj::reflect::ForEachStructField(v, [&](std::string_view name, const auto& f) {
        Text(name, true);
        Value(f);
      });
    } else {
      static_assert(kNever<U>, "type cannot be serialised: register it with MJ_RECORD");
    }
  }
};

// A forward cursor over bytes it does not own; the buffer must outlive the reader. p_ never passes
// n_, because reads go through Need before they advance, and Left relies on that to avoid wrapping
// below zero.
class BinReader {
 public:
  BinReader(const uint8_t* data, size_t size) : d_(data), n_(size) {}
  [[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("BinaryDeSerialize: ") + what); }
  size_t Left() const { return n_ - p_; }
  // Compares with what is left instead of adding k to p_, so a large length from the data cannot
  // overflow the sum.
  void Need(size_t k) {
    if (Left() < k) Fail("data ends early");
  }
  uint8_t Byte() {
    Need(1);
    return d_[p_++];
  }
  template <class T>
  T Get() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, d_ + p_, sizeof(T));
    p_ += sizeof(T);
    return v;
  }
  // The length is checked before the string is built, so a false length fails without allocating
  // that much memory.
  std::string Text(bool shortLen) {
    size_t len = shortLen ? Get<uint16_t>() : Get<uint32_t>();
    Need(len);
    std::string s(reinterpret_cast<const char*>(d_ + p_), len);
    p_ += len;
    return s;
  }
  BinTag Tag() {
    uint8_t t = Byte();
    // Refuses bytes above the last tag, so the switch in Skip covers what can arrive here. A new
    // tag must be added at the end of BinTag and this bound moved to it.
    if (t > static_cast<uint8_t>(BinTag::Record)) Fail("unknown value tag");
    return static_cast<BinTag>(t);
  }
  void Expect(BinTag got, BinTag want) {
    if (got != want) Fail("value of another type");
  }
  // Skips a value of a field that the record type does not have.
  void Skip(BinTag t, int depth) {
    // The caller has already read the tag t. Depth guards the call stack, since each nested list,
    // map or record in the data costs one more recursion.
    if (depth > KivJson::kMaxDepth) Fail("nesting too deep");
    switch (t) {
      case BinTag::Null: return;
      case BinTag::Bool: Byte(); return;
      case BinTag::Signed:
      case BinTag::Unsigned:
      case BinTag::Float: Need(8), p_ += 8; return;
      case BinTag::Text: Text(false); return;
      case BinTag::List: {
        uint32_t n = Get<uint32_t>();
        // The count needs no test of its own: each round consumes at least a tag byte, so a false
        // count soon runs into "data ends early".
        for (uint32_t i = 0; i < n; ++i) Skip(Tag(), depth + 1);
        return;
      }
      case BinTag::Map: {
        uint32_t n = Get<uint32_t>();
        for (uint32_t i = 0; i < n; ++i) {
          Text(false);
          Skip(Tag(), depth + 1);
        }
        return;
      }
      case BinTag::Record: {
        uint16_t n = Get<uint16_t>();
        for (uint16_t i = 0; i < n; ++i) {
          Text(true);
          Skip(Tag(), depth + 1);
        }
        return;
      }
    }
  }

  // Reads the tag first, then lets the type of v decide which tags it accepts. Integers accept
  // both integer tags, but a floating-point field does not accept an integer, so changing a field
  // from int to float makes old bytes fail.
  template <class T>
  void Value(T& v, int depth) {
    using U = std::remove_cv_t<T>;
    if (depth > KivJson::kMaxDepth) Fail("nesting too deep");
    BinTag t = Tag();
    if constexpr (mj::reflect::IsOptionalLike<U>::value) {
      if (t == BinTag::Null) {
        v.reset();
        return;
      }
      // The tag just read belongs to the inner value, as the writer adds none for the optional.
      // Stepping back one byte lets the nested call read it again.
      --p_;
      using E = std::remove_cv_t<typename mj::reflect::IsOptionalLike<U>::inner>;
      // Filled as a local and handed over afterwards, so v is not touched if the inner value
      // fails. E must be default constructible and movable.
      E inner{};
      Value(inner, depth + 1);
      if constexpr (std::is_same_v<U, std::optional<E>>)
        v = std::move(inner);
      else if constexpr (std::is_same_v<U, std::shared_ptr<E>>)
        v = std::make_shared<E>(std::move(inner));
      else
        v.reset(new E(std::move(inner)));
    } else if constexpr (std::is_same_v<U, bool>) {
      Expect(t, BinTag::Bool);
      v = Byte() != 0;
    } else if constexpr (std::is_same_v<U, std::string>) {
      Expect(t, BinTag::Text);
      v = Text(false);
    } else if constexpr (std::is_floating_point_v<U>) {
      Expect(t, BinTag::Float);
      v = static_cast<U>(Get<double>());
    } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
      using I = typename std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>, std::type_identity<U>>::type;
      if (t == BinTag::Signed) {
        int64_t x = Get<int64_t>();
        // Tests against the type's own range, so a stored 200 fits uint8_t but not int8_t. For an
        // enum this is the range of its underlying type; a number without a named constant is
        // accepted.
        if (!std::in_range<I>(x)) Fail("integer out of range");
        v = static_cast<U>(x);
      } else if (t == BinTag::Unsigned) {
        uint64_t x = Get<uint64_t>();
        if (!std::in_range<I>(x)) Fail("integer out of range");
        v = static_cast<U>(x);
      } else {
        Fail("value of another type");
      }
    } else if constexpr (mj::reflect::IsVectorLike<U>::value) {
      Expect(t, BinTag::List);
      uint32_t n = Get<uint32_t>();
      // An element takes at least its tag byte, so a count above the bytes left cannot be right
      // and is refused before the loop.
      if (n > Left()) Fail("list longer than the data");
      U out;
      for (uint32_t i = 0; i < n; ++i) {
        typename U::value_type e{};
        Value(e, depth + 1);
        out.push_back(std::move(e));
      }
      v = std::move(out);
    } else if constexpr (mj::reflect::IsMapLike<U>::value) {
      Expect(t, BinTag::Map);
      uint32_t n = Get<uint32_t>();
      if (n > Left()) Fail("map longer than the data");
      U out;
      for (uint32_t i = 0; i < n; ++i) {
        std::string k = Text(false);
        typename U::mapped_type e{};
        Value(e, depth + 1);
        // When a key occurs twice in the data, the later value replaces the earlier one.
        out[std::move(k)] = std::move(e);
      }
      v = std::move(out);
    } else if constexpr (mj::reflect::Record<U> || mj::reflect::StructLike<U>) {
      Expect(t, BinTag::Record);
      uint16_t n = Get<uint16_t>();
      // Driven by the names in the data, not by the order of the fields in the type, so fields can
      // be reordered, added or removed. Fields the data does not name keep the value v came with.
      for (uint16_t i = 0; i < n; ++i) {
        std::string name = Text(true);
        bool found = false;
        auto visit = [&](std::string_view fname, auto& f) {
          // The found test stops a second match from reading again, since the value's bytes are
          // already consumed by then.
          if (!found && fname == name) {
            found = true;
            Value(f, depth + 1);
          }
        };
        if constexpr (mj::reflect::Record<U>)
          mj::reflect::ForEachField(v, visit);
        else
          mj::reflect::ForEachStructField(v, visit);
        // The value of an unknown field must still be consumed, or the next name would be read
        // from the middle of it.
        if (!found) Skip(Tag(), depth + 1);
      }
    } else {
      static_assert(kNever<U>, "type cannot be read back: register it with MJ_RECORD");
    }
  }

  size_t Position() const { return p_; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
};

// The name stored in the header and used as the XML root. Types that are not records share
// "value", so for them the header check cannot tell a list from a number; the tags do that in the
// binary form. Renaming a record makes its stored data unreadable.
template <class T>
std::string_view BinaryName() {
  if constexpr (mj::reflect::Record<T>)
    return mj::reflect::RecordName<T>();
  else
    return "value";
}

template <class T>
std::vector<uint8_t> BinarySerialize(const T& value) {
  BinWriter w;
  w.out = {'M', 'J', 'B', 'O', 1};
  w.Text(BinaryName<T>(), true);
  w.Value(value);
  // out is a member of w and not a local variable, so without std::move it would be copied.
  return std::move(w.out);
}

template <class T>
T BinaryDeserialize(const uint8_t* data, size_t size) {
  BinReader r(data, size);
  // The size is tested first so that memcmp does not read beyond a shorter buffer. The fifth byte
  // must be 1, as BinarySerialize writes it.
  if (size < 5 || std::memcmp(data, "MJBO\x01", 5) != 0) r.Fail("not a serialised object");
  for (int i = 0; i < 5; ++i) r.Byte();
  if (r.Text(true) != BinaryName<T>()) r.Fail("object of another type");
  // Starts from T's defaults, which is what fields absent from the data keep. An exception
  // discards this partly filled object.
  T out{};
  r.Value(out, 0);
  return out;
}

// ---------------- XML form ----------------

void XmlEscape(std::string& out, std::string_view text);
// The parsed element tree behind XmlDeserialize (children by tag, text content).
struct XmlNode {
  std::string tag;
  std::string text;
  std::map<std::string, std::string> attributes;
  std::vector<XmlNode> children;
  // Returns the first child with that tag, so a repeated field element counts once, unlike the
  // binary form where the last one wins. The pointer is into children and is valid only while this
  // node is unchanged.
  const XmlNode* Child(std::string_view name) const {
    for (const XmlNode& c : children)
      if (c.tag == name) return &c;
    return nullptr;
  }
};
XmlNode ParseXmlNode(std::string_view text);

// Appends one element, calling itself for nested values. attrs goes in unchanged, so the caller
// must supply the leading space and do the escaping, as the map branch does.
template <class T>
void XmlWrite(std::string& out, std::string_view tag, const T& v, std::string_view attrs = {}) {
  using U = std::remove_cv_t<T>;
  if constexpr (mj::reflect::IsOptionalLike<U>::value) {
    // An absent value writes no element at all, not an empty one; on reading, a missing field
    // element leaves the field at its default.
    if (v) XmlWrite(out, tag, *v, attrs);
    return;
  } else {
    out += '<';
    out += tag;
    out += attrs;
    out += '>';
    if constexpr (std::is_same_v<U, bool>) {
      // Handled before the arithmetic branch, which would give "True" through ChangeType.
      out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<U, std::string>) {
      XmlEscape(out, v);
    } else if constexpr (std::is_arithmetic_v<U>) {
      out += ChangeType<std::string>(v);
    } else if constexpr (std::is_enum_v<U>) {
      if constexpr (mj::reflect::RegisteredEnum<U>)
        out += mj::reflect::EnumName(v);
      else
        out += NumberText::ToText(static_cast<int64_t>(v));
    } else if constexpr (mj::reflect::IsVectorLike<U>::value) {
      for (const auto& e : v) XmlWrite(out, "item", e);
    } else if constexpr (mj::reflect::IsMapLike<U>::value) {
      for (const auto& [k, e] : v) {
        // The key goes into an attribute because it can hold characters that an element name
        // cannot. Key a with value 1 gives <item key="a">1</item>.
        std::string a = " key=\"";
        XmlEscape(a, k);
        a += '"';
        XmlWrite(out, "item", e, a);
      }
    } else if constexpr (mj::reflect::Record<U>) {
      mj::reflect::ForEachField(v, [&](std::string_view name, const auto& f) { XmlWrite(out, name, f); });
    } else if constexpr (mj::reflect::StructLike<U>) {
      mj::reflect::ForEachStructField(v, [&](std::string_view name, const auto& f) { XmlWrite(out, name, f); });
    } else {
      static_assert(kNever<U>, "type cannot be written as XML: register it with MJ_RECORD");
    }
    out += "</";
    out += tag;
    out += '>';
  }
}

// Fills v from a node that is present; missing elements are dealt with by the record branches,
// which then make no call. Depth counts optionals as well as nested elements.
template <class T>
void XmlRead(const XmlNode& node, T& v, int depth) {
  using U = std::remove_cv_t<T>;
  if (depth > KivJson::kMaxDepth) throw std::runtime_error("XmlDeserialize: nesting too deep");
  if constexpr (mj::reflect::IsOptionalLike<U>::value) {
    using E = std::remove_cv_t<typename mj::reflect::IsOptionalLike<U>::inner>;
    E inner{};
    XmlRead(node, inner, depth + 1);
    if constexpr (std::is_same_v<U, std::optional<E>>)
      v = std::move(inner);
    else if constexpr (std::is_same_v<U, std::shared_ptr<E>>)
      v = std::make_shared<E>(std::move(inner));
    else
      v.reset(new E(std::move(inner)));
  } else if constexpr (std::is_same_v<U, std::string>) {
    v = node.text;
  } else if constexpr (std::is_same_v<U, bool> || std::is_arithmetic_v<U>) {
    try {
      v = ChangeType<U>(node.text);
    } catch (const std::exception& e) {
      // Turns both conversion errors into the one type that callers of XmlDeserialize expect, and
      // adds the tag to show which element failed.
      throw std::runtime_error("XmlDeserialize: <" + node.tag + ">: " + e.what());
    }
  } else if constexpr (std::is_enum_v<U>) {
    if constexpr (mj::reflect::RegisteredEnum<U>) {
      // Tries the constant's name first and falls through to the number, which covers both forms
      // that XmlWrite produces for enums. Text that is neither fails in the number conversion.
      if (auto e = mj::reflect::EnumParse<U>(node.text)) {
        v = *e;
        return;
      }
    }
    std::underlying_type_t<U> raw{};
    XmlRead(node, raw, depth + 1);
    v = static_cast<U>(raw);
  } else if constexpr (mj::reflect::IsVectorLike<U>::value) {
    U out;
    // Children are taken in document order without looking at their tags, so the name "item"
    // matters only to the writer.
    for (const XmlNode& c : node.children) {
      typename U::value_type e{};
      XmlRead(c, e, depth + 1);
      out.push_back(std::move(e));
    }
    v = std::move(out);
  } else if constexpr (mj::reflect::IsMapLike<U>::value) {
    U out;
    for (const XmlNode& c : node.children) {
      auto k = c.attributes.find("key");
      if (k == c.attributes.end()) throw std::runtime_error("XmlDeserialize: map item without a key");
      typename U::mapped_type e{};
      XmlRead(c, e, depth + 1);
      out[k->second] = std::move(e);
    }
    v = std::move(out);
  } else if constexpr (mj::reflect::Record<U>) {
    mj::reflect::ForEachField(v, [&](std::string_view name, auto& f) {
      // Looks up each field of the type by name, so elements the type does not know are ignored
      // and the order of elements does not matter.
      if (const XmlNode* c = node.Child(name)) XmlRead(*c, f, depth + 1);
    });
  } else if constexpr (mj::reflect::StructLike<U>) {
    mj::reflect::ForEachStructField(v, [&](std::string_view name, auto& f) {
      if (const XmlNode* c = node.Child(name)) XmlRead(*c, f, depth + 1);
    });
  } else {
    static_assert(kNever<U>, "type cannot be read from XML: register it with MJ_RECORD");
  }
}

// An absent value gives an empty text, which StaticExpansion::XmlDeserialize turns back into
// nothing. A present one is unwrapped first, so the root carries the inner type's name.
template <class T>
std::string XmlSerialize(const T& value) {
  if constexpr (mj::reflect::IsOptionalLike<T>::value) {
    if (!value) return {};
    return XmlSerialize(*value);
  } else {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
    XmlWrite(out, BinaryName<T>(), value);
    return out;
  }
}

// The root's tag must equal the name XmlSerialize wrote, which catches XML of another record
// before its fields are matched. Without this test such input could yield an object holding only
// defaults.
template <class T>
T XmlDeserialize(std::string_view text) {
  XmlNode root = ParseXmlNode(text);
  if (root.tag != BinaryName<T>())
    throw std::runtime_error("XmlDeserialize: root element <" + root.tag + "> is not <" + std::string(BinaryName<T>()) +
                             ">");
  T out{};
  XmlRead(root, out, 0);
  return out;
}

}  // namespace KivUtils::serial
