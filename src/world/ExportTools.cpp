/*
 * Turns JSON configuration files into count-prefixed binary files. Both exporters read and parse
 * the source, check the kind of its root node, fill a byte buffer in memory and only then write
 * it, so a rejected source never touches the target. Errors are logged and not reported to the
 * caller.
 */
#include "world/ExportTools.h"

#include <exception>
#include <optional>
#include <vector>

#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "foundation/KivCommonJson.h"
#include "platform/engine/Debug.h"

namespace {

using KivCommon::Json::JsonData;
using Files = KivCommon::Utils::FileUtils;

constexpr const char* kNoFile = "文件不存在";
constexpr const char* kNotParsed = "解析失败，可能是错误的JSon文件";

// The parsed file, or nothing (logged) when there is no such file.
std::optional<JsonData> Read(const std::string& path) {
  if (path.empty() || !Files::IsFileExists(path)) {
    engine::Debug::LogError(kNoFile);
    return std::nullopt;
  }
  return KivCommon::Json::Json::ToObject(Files::LoadFile(path));
}

void Write(const std::string& path, bool isOverride, const KivCommon::Utils::ByteArray& bytes) {
  // Without override, "a.json" is written to "a.json_bin" and the source stays as it is.
  const std::string target = isOverride ? path : path + "_bin";
  try {
    Files::WriteAllBytes(target, bytes.Buffer());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("export: cannot write ") + target + ": " + e.what());
  }
}

// An element that is no object, or has no "Id", gives an empty text, so every record still holds
// two texts and stays aligned for a reader.
std::string IdText(const JsonData& element) {
  if (element.GetKind() != KivJson::Kind::Object) return "";
  JsonData id = element.Get("Id");
  if (!id) return "";
  if (id.HasContent()) return id.ToString();
  return KivCommon::Json::Json::ToJson(id, false);
}

}  // namespace

void ExportList::export_(const std::string& path, bool isOverride) {
  std::optional<JsonData> data = Read(path);
  if (!data) return;
  std::optional<std::vector<JsonData>> list = data->GetList();
  if (!*data || (data->GetKind() != KivJson::Kind::Array && data->GetKind() != KivJson::Kind::Empty)) {
    engine::Debug::LogError(std::string("export: ") + path + " is not a JSON list");
    return;
  }
  KivCommon::Utils::ByteArray bytes;
  // An accepted node that offers no list is exported as an empty one: just the count 0.
  if (!list) list.emplace();
  // A list of two elements gives the count 2 followed by four texts, Id and element in turn.
  bytes.WriteInt(static_cast<int32_t>(list->size()));
  for (const JsonData& element : *list) {
    bytes.WriteUTF(IdText(element));
    bytes.WriteUTF(KivCommon::Json::Json::ToJson(element, false));
  }
  Write(path, isOverride, bytes);
}

void ExportObj::export_(const std::string& path, bool isOverride) {
  std::optional<JsonData> data = Read(path);
  if (!data) return;
  // An empty object reads as a node with no kind yet.
  if (!*data || (data->GetKind() != KivJson::Kind::Object && data->GetKind() != KivJson::Kind::Empty)) {
    engine::Debug::LogError(kNotParsed);
    return;
  }
  // {"a":1,"b":2} gives the count 2, then the texts "1" and "2"; a reader has to know the member
  // order. A node without keys gives just the count 0.
  const std::vector<std::string> keys = data->GetKeys().value_or(std::vector<std::string>{});
  KivCommon::Utils::ByteArray bytes;
  bytes.WriteInt(static_cast<int32_t>(keys.size()));
  for (const std::string& key : keys) bytes.WriteUTF(KivCommon::Json::Json::ToJson(data->Get(key), false));
  Write(path, isOverride, bytes);
}
