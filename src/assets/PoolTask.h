#pragma once
// Pool tasks: the pending load of one resource id. The first request of an id that has no pool
// starts the bundle load; later requests of the id join the task; when the load reports back
// the task makes the pool and serves every waiting request once, in request order.
//
// PoolTaskMgr keeps the tasks by lower-cased resource id.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "assets/KivAsset.h"
#include "assets/PoolTypes.h"
#include "platform/engine/Lifetime.h"

namespace KivBundle {

class BasePool;

// One waiting request.
struct PoolTaskHandle {
  PoolObjectCallback handle;
  bool isCreatePool = false;
  PoolAssetCallback assetHandle;
  std::string assetId;
};

class BasePoolTask {
 public:
  BasePoolTask(std::string resId, PoolType type, int32_t userInterval, int32_t poolCount, PoolUseType puType);
  virtual ~BasePoolTask() = default;

  // Raises `type` to `t` when `t` is larger.
  virtual void changeType(PoolType t);
  // A request without a callback is not recorded.
  virtual void AddHandle(PoolType t, PoolObjectCallback handle, bool isCreatePool);
  // Removes the first handle whose object callback is the same as `handle`.
  virtual void RemoveHandle(const PoolObjectCallback& handle);
  virtual void RemoveHandle(const PoolAssetCallback& handle);
  virtual void AddHandle(PoolType t, const std::string& assetId, PoolAssetCallback handle, bool isCreatePool);
  // Makes the pool of the class `puType` selects and registers it; null when the bundle cannot
  // back it or the registry refused it.
  virtual std::shared_ptr<BasePool> createCache(const std::shared_ptr<KivAsset>& obj);
  virtual void ProcessHandle(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj) = 0;

  // The next handle number.
  int32_t ResCount() { return _resCount++; }
  void Dispose();

  std::string resId;
  PoolType type;
  int32_t userInterval;
  int32_t poolCount;
  bool isInit = false;
  PoolUseType puType;

  int32_t handleCount() const { return static_cast<int32_t>(handles.size()); }

 protected:
  // Serves every waiting handle once, in handle-number order; handles added while serving are
  // served too, withdrawn ones are skipped.
  template <class F>
  void ServeHandles(F&& serve);

  int32_t _resCount = 0;
  std::map<int32_t, PoolTaskHandle> handles;
};

// Object requests.
class PrefabPoolTask : public BasePoolTask {
 public:
  using BasePoolTask::BasePoolTask;
  void ProcessHandle(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj) override;

 protected:
  void Serve(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj, bool withMessage,
             bool stamp);
};

// Asset requests.
class ResPoolTask : public BasePoolTask {
 public:
  using BasePoolTask::BasePoolTask;
  void ProcessHandle(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj) override;
};

// PrefabPoolTask without the bundle stamp.
class UIPoolTask : public PrefabPoolTask {
 public:
  using PrefabPoolTask::PrefabPoolTask;
  void ProcessHandle(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj) override;
};

class AltasPoolTask : public ResPoolTask {
 public:
  using ResPoolTask::ResPoolTask;
};

class PoolTaskMgr {
 public:
  static void initilize();
  static PoolTaskMgr* Instance();
  static PoolTaskMgr* Current();
  static void Release();

  // Without an instance (before start-up or after quit) the request is answered at once as a
  // failure.
  static void Load(const std::string& resId, PoolObjectCallback handle, bool isCreatePool, PoolType type,
                   PoolUseType puType, int32_t userTime, int32_t poolCount, bool isBuildIn);
  static void LoadAsset(const std::string& resId, const std::string& assetId, PoolAssetCallback handle,
                        bool isCreatePool, PoolType type, PoolUseType puType, int32_t userTime, int32_t poolCount,
                        bool isBuildIn);
  static void UnLoad(const std::string& resId, const PoolObjectCallback& handle);
  static void UnLoadAsset(const std::string& resId, const PoolAssetCallback& handle);

  void load(const std::string& resId, PoolObjectCallback handle, bool isCreatePool, PoolType type, PoolUseType puType,
            int32_t userTime, int32_t poolCount, bool isBuildIn);
  void loadAsset(const std::string& resId, const std::string& assetId, PoolAssetCallback handle, bool isCreatePool,
                 PoolType type, PoolUseType puType, int32_t userTime, int32_t poolCount, bool isBuildIn);
  void unLoad(const std::string& resId, const PoolObjectCallback& handle);
  void unLoadAsset(const std::string& resId, const PoolAssetCallback& handle);

  // The loader's completion and failure callbacks.
  void OnLoadComplete(const std::string& resId, const std::shared_ptr<KivAsset>& obj);
  void OnLoadFail(const std::string& resId);
  void Complete(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj);

  void addTask(std::shared_ptr<BasePoolTask> task);
  void removeTask(const std::string& resId);
  std::shared_ptr<BasePoolTask> getTask(const std::string& resId) const;
  bool hasTask(const std::string& resId) const;
  std::shared_ptr<BasePoolTask> createTask(const std::string& resId, PoolType type, int32_t userTime,
                                           PoolUseType puType, int32_t poolCount);
  void Dispose();

  int32_t taskCount() const;

  ~PoolTaskMgr();

 private:
  PoolTaskMgr() = default;
  void startLoad(const std::string& resId, bool isBuildIn, bool isPriority);

  static std::unique_ptr<PoolTaskMgr> _instance;
  std::map<std::string, std::shared_ptr<BasePoolTask>> _taskLst;
  mutable std::mutex _lock;
  // Owner of the loader's callbacks: loads that report after Release find nothing to do.
  engine::Lifetime _life;
};

}  // namespace KivBundle
