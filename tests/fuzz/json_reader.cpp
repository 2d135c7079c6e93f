// Feeds arbitrary bytes to the JSON reader, writes back what it read in both escape modes,
// reads that again, and maps it onto a record. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/KivCommonJson.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"

namespace fuzzjson {
struct Inner {
  int32_t Id = 0;
  std::string name;
};
MJ_RECORD(Inner, Id, name)
struct Record {
  int32_t a = 0;
  int64_t b = 0;
  uint8_t c = 0;
  double d = 0;
  float f = 0;
  bool e = false;
  std::string s;
  std::vector<int32_t> list;
  std::map<std::string, std::string> map;
  std::vector<Inner> inner;
  std::optional<Inner> opt;
  KivJson::JsonData raw = nullptr;
};
MJ_RECORD(Record, a, b, c, d, f, e, s, list, map, inner, opt, raw)
}  // namespace fuzzjson

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer runs once per process, before the first parse, so log output does not
  // slow down every input.
  static bool quiet = (engine::Debug::SetConsoleEcho(false), true);
  (void)quiet;
  // The input has no terminating zero, so the reader must keep to the length given here.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  KivJson::JsonData root = KivJson::Json::ToObject(text);
  if (root) {
    std::string plain = KivJson::Json::ToJson(root, false);
    std::string escaped = KivJson::Json::ToJson(root, true);
    // The plain form is read and written again, so the reader also meets the writer's own output.
    KivJson::JsonData again = KivJson::Json::ToObject(plain);
    if (again) KivJson::Json::ToJson(again);
    KivJson::Json::ToObject(escaped);
    if (auto keys = root.GetKeys())
      for (const std::string& k : *keys) root.Get(k).ToString();
    if (auto list = root.GetList())
      for (const KivJson::JsonData& e : *list) e.ToBool();
    std::string error;
    // No try block surrounds these calls, so bad input must come back as a failed result; an
    // exception that escaped would end the run.
    KivJson::Json::TryToObject<fuzzjson::Record>(text, &error);
    KivJson::Json::TryToObject<std::vector<fuzzjson::Inner>>(text, &error);
  }
  // These calls stand outside the test of root, so text that the first reader refused still
  // reaches them.
  KivJson::JsonValue plainValue = KivJson::Json::Deserialize(text);
  KivJson::Json::Serialize(plainValue);
  KivCommon::Json::Json::ToObject(text);
  // Messages recorded for this input are dropped, so they do not pile up over the many inputs run
  // in one process.
  engine::Debug::ClearRecent();
  return 0;
}
