#pragma once
// AssetMgr: the one queue through which bundles and built-in resources are loaded. It serves
// one request at a time: the request's path plus its manifest dependencies (one level) go to
// the per-frame loader, parts already cached are locked until the request is done, and when
// every part has reported, every caller waiting for the path receives the path's cached
// KivAsset (null when the bundle could not be loaded). Requests for the path being loaded join
// it; priority requests wait at the head of the queue.
//
// AssetLoader is the static facade over the queue and the cache.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetCallback.h"
#include "assets/KivAsset.h"
#include "assets/LoaderMgr.h"
#include "assets/MAssetBundleManifest.h"
#include "platform/engine/Lifetime.h"

namespace KivBundle {

// (path, asset or null)
using AssetComplete = OwnedCallback<const std::string&, std::shared_ptr<KivAsset>>;
// (part path, parts reported, parts in all)
using AssetProgress = OwnedCallback<const std::string&, int32_t, int32_t>;
using AssetFail = OwnedCallback<const std::string&>;

struct LoaderResources {
  std::string RelativePath;
  friend bool operator==(const LoaderResources& a, const LoaderResources& b) {
    return a.RelativePath == b.RelativePath;
  }
};

struct LoaderItem {
  std::string Path;
  LoadType Type = LoadType::WWW;
  bool IsAsync = true;
  bool IsBuildIn = false;
  bool IsPriority = false;
  AssetComplete Complete;
  AssetProgress Progress;
  AssetFail Fail;
  int32_t ResourceCurrentCount = 0;
  int32_t ResourceTotal = 0;
  std::vector<LoaderResources> resources;
};

class AssetMgr {
 public:
  enum class WorkStatus : int32_t { Loading = 0, Idle = 1 };

  std::string ASSET_FILE_EXTENSION;  // "" : bundle files have no extension

  static AssetMgr* Instance();
  static void Initilize();
  static void Release();
  // The instance when there is one; never creates it.
  static AssetMgr* Current();

  const std::string& RootPath() const { return _resRootPath; }
  WorkStatus Status() const { return _status; }
  MAssetBundleManifest* Manifest() const { return m_Manifest; }

  void initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                     std::function<void(bool)> onComplete);
  bool CheckManifest(const std::string& mainfestPath) const;

  // Loads through the instance; without one (before start-up or after quit) the caller is
  // answered at once with no asset.
  static void SLoad(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                    bool isAsync, bool isBuildIn, bool isPriority);
  void WWW(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress, bool isAsync,
           bool isBuildIn, bool isPriority);
  void DownloadOrCache(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                       bool isAsync, bool isBuildIn);
  void Load(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress, LoadType type,
            bool isAsync, bool isBuildIn, bool isPriority);
  void loadHandler(LoaderItem item);
  std::vector<LoaderResources> getResourcesInfo(const std::string& path, bool isBuildIn) const;
  std::vector<LoaderResources> getDeepDependencies(const std::string& path) const;
  void completeHandler(const std::string& id);
  void currentItemLoadComplete(const std::string& id) { completeHandler(id); }
  void Dispose();

  const LoaderItem& CurrentItem() const { return _loaderCandidateItem; }
  int32_t WaitingCount() const { return static_cast<int32_t>(_loaderWaitingQueue.size()); }
  // Paths of the waiting requests, head first.
  std::vector<std::string> WaitingPaths() const;

  ~AssetMgr();

 private:
  AssetMgr();
  void loadAsync(const std::string& part, const std::string& requestPath);
  void loadSync(const std::string& part, const std::string& requestPath);
  void partLoaded(const std::string& url);
  void partFailed(const std::string& url, const std::string& reason);

  static std::unique_ptr<AssetMgr> _instance;
  MAssetBundleManifest* m_Manifest = nullptr;
  std::string _resRootPath;
  WorkStatus _status = WorkStatus::Idle;
  LoaderItem _loaderCandidateItem;
  std::deque<LoaderItem> _loaderWaitingQueue;
  std::vector<LoaderItem> _loaderCandidateList;
  bool _issuing = false;          // parts of the current request are being issued
  bool _completePending = false;  // every part reported while they were being issued
  // Owner of the loader callbacks: they go quiet once this queue is gone.
  engine::Lifetime _life;
};

class AssetLoader {
 public:
  static void initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                            std::function<void(bool)> onComplete);
  static void WWW(const std::string& path, AssetComplete complete, AssetFail fail = nullptr,
                  AssetProgress progress = nullptr, bool isAsync = true, bool isBuildIn = false,
                  bool isPriority = false);
  static std::shared_ptr<KivAsset> GetAsset(const std::string& abRes);
  // Nothing: bundles leave the cache only through sweeps.
  static void ReleaseAsset(const std::string& path, bool needClear);
  static void AddAssetRef(const std::string& res);
  static void ClearUnused();
  static void Dispose();
};

}  // namespace KivBundle
