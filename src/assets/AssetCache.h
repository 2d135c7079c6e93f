#pragma once
// AssetCache: every bundle and built-in resource the loader has read, one KivAsset per path,
// so that a second request for a path is served from memory. There is no reference count:
// sweeps release the entries that are neither live nor permanent (KivAsset.h). Sweeps run on
// a minute timer (every 10 minutes on Android, 5 on iOS, 1 elsewhere) and after scene loads.
//
// Keys are the lower-cased paths; every lookup, insertion and removal lower-cases its key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/KivAsset.h"

namespace KivBundle {

class AssetCache {
 public:
  static AssetCache* Instance();
  static void initilize();
  static void Dispose();
  // The instance when there is one; never creates it.
  static AssetCache* Current();

  std::shared_ptr<KivAsset> GetObject(std::string_view key) const;
  // Keeps an entry already held under the same key.
  void AddObject(std::shared_ptr<KivAsset> asset);

  static std::shared_ptr<KivAsset> GetAsset(std::string_view abRes);
  static void AddAssetRef(std::string_view res);
  static void ClearUnused();

  // Stamps now every cached bundle of the recursive dependency list of `path` (not `path` itself).
  void updateTimeStrampDeepRef(std::string_view path);
  void ClearUnusedResource(bool immediately);
  // The minute timer's callback.
  void recycleRes(int32_t id, int32_t time);
  void checkUseByTime();
  // The sweep.
  void removeUnUsed();
  void releaseUnUnusedRes();
  void ClearAll();
  void addTimeListener();
  void removeTimeListener();

  int32_t count() const { return static_cast<int32_t>(_objects.size()); }
  int32_t recycleTimer() const { return m_recycleTimer; }
  int32_t recycleTime() const { return m_recycleTime; }
  // Every entry (diagnostics and tests).
  std::vector<std::shared_ptr<KivAsset>> Entries() const;

  ~AssetCache();

 private:
  AssetCache();
  static std::unique_ptr<AssetCache> _instance;

  int32_t m_recycleTimer = -1;
  int32_t m_recycleTime = 1;
  int32_t m_checkTimer = -1;
  int32_t m_checkTime = 1;
  using Map = std::unordered_map<std::string, std::shared_ptr<KivAsset>>;
  Map _objects;
  std::vector<Map::iterator> _clearHelper;
};

}  // namespace KivBundle
