#pragma once
// MAssetBundleManifest: the dependency table of the asset bundles, read once at start-up from
// "<name>.mainfest" next to the bundles. The file is an int32 count followed by that many UTF
// texts (int32 byte length, UTF-8), each a JSON object {"name": ..., "Dependencies": [...]}.
// It is parsed 1000 entries per frame at ends of frames on the task host, reporting boot
// stage 1 after every entry. Names are compared exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/ByteArray.h"
#include "foundation/KivJson.h"
#include "platform/engine/Task.h"

namespace KivBundle {

class MAssetBundleManifest {
 public:
  using Action = std::function<void(MAssetBundleManifest* manifest, bool success)>;

  static constexpr const char* ManifestSuffix = ".mainfest";
  int32_t OneFrameParse = 1000;

  static MAssetBundleManifest* Instance();
  static void Initilize(const std::string& rootPath, const std::string& file, Action action);
  static void Dispose();
  // The instance when there is one; never creates it.
  static MAssetBundleManifest* Current();

  void init(const std::string& rootPath, const std::string& file, Action action);
  engine::Task parserManifest();
  // Adds one entry; false when it is no {"name": text, "Dependencies": array} object.
  bool parser(const KivJson::JsonData& entry);

  // The stored dependency array, or nothing for an unknown name.
  const std::vector<std::string>* getAllDependencies(std::string_view abName) const;
  static std::optional<std::vector<std::string>> GetAllDependencies(std::string_view abName);
  std::optional<std::vector<std::string>> getRealDependencies(std::string_view abName) const;
  void clear();

  int32_t count() const { return static_cast<int32_t>(_manifest.size()); }
  bool completed() const { return _completeFlag; }

 private:
  void recursionGetDependencies(const std::vector<std::string>& deps, std::vector<std::string>& result,
                                std::vector<std::string>& expanded) const;
  void Finish(bool success);

  static std::unique_ptr<MAssetBundleManifest> _instance;
  std::unordered_map<std::string, std::vector<std::string>> _manifest;
  Action _action;
  std::unique_ptr<KivUtils::ByteArray> _bytearray;
  int32_t _index = 0;
  int32_t _resCount = 0;
  bool _completeFlag = false;
  // Bumped by every init and clear, so a parse task of an earlier read stops on its own.
  uint64_t _generation = 0;
};

}  // namespace KivBundle
