#include "assets/MAssetBundleManifest.h"

#include <algorithm>
#include <stdexcept>

#include "assets/AssetPaths.h"
#include "assets/AssetThread.h"
#include "core/KivLoadingAgent.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace KivBundle {

namespace {
// One entry's text. A length that runs past the end of the file is an error: the byte
// buffer's own string read answers "" there, which would read as an empty entry.
std::string ReadEntry(KivUtils::ByteArray& bytes) {
  if (bytes.BytesAvailable() < 4) throw std::out_of_range("manifest: no entry length");
  const int32_t at = bytes.Position();
  const int32_t n = bytes.ReadInt();
  if (n < 0 || n > bytes.BytesAvailable()) throw std::out_of_range("manifest: entry runs past the end");
  bytes.Position(at);
  return bytes.ReadUTFString();
}
}  // namespace

std::unique_ptr<MAssetBundleManifest> MAssetBundleManifest::_instance;

MAssetBundleManifest* MAssetBundleManifest::Instance() {
  if (!_instance) _instance = std::make_unique<MAssetBundleManifest>();
  return _instance.get();
}

MAssetBundleManifest* MAssetBundleManifest::Current() { return _instance.get(); }

void MAssetBundleManifest::Initilize(const std::string& rootPath, const std::string& file, Action action) {
  Instance()->init(rootPath, file, std::move(action));
}

void MAssetBundleManifest::Dispose() {
  if (!_instance) return;
  _instance->clear();
  _instance.reset();
}

void MAssetBundleManifest::init(const std::string& rootPath, const std::string& file, Action action) {
  _completeFlag = false;
  _action = std::move(action);
  ++_generation;
  std::string name = file + ManifestSuffix;
  if (engine::Application::isMobilePlatform()) name = engine::LowerAscii(name);
  auto bytes = KivFile::FileProxy::LoadFileBytes(JoinPath(rootPath, name), name);
  if (!bytes || bytes->empty()) {
    engine::Debug::LogError("manifest " + name + ": " + (bytes ? "the file is empty" : "the file cannot be read"));
    Finish(false);
    return;
  }
  _bytearray = std::make_unique<KivUtils::ByteArray>(std::move(*bytes));
  _index = 0;
  try {
    _resCount = _bytearray->ReadInt();
  } catch (const std::exception&) {
    _resCount = -1;
  }
  // Every entry takes at least its four-byte length, so a count the rest of the file cannot
  // hold is refused at once rather than read entry by entry.
  if (_resCount >= 0 && _resCount > _bytearray->BytesAvailable() / 4) _resCount = -1;
  if (_resCount < 0) {
    // A count that is negative, too large for the file, or a file too short to hold one, is no
    // manifest.
    engine::Debug::LogError("manifest " + name + ": bad entry count");
    _bytearray.reset();
    Finish(false);
    return;
  }
  AssetThread::LoadFileFromAnsyc(parserManifest());
}

void MAssetBundleManifest::Finish(bool success) {
  if (success) _completeFlag = true;
  _bytearray.reset();
  Action action = std::move(_action);
  _action = nullptr;
  if (action) action(this, success);
}

engine::Task MAssetBundleManifest::parserManifest() {
  const uint64_t generation = _generation;
  co_await engine::EndOfFrame{};
  while (generation == _generation && _bytearray) {
    if (_index >= _resCount) {
      Finish(true);
      co_return;
    }
    for (int32_t n = 0; n < OneFrameParse && _index < _resCount; ++n) {
      std::string text;
      try {
        text = ReadEntry(*_bytearray);
      } catch (const std::exception&) {
        engine::Debug::LogError("manifest: the file ends before entry " + std::to_string(_index + 1));
        Finish(false);
        co_return;
      }
      // Only an empty entry holds no JSON value at all: it is skipped but counted. Any other
      // text reads as the JSON reader reads it (white space alone is the text "null", which is
      // no entry).
      if (!text.empty()) {
        KivJson::JsonData entry = KivJson::Json::ToObject(text);
        if (!entry || !parser(entry)) {
          engine::Debug::LogError("manifest: unreadable entry " + std::to_string(_index + 1));
          Finish(false);
          co_return;
        }
      }
      ++_index;
      KivLauncher::KivLoadingAgent::Progress(KivLauncher::KivLoadingAgent::STATE_MANIFEST,
                                             static_cast<float>(static_cast<double>(_index) / _resCount), "Loading...");
      if (_index == _resCount) {
        Finish(true);
        co_return;
      }
    }
    co_await engine::EndOfFrame{};
  }
}

bool MAssetBundleManifest::parser(const KivJson::JsonData& entry) {
  if (entry.GetKind() != KivJson::Kind::Object) return false;
  KivJson::JsonData name = entry.Get("name");
  KivJson::JsonData deps = entry.Get("Dependencies");
  if (!name || name.GetKind() != KivJson::Kind::String) return false;
  if (!deps || deps.GetKind() != KivJson::Kind::Array) return false;
  std::string key = name.ToString();
  if (_manifest.count(key)) return true;  // the first entry of a name wins
  std::vector<std::string> list;
  if (auto elems = deps.GetList()) {
    list.reserve(elems->size());
    for (const auto& e : *elems) list.push_back(e.ToString());
  }
  _manifest.emplace(std::move(key), std::move(list));
  return true;
}

const std::vector<std::string>* MAssetBundleManifest::getAllDependencies(std::string_view abName) const {
  auto it = _manifest.find(std::string(abName));
  return it == _manifest.end() ? nullptr : &it->second;
}

std::optional<std::vector<std::string>> MAssetBundleManifest::GetAllDependencies(std::string_view abName) {
  if (!_instance) return std::nullopt;
  return _instance->getRealDependencies(abName);
}

std::optional<std::vector<std::string>> MAssetBundleManifest::getRealDependencies(std::string_view abName) const {
  const auto* deps = getAllDependencies(abName);
  if (!deps) return std::nullopt;
  std::vector<std::string> result;
  std::vector<std::string> expanded{std::string(abName)};
  recursionGetDependencies(*deps, result, expanded);
  return result;
}

void MAssetBundleManifest::recursionGetDependencies(const std::vector<std::string>& deps,
                                                    std::vector<std::string>& result,
                                                    std::vector<std::string>& expanded) const {
  for (const std::string& d : deps) {
    if (std::find(result.begin(), result.end(), d) == result.end()) result.push_back(d);
    if (std::find(expanded.begin(), expanded.end(), d) != expanded.end()) continue;
    expanded.push_back(d);
    if (const auto* sub = getAllDependencies(d)) recursionGetDependencies(*sub, result, expanded);
  }
}

void MAssetBundleManifest::clear() {
  _manifest.clear();
  ++_generation;
}

}  // namespace KivBundle
