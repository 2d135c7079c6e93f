#pragma once
// KivCommon::Json: the launcher's copy of the JSON reader and writer. It shares the node type
// and the text format with KivJson; the one difference is that a text that does not read is
// reported as an error on the engine log before the reader gives nothing.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KivJson.h"

namespace KivCommon::Json {

using KivJson::DataType;
using KivJson::JsonData;
using KivJson::JsonMapError;
using KivJson::JsonReadError;
using KivJson::JsonTools;
using KivJson::JsonValue;

// Logs a read failure as an engine error.
void LogReadError(const std::exception& e);

class Json {
 public:
  static JsonData ToObject(std::string_view str) {
    try {
      return KivJson::Json::Parse(str);
    } catch (const JsonReadError& e) {
      LogReadError(e);
      return nullptr;
    }
  }
  static JsonValue Deserialize(std::string_view str) {
    try {
      return KivJson::Json::DeserializeOrThrow(str);
    } catch (const JsonReadError& e) {
      LogReadError(e);
      return {};
    }
  }
  static std::string ToJson(const JsonData& obj, bool isUnicode = false) {
    return KivJson::Json::ToJson(obj, isUnicode);
  }
  template <class T>
  static std::string Serialize(const T& obj, bool isUnicode = false) {
    return KivJson::Json::Serialize(obj, isUnicode);
  }
  template <class T>
  static std::string SerializeOmittingAbsent(const T& obj, bool isUnicode = false) {
    return KivJson::Json::SerializeOmittingAbsent(obj, isUnicode);
  }
  // As KivJson's, reading through the logging ToObject above.
  template <class T>
  static std::optional<T> ToObject(std::string_view str) {
    return KivJson::detail::ReadInto<T>(str, [](std::string_view s) { return ToObject(s); });
  }
  template <class T>
  static std::optional<T> TryToObject(std::string_view str, std::string* error = nullptr) {
    return KivJson::detail::TryReadInto<T>(str, error, [](std::string_view s) { return ToObject(s); });
  }
  template <class T>
  static std::optional<T> GetT(const JsonData& jd) {
    return KivJson::Json::GetT<T>(jd);
  }
  template <class T>
  static std::optional<T> GetObjT(const JsonData& jd) {
    return KivJson::Json::GetObjT<T>(jd);
  }
};

}  // namespace KivCommon::Json
