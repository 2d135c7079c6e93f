#pragma once
// LoaderMgr: the per-frame loader of the parts that the request queue issues, one LoaderTask
// each. It is a frame timer: every frame it first delivers the results of the tasks of the
// current batch, and only when none of them is still loading does it start the next batch of
// at most 10 tasks. A task takes its entry from the asset cache, loads a built-in resource at
// once, or has its bundle reader read the bundle over the following frames.
//
// A task whose reader has not answered within ReaderTimeoutMs fails with a time-out reason, so
// one lost read cannot hold back every later batch.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/ABLoad.h"
#include "assets/AssetCallback.h"
#include "assets/KivAsset.h"

namespace KivBundle {

enum class LoadStatus : int32_t { Fail = 0, Loading = 1, Complete = 2 };
enum class LoadType : int32_t { WWW = 0, DownloadOrCache = 1 };

// (id = the request's path, url = the part's path, ...)
using LoaderObjectCallBack = OwnedCallback<const std::string&, const std::string&, std::shared_ptr<KivAsset>>;
using LoaderFail = OwnedCallback<const std::string&, const std::string&, const std::string&>;
using LoaderProgress = OwnedCallback<const std::string&, const std::string&, float>;

struct LoaderDelegate {
  LoaderObjectCallBack OnComplete;
  LoaderProgress OnProgress;
  LoaderFail OnFail;
};

class LoaderTask : public std::enable_shared_from_this<LoaderTask> {
 public:
  explicit LoaderTask(std::string path);

  std::string AddCallback(LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress);
  void RemoveCallback(const std::string& requestId);
  void ClearAllCallback();
  // Starts the load and, for a built-in part, delivers it at once.
  virtual void DoLoad();
  // Starts the load without delivering; true when the result is known now and is to be
  // delivered at once (a built-in part). The loader takes such a task out of its table first.
  bool StartLoad();
  void syncGetAssetBundle(std::shared_ptr<engine::AssetBundle> bundle, const std::string& reason);
  void loadResultHandler(const std::shared_ptr<KivAsset>& asset);
  void DoSyncComplete() { loadResultHandler(_asset); }
  LoadStatus Status() const { return _status; }
  void Status(LoadStatus s) { _status = s; }
  bool IsComplete() const { return _status == LoadStatus::Complete; }
  void Dispose();
  virtual ~LoaderTask() = default;

  std::string reason;
  std::string ParentId;
  std::string Path;
  bool IsAsync = true;
  LoadType Type = LoadType::WWW;
  bool IsBuildIn = false;
  // When DoLoad started the load (TimerMgr clock, ms).
  double StartTime = 0;
  const std::shared_ptr<KivAsset>& asset() const { return _asset; }

 private:
  // Callers by request id, in the order they were added.
  std::vector<std::pair<std::string, LoaderDelegate>> _dicCallBack;
  LoadStatus _status = LoadStatus::Fail;
  std::shared_ptr<ILoad> _load;
  std::shared_ptr<KivAsset> _asset;
};

class LoaderMgr {
 public:
  static constexpr double ReaderTimeoutMs = 30000.0;

  static LoaderMgr* Instance();
  static void initilize();
  static void Dispose();
  static LoaderMgr* Current();

  static std::string LoadObjectAsync(const std::string& id, const std::string& url, LoadType type,
                                     LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress,
                                     bool isBuildin);
  static std::string LoadObject(const std::string& id, const std::string& url, LoadType type,
                                LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress,
                                bool isBuildin);

  void init();
  std::string loadObject(const std::string& id, const std::string& path, bool isAsync, LoadType type,
                         LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress, bool isBuildin);
  void loadbyFrame(float frameTime);
  void ClearAll();

  int32_t frameTotal = 10;
  int32_t frameLoadCount = 0;
  int32_t timerId() const { return _timerId; }
  int32_t taskCount() const { return static_cast<int32_t>(_loadQueue.size()); }
  int32_t batchCount() const { return static_cast<int32_t>(completeLst.size()); }

  ~LoaderMgr();

 private:
  LoaderMgr();
  static std::shared_ptr<LoaderMgr> _instance;
  uint64_t generation_ = 0;  // bumped by ClearAll, so a walk in progress stops

  // The task table in insertion order, with an index by key (ParentId + Path).
  std::list<std::pair<std::string, std::shared_ptr<LoaderTask>>> _loadQueue;
  std::unordered_map<std::string, std::list<std::pair<std::string, std::shared_ptr<LoaderTask>>>::iterator> _index;
  int32_t _timerId = -1;
  std::vector<std::string> completeLst;
  std::vector<std::shared_ptr<LoaderTask>> startScratch_;
};

}  // namespace KivBundle
