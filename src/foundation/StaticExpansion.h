#pragma once
// StaticExpansion: small static helpers other code calls. File reading, a little-endian codec
// for single values, gzip-and-Base64 text, JSON, XML and binary object serialisation of
// registered records, GUID-text ids and MD5, time conversions, colour texts, number texts, text
// tests and enum name tables. ObjectUtils gives the same ids.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/ContainerTraits.h"
#include "foundation/KivJson.h"
#include "foundation/Reflect.h"
#include "foundation/StaticSerial.h"

namespace KivUtils {

// A local date-time: a count from 1970-01-01 00:00 on the device's local clock face.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

class StaticExpansion {
 public:
  // ---- patterns ----
  static constexpr const char* URL = "(http|ftp|https)://";
  static const char* const _superNum[10];

  // ---- files ----
  // The whole file as text (UTF-8, invalid bytes replaced). A missing file raises
  // std::ios_base::failure "This is not a file format string !".
  static std::string ReadFileString(const std::string& filename);
  // An in-memory read stream over the whole file's bytes; same failure.
  static std::istringstream ReadFileStream(const std::string& filename);

  // ---- binary codec of single values (little-endian) ----
  template <class T>
  static std::vector<uint8_t> encode(const T& value) {
    std::vector<uint8_t> out;
    serial::EncodeValue(out, value);
    return out;
  }
  // Reads a value of the type of `value` at `position` and returns the position after it;
  // std::out_of_range when the buffer ends first. Types the codec does not know leave `value`
  // and the position unchanged.
  template <class T>
  static int32_t decode(const std::vector<uint8_t>& buffer, int32_t position, T& value) {
    return serial::DecodeValue(buffer.data(), buffer.size(), position, value);
  }
  static int32_t decode(const std::vector<uint8_t>&, int32_t position, std::nullptr_t) { return position; }

  // ---- compressed text ----
  // Base64 (padded) of a gzip stream of the text's bytes.
  static std::string CompressText(std::string_view text);
  // The reverse; std::invalid_argument for text that is not Base64 of a gzip stream.
  static std::string DecompressText(std::string_view base64);
  static std::string Base64Encode(const uint8_t* data, size_t size);
  static std::vector<uint8_t> Base64Decode(std::string_view text);
  static std::vector<uint8_t> Gzip(const uint8_t* data, size_t size);
  static std::vector<uint8_t> Gunzip(const uint8_t* data, size_t size);
  static std::string Byte2String(const std::vector<uint8_t>& bytes);
  static uint8_t ToByte(int8_t b) { return static_cast<uint8_t>(b); }
  static int8_t ToSByte(uint8_t b) { return static_cast<int8_t>(b); }

  // ---- serialisation ----
  // "" for an absent value, else the JSON text with non-ASCII characters unescaped.
  template <class T>
  static std::string JsonSerialize(const T& value) {
    if constexpr (mj::reflect::IsOptionalLike<T>::value) {
      if (!value) return "";
    }
    return KivJson::Json::Serialize(value, false);
  }
  // Nothing for an empty text or a text that does not read, else the node tree.
  static KivJson::JsonData JsonDeserialize(std::string_view text) {
    if (text.empty()) return nullptr;
    return KivJson::Json::ToObject(text);
  }
  template <class T>
  static std::optional<T> JsonDataDeserialize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return KivJson::Json::ToObject<T>(text);
  }
  // XML text of a registered record: the record name as root element and one element per
  // field (list items as <item>), with an XML declaration naming UTF-16, not indented.
  template <class T>
  static std::string XmlSerialize(const T& value) {
    return serial::XmlSerialize(value);
  }
  // Nothing for an empty text; std::runtime_error for XML that does not fit T.
  template <class T>
  static std::optional<T> XmlDeserialize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return serial::XmlDeserialize<T>(text);
  }
  // A self-describing binary form: a header, then each field by name with a type tag.
  template <class T>
  static std::vector<uint8_t> BinarySerialize(const T& value) {
    return serial::BinarySerialize(value);
  }
  // std::runtime_error for bytes that are not such a form of T.
  template <class T>
  static T BinaryDeSerialize(const std::vector<uint8_t>& bytes) {
    return serial::BinaryDeserialize<T>(bytes.data(), bytes.size());
  }
  // Numbers between numeric types (to an integer: nearest, halves to even; out of range is an
  // error), numeric texts to numbers, anything to text. std::invalid_argument or
  // std::out_of_range when the value does not convert.
  template <class To, class From>
  static To ChangeType(const From& value) {
    return serial::ChangeType<To>(value);
  }

  // ---- ids and hashes ----
  // A new id: 32 random bits, never 0. (Ids made of four hex characters would take only 65,536
  // values and repeat within a few hundred ids; effects and events key running work by id.)
  static int32_t UniqueID();
  // A new random GUID in its text form (32 lower-case hex digits in groups 8-4-4-4-12).
  static std::string NewGuidText();
  // MD5 of the text's bytes as 16 upper-case hex pairs joined by "-".
  static std::string MD5(std::string_view text);
  static uint64_t StringToUInt64(std::string_view text);

  // ---- time ----
  static LocalDateTime Utc2DateTime(int32_t utcSeconds);
  static LocalDateTime Utc2Date(double utcSeconds);
  // Seconds from the local date-time of the Unix epoch to dateTime.
  static double ToUtc(LocalDateTime dateTime);
  // "N天前" when serverTime is whole days after utcTime, else "H小时前" with the hours part.
  static std::string TimeToNow(LocalDateTime serverTime, int64_t utcTime);

  // ---- colour ----
  template <class C>
  static std::string ToRGB(const C& color, bool symbol) {
    return HexBytes({ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b)}, symbol);
  }
  template <class C>
  static std::string ToRGBA(const C& color, bool symbol) {
    return HexBytes({ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b), ChannelByte(color.a)}, symbol);
  }
  template <class C>
  static C ChangeColorBrightness(const C& color, float factor) {
    if (factor < -1) factor = -1;
    if (factor > 1) factor = 1;
    auto adjust = [&](float channel) {
      float c = static_cast<float>(ChannelByte(channel));
      c = factor < 0 ? (1 + factor) * c : (255 - c) * factor + c;
      int v = static_cast<int>(c);
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      return static_cast<float>(v) / 255.0f;
    };
    C out = color;
    out.r = adjust(color.r);
    out.g = adjust(color.g);
    out.b = adjust(color.b);
    out.a = static_cast<float>(ChannelByte(color.a)) / 255.0f;
    return out;
  }
  // A channel clamped to 0..1, times 255, fraction cut off.
  static int ChannelByte(float channel);

  // ---- numbers and characters ----
  // Each decimal digit as its Chinese numeral; std::invalid_argument for a negative number.
  static std::string ToSuperNum(int64_t number);
  // "0" for zero, else digits grouped by three with commas.
  static std::string ToMoney(int32_t number);
  static std::string RandomChineseCharacters(int32_t count);
  // Each UTF-16 unit counts 1, except those outside 7-bit ASCII and "?", which count 2.
  static int32_t ChineseLength(std::string_view text);
  static bool IsAssetBundle(std::string_view text);
  static bool isURL(std::string_view text);

  // ---- enums (registered with MJ_ENUM) ----
  template <class TKey, class TValue, class E>
  static std::map<TKey, TValue> _enumToDictionary(const std::function<TKey(E)>& key,
                                                  const std::function<TValue(E)>& value) {
    static_assert(mj::reflect::RegisteredEnum<E>, "the type must be an enum registered with MJ_ENUM");
    std::map<TKey, TValue> out;
    mj::reflect::ForEachEnumConstant<E>([&](std::string_view, E v) { out.emplace(key(v), value(v)); });
    return out;
  }
  // Each constant of T with the name of a constant of E, to that constant's description (its
  // name when it has none). A name of E that T lacks raises std::invalid_argument.
  template <class T, class E>
  static std::map<T, std::string> EnumToDescript() {
    static_assert(mj::reflect::RegisteredEnum<T> && mj::reflect::RegisteredEnum<E>, "转换和传入参数都必须是枚举类型！");
    std::map<T, std::string> out;
    mj::reflect::ForEachEnumConstant<E>([&](std::string_view name, E v) {
      auto t = mj::reflect::EnumParse<T>(name);
      if (!t) throw std::invalid_argument("EnumToDescript: no constant named " + std::string(name));
      out[*t] = std::string(mj::reflect::EnumDescription(v));
    });
    return out;
  }

 private:
  static std::string HexBytes(std::initializer_list<int> bytes, bool symbol);
};

class ObjectUtils {
 public:
  static int32_t UniqueID() { return StaticExpansion::UniqueID(); }
  // The first eight characters of a new GUID's text read as a little-endian int64.
  static int64_t UniqueLID();
};

}  // namespace KivUtils
