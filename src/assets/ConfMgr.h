#pragma once
// ConfMgr: the game's configuration tables, one per record type (ModelConfig, then ModelInfo),
// read once at start-up and looked up by key for the rest of the run.
//
// A table file is named after its type ("ModelConfig.txt", lower-cased on Android and iOS) and
// found through the file proxy: loose under AppPath::ConfigPath, packaged or in the script
// archive under AppSetting::AbsConfigPath(). Its layout is the byte buffer's: an int32 record
// count, then for each record its key and its JSON object, each a UTF text.
//
// Loading only keeps each record's JSON text: the parse runs as a per-frame task on the task
// host, one step at each end of frame, at most OneFrameParse (300) records a step, reporting
// boot stage 2 after every record. A table always starts in a new step. A record is mapped
// onto its type on the first lookup of its key, then kept and shared; the list and predicate
// lookups see only the records mapped so far.
//
// Damaged tables never stop the load: a missing file is skipped, a negative count reads as an
// empty table, a file that ends before its count keeps the records read so far, and a key that
// repeats within a table keeps its first record. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/ConfBase.h"
#include "foundation/ByteArray.h"
#include "foundation/KivJson.h"
#include "foundation/Reflect.h"
#include "platform/engine/Task.h"

namespace KivUtils {

class ConfMgr {
 public:
  using Complete = std::function<void()>;
  // Receives a table file's text, or nothing.
  using TextCallback = std::function<void(std::optional<std::string>)>;
  using Values = std::map<std::string, KivJson::JsonValue, std::less<>>;

  // One record type that has a table.
  struct RecordType {
    std::type_index type;
    std::string fullName;  // the type's name: the records' key prefix and the table file's stem
    std::function<std::unique_ptr<ConfBase>()> make;
  };
  template <class T>
  static RecordType TypeOf() {
    return RecordType{typeid(T), std::string(NameOf<T>()), [] { return std::unique_ptr<ConfBase>(new T()); }};
  }
  // The record types whose tables are loaded, in load order.
  static const std::vector<RecordType>& RecordTypes();

  // Where a type's table file is looked for.
  struct TableFile {
    std::string fullPath;  // under AppPath::ConfigPath
    std::string relName;   // under AppSetting::AbsConfigPath()
  };
  static TableFile FileOf(std::string_view typeName);

  static constexpr const char* kTableExtension = ".txt";

  // Records read per step of the load.
  int32_t OneFrameParse = 300;

  // The instance, created empty on first use.
  static ConfMgr* Instance();
  // The instance when there is one; never creates it.
  static ConfMgr* Current();
  // Empties the mapped records and drops the instance; a load still running stops.
  static void Release();

  // Starts loading every table on the task host; `complete` runs once all have been read.
  // Calling it again drops every record and starts the load over (the earlier load's
  // `complete` is then never called).
  void Create(Complete complete);

  template <class T>
  static std::shared_ptr<T> Get(std::string_view key) {
    return Instance()->Select<T>(key);
  }
  // The record under the decimal text of `id`, mapped on first use like a key lookup.
  template <class T>
  static std::shared_ptr<T> Get(int32_t id) {
    return Instance()->Select<T>(std::string_view(std::to_string(id)));
  }

  // The record of type T under `key`, mapped on first use; null when the table has no such
  // key or its JSON does not map (a mapping error is reported and retried on the next lookup).
  template <class T>
  std::shared_ptr<T> Select(std::string_view key) {
    return std::static_pointer_cast<T>(SelectRecord(NameOf<T>(), key, &MapRecord<T>));
  }
  // The already mapped record under the decimal text of `id`; never maps.
  template <class T>
  std::shared_ptr<T> Select(int32_t id) {
    return std::static_pointer_cast<T>(FindMapped(NameOf<T>(), std::to_string(id)));
  }
  // Every record of T mapped so far, in the order they were mapped.
  template <class T>
  std::vector<std::shared_ptr<T>> Select() {
    return Select<T>([](const T&) { return true; });
  }
  // The mapped records of T for which `pred(const T&)` holds.
  template <class T, class Pred>
    requires std::is_invocable_r_v<bool, Pred, const T&> std::vector<std::shared_ptr<T>> Select(Pred&& pred) {
      std::vector<std::shared_ptr<T>> out;
      if (const Mapped* m = FindTable(NameOf<T>())) {
        for (const auto& entry : m->records) {
          if (!entry.second) continue;  // a key whose JSON gave no record
          auto rec = std::static_pointer_cast<T>(entry.second);
          if (pred(static_cast<const T&>(*rec))) out.push_back(std::move(rec));
        }
      }
      return out;
    }

  // Whether a mapped record of T exists under the key (records not mapped yet do not count).
  template <class T>
  bool ContainsKey(int32_t id) {
    return FindMapped(NameOf<T>(), std::to_string(id)) != nullptr;
  }
  template <class T>
  bool ContainsKey(std::string_view key) {
    return FindMapped(NameOf<T>(), key) != nullptr;
  }

  // A new T whose fields named by a key of `values` take that value; an empty array leaves its
  // field unset, and a value that does not fit its field is reported and leaves it unset. Each
  // field set is logged as name + " : " + value.
  template <class T>
  static T Create(const Values& values) {
    T rec{};
    mj::reflect::ForEachField(rec, [&](std::string_view name, auto& field) {
      auto it = values.find(name);
      if (it == values.end()) return;
      SetField(name, it->second, [&field](const KivJson::JsonData& node) { KivJson::Json::FillObject(node, field); });
    });
    return rec;
  }

  // Logs "path = <full path> - True" (or False), then hands over the table file's text.
  template <class T>
  void getDataConfig(const TextCallback& callback) {
    DataConfigOf(NameOf<T>(), true, callback);
  }
  // The table file's text of the record's type; nothing (with a log line) when it is missing.
  void getDataConfig(const ConfBase& record, const TextCallback& callback);

  // Empties the mapped records.
  void Dispose();

  // State of the load, for the boot sequence and tests.
  bool isAllComplete() const { return _isAllComplete; }
  // Whether the JSON text of a record not mapped yet is held under the key.
  template <class T>
  bool HasJsonText(std::string_view key) const {
    return _configDataJson.count(JsonKey(NameOf<T>(), key)) != 0;
  }
  size_t JsonTextCount() const { return _configDataJson.size(); }

  ConfMgr() = default;
  ConfMgr(const ConfMgr&) = delete;
  ConfMgr& operator=(const ConfMgr&) = delete;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
  // The mapped records of one type: key -> position, and the records in mapping order.
  struct Mapped {
    TextMap<size_t> index;
    std::vector<std::pair<std::string, std::shared_ptr<ConfBase>>> records;
  };
  using Mapper = std::shared_ptr<ConfBase> (*)(std::string_view json);

  template <class T>
  static const std::string& NameOf() {
    static const std::string name(mj::reflect::RecordName<T>());
    return name;
  }
  template <class T>
  static std::shared_ptr<ConfBase> MapRecord(std::string_view json) {
    std::optional<T> rec = KivJson::Json::ToObject<T>(json);
    if (!rec) return nullptr;
    return std::make_shared<T>(std::move(*rec));
  }
  static std::string JsonKey(std::string_view typeName, std::string_view key);
  static void SetField(std::string_view name, const KivJson::JsonValue& value,
                       const std::function<void(const KivJson::JsonData&)>& assign);

  std::shared_ptr<ConfBase> SelectRecord(const std::string& typeName, std::string_view key, Mapper map);
  std::shared_ptr<ConfBase> FindMapped(const std::string& typeName, std::string_view key) const;
  const Mapped* FindTable(std::string_view typeName) const;
  void DataConfigOf(const std::string& typeName, bool logAlways, const TextCallback& callback);

  engine::Task parserTask(uint64_t generation);
  void OpenNext();
  void ReadRecords();
  void Keep(const std::string& typeName, std::string key, std::string json);
  void ReportProgress() const;

  static inline std::unique_ptr<ConfMgr> _instance;
  // Bumped by every Create and Release, so that the task of an earlier load stops on its own.
  static inline uint64_t _generation = 0;

  TextMap<Mapped> _configData;           // type name -> mapped records
  TextMap<std::string> _configDataJson;  // type name + "_" + key -> JSON text not mapped yet
  bool _isAllComplete = false;
  int32_t decodeCount = 0;
  int32_t curDecodeIndex = 0;
  int32_t curDataCount = 0;
  int32_t curDataIndex = 0;
  std::unique_ptr<KivUtils::ByteArray> _jsondata;  // the open table's file; null while none is open
  std::unique_ptr<ConfBase> _curConfigObj;         // a fresh record of the open table's type
  Complete _complete;
  std::vector<RecordType> _decodes;
};

}  // namespace KivUtils
