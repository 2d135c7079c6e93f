#pragma once
// KivJson: the system's JSON reader and writer (game copy; the launcher copy is KivCommonJson.h).
//
//   Json::ToObject(text)        the node tree, or nothing (a null JsonData) when the text does not read
//   Json::ToJson(node)          compact text of a node tree
//   Json::Deserialize(text)     plain values (JsonValue)
//   Json::Serialize(value)      compact text of a plain value, a container or a registered record
//   Json::ToObject<T>(text)     a new T filled by field name (std::nullopt when the text does not read)
//   Json::GetT<T>(node), Json::GetObjT<T>(node)
//
// The reader is lenient in the ways stored files and peers rely on: commas are optional and
// repeated commas are ignored; a JSON null reads as the text "null"; a number without "." is a
// 64-bit integer and one that does not parse reads as 0 (so 1e5 reads as 0), except the forms
// the writer gives, which read back as their value: E notation with a signed exponent (1E+20,
// 5E-324) and Infinity, -Infinity and NaN as doubles, integers above the signed 64-bit range as
// unsigned 64-bit integers; an empty object
// `{}` reads as a node of empty kind and is written back as null; text after the first value is
// ignored. Malformed text ends the parse with "nothing", never a loop or a crash: an object or
// array that does not read becomes nothing in its place (a colon where an array element should
// be breaks the array), nesting deeper than 512 levels fails the whole read, and running out of
// text where a character is needed fails the whole read.
//
// Mapping onto records uses the fields registered with MJ_RECORD (foundation/Reflect.h): a
// member without a field is ignored, a field without a member keeps its default. A value that
// cannot be mapped onto its field (a text that is no number for a number field, a fraction for
// an integer field, an array with holes, a non-object for a map) throws JsonMapError naming the
// field; TryToObject reports the same failure without throwing. A field of type JsonData maps
// to nothing (a null node): a node has no fields to fill.
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/ContainerTraits.h"
#include "foundation/KivJsonData.h"
#include "foundation/NumberText.h"
#include "foundation/Reflect.h"

namespace KivJson {

// A plain JSON value as Deserialize gives it: nothing, bool, 64-bit integer, double, text, list
// or map (members in reading order; a repeated name overwrites the earlier value in place).
struct JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>;
struct JsonValue {
  std::variant<std::monostate, bool, int64_t, double, std::string, JsonArray, JsonObject> v;
  bool IsNothing() const;
  template <class T>
  const T* As() const;
  // The member named `key` of a map value, or nullptr.
  const JsonValue* Find(std::string_view key) const;
};
struct JsonMember {
  std::string first;  // the name
  JsonValue second;   // the value
};
inline bool JsonValue::IsNothing() const { return v.index() == 0; }
template <class T>
const T* JsonValue::As() const {
  return std::get_if<T>(&v);
}

// Raised inside the reader when the text runs out where a character is needed, a \u escape is
// not hexadecimal, or the nesting is too deep. Json::ToObject and Deserialize turn it into
// nothing; Json::Parse lets it through.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that cannot be mapped onto its field.
class JsonMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr int kMaxDepth = 512;

namespace detail {

// The writer's output buffer and the JSON string and number rules.
class JsonOut {
 public:
  explicit JsonOut(bool isUnicode, size_t reserve = 256);
  ~JsonOut();
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;
  // Record fields that hold no value (an empty optional or pointer) are left out instead of
  // being written as null.
  bool omitAbsent = false;
  void Raw(char c) {
    if (p_ == end_) Grow(1);
    *p_++ = c;
  }
  void Raw(std::string_view s) {
    if (static_cast<size_t>(end_ - p_) < s.size()) Grow(s.size());
    __builtin_memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void String(std::string_view s);
  void Int(int64_t v);
  void UInt(uint64_t v);
  void Double(double v);
  void Float(float v);
  void Bool(bool b) { Raw(b ? std::string_view("true") : std::string_view("false")); }
  void Null() { Raw(std::string_view("null")); }
  void Tree(const Node* n, int depth);
  std::string Take();
  bool Scalar(const Node* n);

 private:
  void Grow(size_t need);
  void StringUnicode(std::string_view s);
  std::string buf_;
  char* p_ = nullptr;
  char* end_ = nullptr;
  bool unicode_;
  bool leased_ = false;  // buf_ is the thread's reusable buffer, given back on destruction
};

// Path of the value being mapped, for error messages.
struct MapPath {
  std::vector<std::string> parts;
  [[noreturn]] void Fail(const std::string& what) const;
};

// The container and struct traits the reader and writer branch on (foundation/ContainerTraits.h).
using mj::reflect::ColorLike;
using mj::reflect::ForEachStructField;
using mj::reflect::IsMapLike;
using mj::reflect::IsOptionalLike;
using mj::reflect::IsSetLike;
using mj::reflect::IsStdArray;
using mj::reflect::IsVectorLike;
using mj::reflect::StringLike;
using mj::reflect::StructLike;
using mj::reflect::Vec2Like;
using mj::reflect::Vec3Like;
using mj::reflect::Vec4Like;

template <class T>
inline constexpr bool kAlwaysFalse = false;

// ---- writing plain values ----
void WritePlain(JsonOut& out, const JsonValue& v, int depth);

template <class T>
void WriteValue(JsonOut& out, const T& v, int depth) {
  using U = std::remove_cv_t<T>;
  if (depth > kMaxDepth) throw std::length_error("Json.Serialize: nesting deeper than 512 levels");
  if constexpr (std::is_same_v<U, std::nullptr_t> || std::is_same_v<U, std::monostate>) {
    out.Null();
  } else if constexpr (std::is_same_v<U, JsonValue>) {
    WritePlain(out, v, depth);
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    if (v)
      out.String(v);
    else
      out.Null();
  } else if constexpr (StringLike<U>) {
    out.String(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    out.Bool(v);
  } else if constexpr (IsOptionalLike<U>::value) {
    if (v)
      WriteValue(out, *v, depth);
    else
      out.Null();
  } else if constexpr (IsVectorLike<U>::value || IsStdArray<U>::value || IsSetLike<U>::value) {
    out.Raw('[');
    bool first = true;
    for (const auto& e : v) {
      if (!first) out.Raw(',');
      first = false;
      WriteValue(out, e, depth + 1);
    }
    out.Raw(']');
  } else if constexpr (IsMapLike<U>::value) {
    out.Raw('{');
    bool first = true;
    for (const auto& [k, e] : v) {
      if (!first) out.Raw(',');
      first = false;
      if constexpr (StringLike<std::remove_cv_t<std::remove_reference_t<decltype(k)>>>) {
        out.String(k);
      } else if constexpr (std::is_arithmetic_v<std::remove_cv_t<std::remove_reference_t<decltype(k)>>>) {
        std::string t;
        NumberText::AppendInt(static_cast<int64_t>(k), t);
        out.String(t);
      } else {
        static_assert(kAlwaysFalse<U>, "map keys must be texts or numbers");
      }
      out.Raw(':');
      WriteValue(out, e, depth + 1);
    }
    out.Raw('}');
  } else if constexpr (std::is_same_v<U, JsonData>) {
    // A node has no public fields: the writer for nodes is ToJson.
    out.Raw("{}");
  } else if constexpr (mj::reflect::Record<U>) {
    out.Raw('{');
    bool first = true;
    mj::reflect::ForEachField(v, [&](std::string_view name, const auto& f) {
      using F = std::remove_cv_t<std::remove_reference_t<decltype(f)>>;
      if constexpr (IsOptionalLike<F>::value) {
        if (out.omitAbsent && !f) return;
      }
      if (!first) out.Raw(',');
      first = false;
      out.String(name);
      out.Raw(':');
      WriteValue(out, f, depth + 1);
    });
    out.Raw('}');
  } else if constexpr (StructLike<U>) {
    out.Raw('{');
    bool first = true;
    ForEachStructField(v, [&](std::string_view name, const auto& f) {
      if (!first) out.Raw(',');
      first = false;
      out.String(name);
      out.Raw(':');
      WriteValue(out, f, depth + 1);
    });
    out.Raw('}');
  } else if constexpr (std::is_same_v<U, char>) {
    out.String(std::string_view(&v, 1));
  } else if constexpr (std::is_same_v<U, float>) {
    out.Float(v);
  } else if constexpr (std::is_floating_point_v<U>) {
    out.Double(static_cast<double>(v));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    out.Int(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    out.UInt(static_cast<uint64_t>(v));
  } else if constexpr (std::is_enum_v<U>) {
    // An enumeration value is written as its name (its number when it has no registered name).
    if constexpr (mj::reflect::RegisteredEnum<U>) {
      std::string_view name = mj::reflect::EnumName(v);
      if (!name.empty()) {
        out.String(name);
        return;
      }
    }
    std::string t;
    NumberText::AppendInt(static_cast<int64_t>(v), t);
    out.String(t);
  } else {
    static_assert(kAlwaysFalse<U>, "type cannot be written as JSON: register it with MJ_RECORD");
  }
}

// ---- mapping a node onto a value ----
std::string MapText(const Node* n);
bool MapBool(const Node* n);
int64_t MapSigned(const Node* n, int64_t lo, int64_t hi, const MapPath& path);
uint64_t MapUnsigned(const Node* n, uint64_t hi, const MapPath& path);
double MapDouble(const Node* n, const MapPath& path);

// Maps n (never null) into out; false when the mapping gives nothing (a record type without
// fields), in which case out is left as it was.
template <class T>
bool MapInto(const Node* n, T& out, MapPath& path);

template <class T>
bool MapElement(const Node* child, T& out, MapPath& path, std::string part) {
  path.parts.push_back(std::move(part));
  if (!child) path.Fail("no value");
  bool r = MapInto(child, out, path);
  path.parts.pop_back();
  return r;
}

template <class T>
bool MapInto(const Node* n, T& out, MapPath& path) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    out = MapBool(n);
  } else if constexpr (std::is_same_v<U, std::string>) {
    out = MapText(n);
  } else if constexpr (std::is_same_v<U, char>) {
    std::string t = MapText(n);
    if (t.size() != 1) path.Fail("\"" + t + "\" is not one character");
    out = t[0];
  } else if constexpr (std::is_floating_point_v<U>) {
    out = static_cast<U>(MapDouble(n, path));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    out = static_cast<U>(MapSigned(n, std::numeric_limits<U>::min(), std::numeric_limits<U>::max(), path));
  } else if constexpr (std::is_integral_v<U>) {
    out = static_cast<U>(MapUnsigned(n, std::numeric_limits<U>::max(), path));
  } else if constexpr (std::is_enum_v<U>) {
    if constexpr (mj::reflect::RegisteredEnum<U>) {
      std::string t = MapText(n);
      if (auto e = mj::reflect::EnumParse<U>(t)) {
        out = *e;
        return true;
      }
    }
    using I = std::underlying_type_t<U>;
    I raw{};
    MapInto(n, raw, path);
    out = static_cast<U>(raw);
  } else if constexpr (std::is_same_v<U, JsonData>) {
    // A node is a record without fields: it maps to nothing.
    out = JsonData(nullptr);
    return false;
  } else if constexpr (IsOptionalLike<U>::value) {
    using E = std::remove_cv_t<typename IsOptionalLike<U>::inner>;
    E inner{};
    if (MapInto(n, inner, path)) {
      if constexpr (std::is_same_v<U, std::optional<E>>)
        out = std::move(inner);
      else if constexpr (std::is_same_v<U, std::shared_ptr<E>>)
        out = std::make_shared<E>(std::move(inner));
      else
        out.reset(new E(std::move(inner)));
    } else {
      out.reset();
    }
  } else if constexpr (IsVectorLike<U>::value || IsSetLike<U>::value) {
    U result;
    int32_t count = n->count;
    for (int32_t i = 0; i < count; ++i) {
      typename U::value_type e{};
      if (MapElement(GetElement(n, i), e, path, "[" + std::to_string(i) + "]")) {
        if constexpr (IsSetLike<U>::value)
          result.insert(std::move(e));
        else
          result.push_back(std::move(e));
      }
    }
    out = std::move(result);
  } else if constexpr (IsStdArray<U>::value) {
    int32_t count = n->count;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < out.size(); ++i)
      MapElement(GetElement(n, i), out[i], path, "[" + std::to_string(i) + "]");
  } else if constexpr (IsMapLike<U>::value) {
    static_assert(std::is_same_v<typename U::key_type, std::string>, "maps are read with text keys");
    if (n->kind != Kind::Object && n->kind != Kind::Empty) path.Fail("a map needs an object");
    U result;
    if (n->kind == Kind::Object && n->ch) {
      for (uint32_t i = 0; i < n->ch->memberCount; ++i) {
        const Member& m = n->ch->members[i];
        if (!m.listed) continue;
        typename U::mapped_type e{};
        if (MapElement(m.value, e, path, std::string(m.Key()))) result[std::string(m.Key())] = std::move(e);
      }
    }
    out = std::move(result);
  } else if constexpr (mj::reflect::Record<U>) {
    if constexpr (mj::reflect::FieldCount<U>() == 0) {
      return false;
    } else {
      mj::reflect::ForEachField(out, [&](std::string_view name, auto& f) {
        const Member* m = FindMember(n, name);
        if (!m || !m->value) return;
        path.parts.emplace_back(name);
        using F = std::remove_reference_t<decltype(f)>;
        if (!MapInto(m->value, f, path)) {
          if constexpr (std::is_same_v<F, JsonData>)
            f = JsonData(nullptr);
          else
            f = F{};
        }
        path.parts.pop_back();
      });
    }
  } else if constexpr (StructLike<U>) {
    ForEachStructField(out, [&](std::string_view name, auto& f) {
      const Member* m = FindMember(n, name);
      if (!m || !m->value) return;
      path.parts.emplace_back(name);
      MapInto(m->value, f, path);
      path.parts.pop_back();
    });
  } else {
    // Types the reader knows nothing about keep their value.
  }
  return true;
}

// The value of type T that the node maps to; nothing for a null node or a record without
// fields.
template <class T>
std::optional<T> MapNode(const JsonData& jd) {
  if (!jd) return std::nullopt;
  MapPath path;
  T out{};
  if (!MapInto(jd.node(), out, path)) return std::nullopt;
  return out;
}

// A new T filled from the tree that `read` (JsonData(std::string_view)) makes of the text;
// nothing when it gives no tree.
template <class T, class Read>
std::optional<T> ReadInto(std::string_view str, Read&& read) {
  JsonData root = read(str);
  if (!root) return std::nullopt;
  return MapNode<T>(root);
}

// ReadInto with a mapping failure turned into nothing and its message in *error.
template <class T, class Read>
std::optional<T> TryReadInto(std::string_view str, std::string* error, Read&& read) {
  try {
    return ReadInto<T>(str, read);
  } catch (const JsonMapError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace detail

struct JsonTools {
  // The node kind that belongs to a type.
  template <class T>
  static constexpr Kind GetDataType() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
      return Kind::Bool;
    else if constexpr (detail::StringLike<U> || std::is_same_v<U, char>)
      return Kind::String;
    else if constexpr (std::is_arithmetic_v<U>)
      return Kind::Number;
    else if constexpr (detail::IsVectorLike<U>::value || detail::IsStdArray<U>::value || detail::IsSetLike<U>::value ||
                       detail::IsMapLike<U>::value)
      return Kind::Array;
    else if constexpr (mj::reflect::Record<U> || std::is_same_v<U, JsonData> || detail::StructLike<U>)
      return Kind::Object;
    else
      return Kind::Other;
  }
};

class Json {
 public:
  // The node tree of a text, or nothing when the text does not read.
  static JsonData ToObject(std::string_view str);
  // The same, raising JsonReadError instead of giving nothing.
  static JsonData Parse(std::string_view str);
  // Plain values; nothing (an empty JsonValue) when the text does not read.
  static JsonValue Deserialize(std::string_view str);
  static JsonValue DeserializeOrThrow(std::string_view str);

  // Compact text of a node tree. A null node is a caller error (std::invalid_argument); a
  // tree deeper than 512 levels (or one that contains itself) raises std::length_error.
  static std::string ToJson(const JsonData& obj, bool isUnicode = false);

  // Compact text of a value: null, texts, bools, numbers, containers, registered records.
  template <class T>
  static std::string Serialize(const T& obj, bool isUnicode = false) {
    detail::JsonOut out(isUnicode);
    detail::WriteValue(out, obj, 0);
    return out.Take();
  }

  // As Serialize, leaving out record fields that hold no value, so that the text reads back as
  // the same record (a null member would read back as the text "null"). For saved settings.
  template <class T>
  static std::string SerializeOmittingAbsent(const T& obj, bool isUnicode = false) {
    detail::JsonOut out(isUnicode);
    out.omitAbsent = true;
    detail::WriteValue(out, obj, 0);
    return out.Take();
  }

  // A new T filled from the text; nothing when the text does not read. JsonMapError when a
  // value cannot be mapped onto its field.
  template <class T>
  static std::optional<T> ToObject(std::string_view str) {
    return detail::ReadInto<T>(str, [](std::string_view s) { return ToObject(s); });
  }

  // Like ToObject<T>, but a mapping failure gives nothing and its message in *error.
  template <class T>
  static std::optional<T> TryToObject(std::string_view str, std::string* error = nullptr) {
    return detail::TryReadInto<T>(str, error, [](std::string_view s) { return ToObject(s); });
  }

  // The value of type T that the node maps to; nothing for a null node or a record without
  // fields.
  template <class T>
  static std::optional<T> GetT(const JsonData& jd) {
    return detail::MapNode<T>(jd);
  }

  // A new record of type T filled from the object node jd.
  template <class T>
    requires mj::reflect::Record<T>
  static std::optional<T> GetObjT(const JsonData& jd) { return GetT<T>(jd); }

  // Fills an existing record (fields not in the node keep their values).
  template <class T>
  static void FillObject(const JsonData& jd, T& out) {
    if (!jd) return;
    detail::MapPath path;
    detail::MapInto(jd.node(), out, path);
  }
};

}  // namespace KivJson
