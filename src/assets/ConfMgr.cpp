/*
 * Loads the configuration tables a few records per frame and turns a record into an object only
 * when it is first looked up. Create resets the state and starts parserTask, which alternates
 * between OpenNext and ReadRecords until no table is left, then calls the completion callback.
 * Keep stores each record as JSON text; SelectRecord maps the text on demand and moves the record
 * from `_configDataJson` to `_configData`. The generation number ties a running task to its load,
 * so a newer Create or a Release stops it.
 */
#include "assets/ConfMgr.h"

#include <algorithm>
#include <exception>

#include "assets/AssetThread.h"
#include "assets/ModelConfig.h"
#include "assets/ModelInfo.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivLoadingAgent.h"
#include "core/SettingFiles.h"
#include "foundation/DebugTool.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace KivUtils {

namespace {

// One UTF text of a table file; false when the file ends before the text does. The lengths are
// checked here because the game's byte buffer answers a text that runs past the end with an
// empty text (and empties itself) instead of failing.
bool ReadText(KivUtils::ByteArray& b, std::string& out) {
  if (b.BytesAvailable() < 4) return false;
  const int32_t n = b.ReadInt();
  if (n < 0 || n > b.BytesAvailable()) return false;
  // Steps back over the length, because ReadUTFString reads it again. A text of 5 bytes thus takes
  // 9 in the file.
  b.Position(b.Position() - 4);
  out = b.ReadUTFString();
  return true;
}

const std::string& LoadingTip() {
  static const std::string tip = "Loading...";
  return tip;
}

}  // namespace

const std::vector<ConfMgr::RecordType>& ConfMgr::RecordTypes() {
  // The order here is the loading order, and getDataConfig searches the same list, so a new record
  // type has to be added here to be loaded.
  static const std::vector<RecordType> types = {TypeOf<KivBundle::ModelConfig>(), TypeOf<KivBundle::ModelInfo>()};
  return types;
}

ConfMgr::TableFile ConfMgr::FileOf(std::string_view typeName) {
  const bool mobile = engine::Application::isMobilePlatform();
  std::string name = std::string(typeName) + kTableExtension;
  // On mobile the file name is lower-cased in both paths and `relName` as a whole, while the
  // ConfigPath part of `fullPath` keeps its case.
  if (mobile) name = engine::LowerAscii(name);
  TableFile f;
  f.fullPath = SettingFiles::JoinPath(AppPath::ConfigPath, name);
  f.relName = SettingFiles::JoinPath(AppSetting::AbsConfigPath(), name);
  if (mobile) f.relName = engine::LowerAscii(f.relName);
  return f;
}

ConfMgr* ConfMgr::Instance() {
  if (!_instance) _instance = std::make_unique<ConfMgr>();
  return _instance.get();
}

// Null before the first Instance call and after Release; unlike Instance it creates nothing.
ConfMgr* ConfMgr::Current() { return _instance.get(); }

void ConfMgr::Release() {
  // Raised before the instance goes, so a waiting parserTask sees the change and ends without
  // touching the destroyed members.
  ++_generation;
  if (!_instance) return;
  _instance->Dispose();
  _instance.reset();
}

void ConfMgr::Dispose() { _configData.clear(); }

std::string ConfMgr::JsonKey(std::string_view typeName, std::string_view key) {
  std::string k;
  k.reserve(typeName.size() + 1 + key.size());
  // The type name "T" and key "12" give "T_12", which lets one map hold the texts of all tables.
  k.append(typeName).append(1, '_').append(key);
  return k;
}

// ---- loading ----

void ConfMgr::Create(Complete complete) {
  // The new number makes the task of an earlier, unfinished load stop at its next check, so two
  // tasks do not read into the same state.
  const uint64_t generation = ++_generation;
  _complete = std::move(complete);
  _decodes = RecordTypes();
  decodeCount = static_cast<int32_t>(_decodes.size());
  curDecodeIndex = 0;
  curDataCount = curDataIndex = 0;
  _isAllComplete = false;
  _jsondata.reset();
  // A load starts from nothing: records of an earlier load are neither kept nor mixed in.
  _configData.clear();
  _configDataJson.clear();
  // The first table is opened within this call, but `complete` runs later, from the task, after at
  // least one wait.
  OpenNext();
  KivBundle::AssetThread::LoadFileFromAnsyc(parserTask(generation));
}

void ConfMgr::OpenNext() {
  _jsondata.reset();
  curDataCount = curDataIndex = 0;
  if (curDecodeIndex >= decodeCount) {
    _curConfigObj.reset();
    _isAllComplete = true;
    return;
  }
  const RecordType& type = _decodes[static_cast<size_t>(curDecodeIndex)];
  _curConfigObj = type.make();
  const TableFile file = FileOf(type.fullName);
  // From here on the index names the next table; the open one is at `curDecodeIndex - 1`, which
  // ReadRecords and ReportProgress rely on.
  curDecodeIndex += 1;
  // A missing file leaves `_jsondata` null, and the task moves on to the next table at its next
  // step.
  if (!KivFile::FileProxy::IsFileExists(file.fullPath, file.relName)) return;
  std::optional<KivFile::Bytes> bytes = KivFile::FileProxy::LoadFileBytes(file.fullPath, file.relName);
  if (!bytes) return;  // the proxy has logged why; the table is skipped like a missing one
  _jsondata = std::make_unique<KivUtils::ByteArray>(std::move(*bytes));
  // A file too short for the count is treated like a negative count: logged and read as empty.
  const int32_t count = _jsondata->BytesAvailable() >= 4 ? _jsondata->ReadInt() : -1;
  if (count < 0) {
    engine::Debug::LogError("config table " + file.relName + ": no record count; the table is empty");
  }
  curDataCount = std::max(count, 0);
  // Every record takes at least its two length fields, so a damaged count cannot make the
  // reservation larger than the file.
  const size_t fits = static_cast<size_t>(std::max(0, _jsondata->BytesAvailable())) / 8;
  // A count of 1000000 with 800 bytes left reserves room for only 100 more.
  _configDataJson.reserve(_configDataJson.size() + std::min(static_cast<size_t>(curDataCount), fits));
}

engine::Task ConfMgr::parserTask(uint64_t generation) {
  co_await engine::EndOfFrame{};
  // The instance may be gone after any wait: the generation tells before it is touched.
  while (generation == _generation) {
    if (!_jsondata || curDataCount == 0) {
      OpenNext();
    } else {
      ReadRecords();
    }
    if (_isAllComplete) {
      // Moved out before the call, because the callback may itself call Create or Release, which
      // would replace or destroy the member while it runs. Nothing of the instance is used
      // afterwards.
      Complete complete = std::move(_complete);
      _complete = nullptr;
      if (complete) complete();
      co_return;
    }
    co_await engine::EndOfFrame{};
  }
}

void ConfMgr::ReadRecords() {
  const std::string& typeName = _decodes[static_cast<size_t>(curDecodeIndex - 1)].fullName;
  // At least one record per step, so a setting of zero or less cannot stall the load. With 250
  // records and 100 per step, the steps read 100, 100 and 50.
  const int32_t perStep = std::max<int32_t>(1, OneFrameParse);
  for (int32_t n = 0; n < perStep; ++n) {
    std::string key, json;
    if (!ReadText(*_jsondata, key) || !ReadText(*_jsondata, json)) {
      engine::Debug::LogError("config table " + typeName + ": the file ends at record " +
                              std::to_string(curDataIndex + 1) + " of " + std::to_string(curDataCount) +
                              "; the records before it are kept");
      // Counts the damaged table as finished, so the progress still reaches its full share.
      curDataIndex = curDataCount;
      ReportProgress();
      OpenNext();
      return;
    }
    Keep(typeName, std::move(key), std::move(json));
    curDataIndex += 1;
    // Reported before OpenNext, which resets the counters this calculation divides by.
    ReportProgress();
    if (curDataIndex == curDataCount) {
      OpenNext();
      return;
    }
  }
}

void ConfMgr::Keep(const std::string& typeName, std::string key, std::string json) {
  const Mapped* mapped = FindTable(typeName);
  // Lookups can run between frames of a load and move a record out of the text map, so a repeated
  // key has to be sought in both places.
  const bool repeated = (mapped && mapped->index.count(key) != 0) ||
                        !_configDataJson.try_emplace(JsonKey(typeName, key), std::move(json)).second;
  if (repeated)
    engine::Debug::LogWarning("config table " + typeName + ": key " + key + " repeats; the first record is kept");
}

void ConfMgr::ReportProgress() const {
  const double share = 1.0 / decodeCount;
  // With two tables, record 50 of 100 in the second gives 1/2 + 1/2 × 50/100 = 0.75. Callers must
  // have a table open with a count above zero.
  const double p = static_cast<double>(curDecodeIndex - 1) / decodeCount +
                   share * (static_cast<double>(curDataIndex) / curDataCount);
  KivLauncher::KivLoadingAgent::Progress(KivLauncher::KivLoadingAgent::STATE_CONFIG, static_cast<float>(p),
                                         LoadingTip());
}

// ---- lookups ----

const ConfMgr::Mapped* ConfMgr::FindTable(std::string_view typeName) const {
  auto it = _configData.find(typeName);
  return it == _configData.end() ? nullptr : &it->second;
}

std::shared_ptr<ConfBase> ConfMgr::FindMapped(const std::string& typeName, std::string_view key) const {
  const Mapped* m = FindTable(typeName);
  if (!m) return nullptr;
  auto it = m->index.find(key);
  return it == m->index.end() ? nullptr : m->records[it->second].second;
}

std::shared_ptr<ConfBase> ConfMgr::SelectRecord(const std::string& typeName, std::string_view key, Mapper map) {
  auto table = _configData.find(typeName);
  if (table == _configData.end()) table = _configData.try_emplace(typeName).first;
  Mapped& m = table->second;
  // Later lookups return the same shared object, so a change made by one caller is seen by the
  // others.
  if (auto it = m.index.find(key); it != m.index.end()) return m.records[it->second].second;

  auto json = _configDataJson.find(JsonKey(typeName, key));
  if (json == _configDataJson.end()) return nullptr;
  std::shared_ptr<ConfBase> rec;
  try {
    rec = map(json->second);
  } catch (const std::exception& e) {
    // The text stays, so a later lookup tries again.
    DebugTool::LogString("数据模板[" + typeName + "]解析错误=>" + e.what() + "。" + std::string(key));
    return nullptr;
  }
  // The size before the append is the position the new record gets: with three records held, the
  // index stores 3.
  m.index.emplace(std::string(key), m.records.size());
  m.records.emplace_back(std::string(key), rec);
  // Erased only after the mapping has succeeded; the text is not needed once the object exists.
  _configDataJson.erase(json);
  return rec;
}

void ConfMgr::SetField(std::string_view name, const KivJson::JsonValue& value,
                       const std::function<void(const KivJson::JsonData&)>& assign) {
  // An empty array leaves the field at the value it already has.
  if (const auto* array = value.As<KivJson::JsonArray>(); array && array->empty()) return;
  const std::string json = KivJson::Json::Serialize(value);
  try {
    assign(KivJson::Json::ToObject(json));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(name) + " : " + json + " does not fit the field: " + e.what());
    // The exception ends here, so one unfit value does not stop the record's other fields from
    // being set.
    return;
  }
  const std::string* text = value.As<std::string>();
  engine::Debug::Log(std::string(name) + " : " + (text ? *text : json));
}

void ConfMgr::getDataConfig(const ConfBase& record, const TextCallback& callback) {
  // typeid on a polymorphic reference gives the dynamic type, so a derived record passed as
  // ConfBase finds its own table.
  const std::type_index type = typeid(record);
  for (const RecordType& t : RecordTypes()) {
    if (t.type == type) {
      DataConfigOf(t.fullName, false, callback);
      return;
    }
  }
  engine::Debug::LogError(std::string("config table: no table type for ") + type.name());
  if (callback) callback(std::nullopt);
}

void ConfMgr::DataConfigOf(const std::string& typeName, bool logAlways, const TextCallback& callback) {
  const TableFile file = FileOf(typeName);
  const bool exists = KivFile::FileProxy::IsFileExists(file.fullPath, file.relName);
  if (logAlways) {
    // With `logAlways` a missing file is still passed to LoadFile; without it, a missing file
    // answers nullopt before any loading.
    engine::Debug::Log("path = " + file.fullPath + " - " + (exists ? "True" : "False"));
  } else if (!exists) {
    engine::Debug::Log("path = " + file.fullPath + " - 文件是否存在: false");
    if (callback) callback(std::nullopt);
    return;
  }
  std::optional<std::string> text = KivFile::FileProxy::LoadFile(file.fullPath, file.relName);
  if (callback) callback(std::move(text));
}

}  // namespace KivUtils
