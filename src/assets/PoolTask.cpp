/*
 * Answers requests for pooled instances and named assets, from an existing pool when there is one
 * and otherwise after a bundle load. The static entry points check the use type and pass the
 * request to the current manager; load and loadAsset then answer at once, join a waiting task or
 * start a new one. The loader reports to Complete, which lets the task build its pool or keep the
 * bare template, and then drops the task. Callbacks run outside the map's lock, since they may
 * call back into the manager.
 */
#include "assets/PoolTask.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "assets/AssetMgr.h"
#include "assets/BasePool.h"
#include "assets/PoolCacheMgr.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace KivBundle {

std::unique_ptr<PoolTaskMgr> PoolTaskMgr::_instance;

namespace {
// Throws for a value outside the enumeration, for example 6, before a callback is stored or a load
// begins. The caller gets the exception and its callback is not called.
void CheckUseType(PoolUseType puType) {
  if (!IsKnownUseType(puType))
    throw std::invalid_argument("unknown pool use type " + std::to_string(static_cast<int32_t>(puType)));
}

// Runs a caller's callback; what it throws is logged and goes no further.
template <class F>
void Guarded(F&& call) {
  // One failing callback must not stop the others of its batch. An exception that escaped here
  // would end the loop in ServeHandles and skip the erase in Complete, and later requests would
  // join a task whose load has already reported.
  try {
    call();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(e.what()) + "\n");
  } catch (...) {
    engine::Debug::LogError("pool callback failed with a non-standard exception\n");
  }
}

void Fail(const PoolObjectCallback& cb, const std::string& resId) {
  if (!cb.gone()) Guarded([&] { cb(resId, false, nullptr); });
}
void Fail(const PoolAssetCallback& cb, const std::string& resId) {
  if (!cb.gone()) Guarded([&] { cb(resId, false, nullptr); });
}
// Without the pool registry a request fails in the next frame, never inside the call, so a
// caller that asks again from its callback cannot recurse.
template <class Callback>
void FailNextFrame(Callback cb, std::string resId) {
  // A callback that is gone schedules nothing. One that is alive now is tested again by Fail in
  // the next frame, as its owner may have died by then.
  if (cb.gone()) return;
  engine::Player::CallNextFrame([cb = std::move(cb), resId = std::move(resId)] { Fail(cb, resId); });
}
}  // namespace

// ---- BasePoolTask ----

BasePoolTask::BasePoolTask(std::string resId_, PoolType type_, int32_t userInterval_, int32_t poolCount_,
                           PoolUseType puType_)
    : resId(std::move(resId_)), type(type_), userInterval(userInterval_), poolCount(poolCount_), puType(puType_) {}

// Compares the numeric values, so the longest-lived request wins: a UseTime (1) task joined by a
// Global (3) request becomes Global, and a later Level (2) request leaves it so.
void BasePoolTask::changeType(PoolType t) {
  if (static_cast<int32_t>(t) > static_cast<int32_t>(type)) type = t;
}

void BasePoolTask::AddHandle(PoolType t, PoolObjectCallback handle, bool isCreatePool) {
  if (!handle.present()) return;
  changeType(t);
  PoolTaskHandle h;
  h.handle = std::move(handle);
  h.isCreatePool = isCreatePool;
  // The number from ResCount is the map key. It rises with each recorded request, so the map's
  // order is the request order that ServeHandles follows.
  handles.emplace(ResCount(), std::move(h));
}

void BasePoolTask::AddHandle(PoolType t, const std::string& assetId, PoolAssetCallback handle, bool isCreatePool) {
  if (!handle.present()) return;
  changeType(t);
  PoolTaskHandle h;
  h.assetHandle = std::move(handle);
  h.assetId = assetId;
  h.isCreatePool = isCreatePool;
  handles.emplace(ResCount(), std::move(h));
}

void BasePoolTask::RemoveHandle(const PoolObjectCallback& handle) {
  if (!handle.present()) return;
  for (auto it = handles.begin(); it != handles.end(); ++it) {
    if (it->second.handle.present() && it->second.handle.SameAs(handle)) {
      // One call withdraws one request: of equal callbacks under 0, 1 and 2 only 0 goes. The
      // return is also needed because erase has invalidated the iterator.
      handles.erase(it);
      return;
    }
  }
}

void BasePoolTask::RemoveHandle(const PoolAssetCallback& handle) {
  if (!handle.present()) return;
  for (auto it = handles.begin(); it != handles.end(); ++it) {
    if (it->second.assetHandle.present() && it->second.assetHandle.SameAs(handle)) {
      handles.erase(it);
      return;
    }
  }
}

// Builds the pool in three steps that can each fail: a registry must exist, the pool must accept
// the bundle, and the registry must accept the pool. The task's own type, interval and count are
// used, so what joining requests raised in `type` counts here.
std::shared_ptr<BasePool> BasePoolTask::createCache(const std::shared_ptr<KivAsset>& obj) {
  std::shared_ptr<BasePool> pool;
  switch (puType) {
    case PoolUseType::Model: pool = std::make_shared<ModelPool>(); break;
    case PoolUseType::UI: pool = std::make_shared<UIPool>(); break;
    case PoolUseType::Effect: pool = std::make_shared<EffectPool>(); break;
    case PoolUseType::Atlas: pool = std::make_shared<AltasPool>(); break;
    case PoolUseType::Audio: pool = std::make_shared<AudioPool>(); break;
    default: pool = std::make_shared<BasePool>(); break;
  }
  PoolCacheMgr* registry = PoolCacheMgr::Current();
  if (registry == nullptr) return nullptr;
  if (!pool->SetPoolInfo(obj, PoolCacheMgr::PoolRoot(), type, puType, userInterval, poolCount)) return nullptr;
  if (registry->addPool(pool)) return pool;
  // Refused: its objects go, and a pool already registered under the id serves instead.
  const std::string id = pool->PoolName();
  // The id was copied out before this call, so the lookup below does not depend on what Dispose
  // leaves in the pool.
  pool->Dispose();
  return registry->pool(id);
}

template <class F>
void BasePoolTask::ServeHandles(F&& serve) {
  if (handles.empty()) return;
  int32_t key = handles.begin()->first;
  // The loop remembers the key and not the iterator, because a callback may erase the current
  // entry. With handles 0, 1 and 2, if the callback of 0 withdraws 1, upper_bound(0) finds 2 next;
  // a handle added meanwhile gets number 3 and is served last.
  for (auto it = handles.lower_bound(key); it != handles.end(); it = handles.upper_bound(key)) {
    key = it->first;
    PoolTaskHandle h = it->second;  // a copy: the callback may withdraw or add handles
    serve(h);
  }
}

void BasePoolTask::Dispose() {
  handles.clear();
  _resCount = 0;
  resId.clear();
}

// ---- PrefabPoolTask ----

void PrefabPoolTask::ProcessHandle(const std::string& id, bool isScuess, const std::shared_ptr<KivAsset>& obj) {
  Serve(id, isScuess, obj, true, true);
}

void UIPoolTask::ProcessHandle(const std::string& id, bool isScuess, const std::shared_ptr<KivAsset>& obj) {
  Serve(id, isScuess, obj, false, false);
}

// Settles once for the whole batch where instances come from: a pool for a pooled type, or the
// bundle's template for PoolType::None. If neither could be had, `ok` stays false and each live
// request is answered with a failure.
void PrefabPoolTask::Serve(const std::string& id, bool isScuess, const std::shared_ptr<KivAsset>& obj,
                           bool /*withMessage*/, bool stamp) {
  const bool loaded = isScuess && obj != nullptr;
  std::shared_ptr<BasePool> pool;
  std::shared_ptr<engine::Object> content;
  bool ok = false;
  if (loaded && type != PoolType::None) {
    pool = createCache(obj);
    ok = pool != nullptr;
  } else if (loaded) {
    content = obj->Content();
    ok = BasePool::IsObjectTemplate(content);
  }
  ServeHandles([&](const PoolTaskHandle& h) {
    if (!h.handle.present()) {
      // An asset request that joined an object task: this task has no asset to give.
      Fail(h.assetHandle, id);
      return;
    }
    // Tested before spawning, so that no instance is taken for an owner that can no longer receive
    // it.
    if (h.handle.gone()) return;
    if (!ok) {
      Fail(h.handle, id);
      return;
    }
    engine::GameObject* inst = nullptr;
    if (pool) {
      if (!h.isCreatePool) {
        inst = pool->spawn();
        if (inst == nullptr) {
          Fail(h.handle, id);
          return;
        }
      }
    } else {
      inst = BasePool::CloneTemplate(content);
      if (inst == nullptr) {
        Fail(h.handle, id);
        return;
      }
      // An unpooled clone still needs a PoolObj, so that its id and its type None can be read from
      // it later. One that came with the template is reused and its fields are overwritten.
      PoolObj* po = inst->GetComponent<PoolObj>();
      if (po == nullptr) po = inst->AddComponent<PoolObj>();
      po->ResId(id);
      po->Trans(inst->transform());
      po->PType(PoolType::None);
      po->PUType(puType);
    }
    Guarded([&] { h.handle(id, true, inst); });
  });
  if (stamp && obj) obj->updateUseTime();
}

// ---- ResPoolTask ----

void ResPoolTask::ProcessHandle(const std::string& id, bool isScuess, const std::shared_ptr<KivAsset>& obj) {
  std::shared_ptr<BasePool> pool;
  if (isScuess && obj != nullptr) {
    // Named assets are handed out through a pool here, so an unpooled request is raised to the
    // shortest-lived pooled type.
    if (type == PoolType::None) type = PoolType::UseTime;
    pool = createCache(obj);
  }
  ServeHandles([&](const PoolTaskHandle& h) {
    if (!h.assetHandle.present()) {
      // An object request that joined an asset task: there is no template to spawn.
      Fail(h.handle, id);
      return;
    }
    if (h.assetHandle.gone()) return;
    if (!pool) {
      Fail(h.assetHandle, id);
      return;
    }
    // Success means that the pool exists. The asset is passed on unchecked, and it is null for a
    // request that only wanted the pool made.
    std::shared_ptr<engine::Object> asset = h.isCreatePool ? nullptr : pool->LoadAsset(h.assetId);
    Guarded([&] { h.assetHandle(id, true, asset); });
  });
}

// ---- PoolTaskMgr ----

PoolTaskMgr::~PoolTaskMgr() = default;

void PoolTaskMgr::initilize() {
  if (!_instance) _instance.reset(new PoolTaskMgr());
}

PoolTaskMgr* PoolTaskMgr::Instance() {
  initilize();
  return _instance.get();
}

// Does not create a manager, unlike Instance. The static requests go through here, so a request
// made after Release does not bring a manager back.
PoolTaskMgr* PoolTaskMgr::Current() { return _instance.get(); }

void PoolTaskMgr::Release() {
  if (!_instance) return;
  // The static pointer is emptied first, so code that runs during Dispose already sees no current
  // manager.
  std::unique_ptr<PoolTaskMgr> mgr = std::move(_instance);
  mgr->Dispose();
}

void PoolTaskMgr::Load(const std::string& resId, PoolObjectCallback handle, bool isCreatePool, PoolType type,
                       PoolUseType puType, int32_t userTime, int32_t poolCount, bool isBuildIn) {
  CheckUseType(puType);
  if (PoolTaskMgr* mgr = Current()) {
    mgr->load(resId, std::move(handle), isCreatePool, type, puType, userTime, poolCount, isBuildIn);
    return;
  }
  FailNextFrame(std::move(handle), engine::LowerAscii(resId));
}

void PoolTaskMgr::LoadAsset(const std::string& resId, const std::string& assetId, PoolAssetCallback handle,
                            bool isCreatePool, PoolType type, PoolUseType puType, int32_t userTime, int32_t poolCount,
                            bool isBuildIn) {
  CheckUseType(puType);
  if (PoolTaskMgr* mgr = Current()) {
    mgr->loadAsset(resId, assetId, std::move(handle), isCreatePool, type, puType, userTime, poolCount, isBuildIn);
    return;
  }
  FailNextFrame(std::move(handle), engine::LowerAscii(resId));
}

void PoolTaskMgr::UnLoad(const std::string& resId, const PoolObjectCallback& handle) {
  if (PoolTaskMgr* mgr = Current()) mgr->unLoad(resId, handle);
}

void PoolTaskMgr::UnLoadAsset(const std::string& resId, const PoolAssetCallback& handle) {
  if (PoolTaskMgr* mgr = Current()) mgr->unLoadAsset(resId, handle);
}

void PoolTaskMgr::load(const std::string& resIdIn, PoolObjectCallback handle, bool isCreatePool, PoolType type,
                       PoolUseType puType, int32_t userTime, int32_t poolCount, bool isBuildIn) {
  CheckUseType(puType);
  std::string lowered;
  const std::string& resId = engine::LowerAsciiRef(resIdIn, lowered);
  if (!ServesObjects(puType)) {
    Fail(handle, resId);
    return;
  }
  if (PoolCacheMgr::HasPool(resId)) {
    // Returning before GetObject keeps an instance from being spawned with nobody to take it.
    if (handle.gone()) return;
    engine::GameObject* inst = isCreatePool ? nullptr : PoolCacheMgr::GetObject(resId);
    if (!isCreatePool && inst == nullptr) {
      // The pool serves no objects (an asset pool of the same id).
      Fail(handle, resId);
      return;
    }
    Guarded([&] { handle(resId, true, inst); });
    return;
  }
  if (std::shared_ptr<BasePoolTask> task = getTask(resId)) {
    task->AddHandle(type, std::move(handle), isCreatePool);
    return;
  }
  // The first request fixes the use type, interval, count and task class; those that join can only
  // raise the pool type. A request without a callback records no handle, yet the load still starts
  // and the task can make its pool.
  std::shared_ptr<BasePoolTask> task = createTask(resId, type, userTime, puType, poolCount);
  task->AddHandle(type, std::move(handle), isCreatePool);
  // Registered before the load starts, so a completion reported from inside that call would still
  // find the task.
  addTask(task);
  startLoad(resId, isBuildIn, puType == PoolUseType::UI);
}

void PoolTaskMgr::loadAsset(const std::string& resIdIn, const std::string& assetId, PoolAssetCallback handle,
                            bool isCreatePool, PoolType type, PoolUseType puType, int32_t userTime, int32_t poolCount,
                            bool isBuildIn) {
  CheckUseType(puType);
  const std::string resId = engine::LowerAscii(resIdIn);
  if (!ServesAssets(puType)) {
    Fail(handle, resId);
    return;
  }
  if (PoolCacheMgr::HasPool(resId)) {
    if (handle.gone()) return;
    std::shared_ptr<engine::Object> asset = isCreatePool ? nullptr : PoolCacheMgr::GetAsset(resId, assetId);
    Guarded([&] { handle(resId, true, asset); });
    return;
  }
  if (std::shared_ptr<BasePoolTask> task = getTask(resId)) {
    task->AddHandle(type, assetId, std::move(handle), isCreatePool);
    return;
  }
  std::shared_ptr<BasePoolTask> task = createTask(resId, type, userTime, puType, poolCount);
  task->AddHandle(type, assetId, std::move(handle), isCreatePool);
  addTask(task);
  startLoad(resId, isBuildIn, false);
}

void PoolTaskMgr::startLoad(const std::string& resId, bool isBuildIn, bool isPriority) {
  CallbackOwner owner = CallbackOwner::Token(_life.token());
  // The callbacks capture the id and not the manager, and look up the current one when they run.
  // The token ties them to this manager's life, which ends in Dispose, so a load begun before
  // Release is not meant for a manager created later.
  AssetComplete complete(owner, [resId](const std::string&, std::shared_ptr<KivAsset> asset) {
    if (PoolTaskMgr* mgr = Current()) mgr->OnLoadComplete(resId, asset);
  });
  AssetFail fail(owner, [resId](const std::string&) {
    if (PoolTaskMgr* mgr = Current()) mgr->OnLoadFail(resId);
  });
  AssetMgr::SLoad(resId, std::move(complete), std::move(fail), nullptr, true, isBuildIn, isPriority);
}

// Withdraws the callback only. The bundle load goes on, and the task still makes its pool when the
// load succeeds, even with no handle left.
void PoolTaskMgr::unLoad(const std::string& resId, const PoolObjectCallback& handle) {
  if (std::shared_ptr<BasePoolTask> task = getTask(engine::LowerAscii(resId))) task->RemoveHandle(handle);
}

void PoolTaskMgr::unLoadAsset(const std::string& resId, const PoolAssetCallback& handle) {
  if (std::shared_ptr<BasePoolTask> task = getTask(engine::LowerAscii(resId))) task->RemoveHandle(handle);
}

void PoolTaskMgr::OnLoadComplete(const std::string& resId, const std::shared_ptr<KivAsset>& obj) {
  Complete(resId, obj != nullptr, obj);
}

void PoolTaskMgr::OnLoadFail(const std::string& resId) { Complete(resId, false, nullptr); }

void PoolTaskMgr::Complete(const std::string& resId, bool isScuess, const std::shared_ptr<KivAsset>& obj) {
  std::shared_ptr<BasePoolTask> task = getTask(resId);
  if (!task) return;
  // The task is held here: a callback may release the whole manager while it is served.
  task->ProcessHandle(resId, isScuess, obj);
  // Compares addresses before touching a member: if a callback released the manager, this object
  // is already destroyed and neither its lock nor its map may be used.
  if (_instance.get() != this) return;
  std::lock_guard<std::mutex> lock(_lock);
  // Erases the entry only if it still holds the task just served, as a callback may have removed
  // it and registered another under the same id.
  if (auto it = _taskLst.find(resId); it != _taskLst.end() && it->second == task) _taskLst.erase(it);
}

void PoolTaskMgr::addTask(std::shared_ptr<BasePoolTask> task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(_lock);
  _taskLst.emplace(task->resId, std::move(task));
}

void PoolTaskMgr::removeTask(const std::string& resId) {
  std::lock_guard<std::mutex> lock(_lock);
  _taskLst.erase(resId);
}

// Returns a shared reference and lets go of the lock. The mutex is not recursive, so serving a
// task with it held would deadlock as soon as a callback made a new request.
std::shared_ptr<BasePoolTask> PoolTaskMgr::getTask(const std::string& resId) const {
  std::lock_guard<std::mutex> lock(_lock);
  auto it = _taskLst.find(resId);
  return it == _taskLst.end() ? nullptr : it->second;
}

bool PoolTaskMgr::hasTask(const std::string& resId) const {
  std::lock_guard<std::mutex> lock(_lock);
  return _taskLst.count(resId) != 0;
}

std::shared_ptr<BasePoolTask> PoolTaskMgr::createTask(const std::string& resId, PoolType type, int32_t userTime,
                                                      PoolUseType puType, int32_t poolCount) {
  CheckUseType(puType);
  if (ServesAssets(puType)) return std::make_shared<ResPoolTask>(resId, type, userTime, poolCount, puType);
  return std::make_shared<PrefabPoolTask>(resId, type, userTime, poolCount, puType);
}

int32_t PoolTaskMgr::taskCount() const {
  std::lock_guard<std::mutex> lock(_lock);
  return static_cast<int32_t>(_taskLst.size());
}

void PoolTaskMgr::Dispose() {
  std::lock_guard<std::mutex> lock(_lock);
  _taskLst.clear();
  _life.End();
}

}  // namespace KivBundle
