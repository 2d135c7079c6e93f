#include "assets/LoaderMgr.h"

#include <cstdio>
#include <random>

#include "assets/AssetCache.h"
#include "assets/AssetMgr.h"
#include "assets/AssetPaths.h"
#include "core/TimerMgr.h"
#include "platform/engine/ResourcesAssets.h"

namespace KivBundle {

std::shared_ptr<LoaderMgr> LoaderMgr::_instance;

namespace {

std::string NewGuid() {
  static std::mt19937_64 rng{std::random_device{}()};
  uint64_t a = rng(), b = rng();
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%08x-%04x-%04x-%04x-%012llx", static_cast<uint32_t>(a >> 32),
                static_cast<uint32_t>((a >> 16) & 0xffff), static_cast<uint32_t>(a & 0xffff),
                static_cast<uint32_t>(b >> 48), static_cast<unsigned long long>(b & 0xffffffffffffull));
  return buf;
}

double Now() { return KivTimer::TimerMgr::GetNowTime(); }

}  // namespace

// ---- LoaderTask ----

LoaderTask::LoaderTask(std::string path) : Path(std::move(path)), _load(MakeReader()) {}

std::string LoaderTask::AddCallback(LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress) {
  std::string id = NewGuid();
  _dicCallBack.emplace_back(id, LoaderDelegate{std::move(onComplete), std::move(onProgress), std::move(onFail)});
  return id;
}

void LoaderTask::RemoveCallback(const std::string& requestId) {
  for (auto it = _dicCallBack.begin(); it != _dicCallBack.end(); ++it) {
    if (it->first == requestId) {
      _dicCallBack.erase(it);
      return;
    }
  }
}

void LoaderTask::ClearAllCallback() { _dicCallBack.clear(); }

void LoaderTask::DoLoad() {
  if (StartLoad()) loadResultHandler(_asset);
}

bool LoaderTask::StartLoad() {
  AssetCache* cache = AssetCache::Instance();
  if (auto cached = cache->GetObject(Path)) {
    _asset = std::move(cached);
    _status = LoadStatus::Complete;
    return IsBuildIn;
  }
  _status = LoadStatus::Loading;
  StartTime = Now();
  if (IsBuildIn) {
    auto content = engine::ResourcesAssets::Load(Path);
    if (!content) {
      // Nothing is cached for a resource that is not there: the callers hear a failure.
      reason = "reason: " + Path + " not found";
      _status = LoadStatus::Fail;
      return true;
    }
    auto entry = std::make_shared<KivAsset>(Path, std::move(content));
    cache->AddObject(entry);
    _asset = cache->GetObject(Path);
    _status = LoadStatus::Complete;
    return true;
  }
  std::weak_ptr<LoaderTask> self = weak_from_this();
  auto answer = [self](std::shared_ptr<engine::AssetBundle> bundle, const std::string& why) {
    // A task that has already been delivered (timed out, or cleared) ignores a late answer.
    if (auto task = self.lock()) task->syncGetAssetBundle(std::move(bundle), why);
  };
  _load->getAssetBundle(Path, JoinPath(AssetMgr::Instance()->RootPath(), Path), answer);
  return false;
}

void LoaderTask::syncGetAssetBundle(std::shared_ptr<engine::AssetBundle> bundle, const std::string& why) {
  if (_status != LoadStatus::Loading) return;
  if (bundle) {
    auto entry = std::make_shared<KivAsset>(Path, std::move(bundle));
    entry->Reason(why);
    AssetCache* cache = AssetCache::Instance();
    cache->AddObject(entry);
    // An entry already held under the path is kept; this task delivers that one.
    _asset = cache->GetObject(Path);
    if (_asset != entry) entry->Dispose();
  }
  reason = why;
  _status = _asset ? LoadStatus::Complete : LoadStatus::Fail;
}

void LoaderTask::loadResultHandler(const std::shared_ptr<KivAsset>& asset) {
  // The map is emptied before the calls, so a second delivery (and a re-entrant one) reaches nobody.
  auto callers = std::move(_dicCallBack);
  _dicCallBack.clear();
  for (auto& [id, d] : callers) {
    if (asset) {
      if (!d.OnComplete.gone()) d.OnComplete(ParentId, Path, asset);
    } else {
      if (!d.OnFail.gone()) d.OnFail(ParentId, Path, reason);
    }
  }
}

void LoaderTask::Dispose() {
  _asset.reset();
  _dicCallBack.clear();
}

// ---- LoaderMgr ----

LoaderMgr::LoaderMgr() { init(); }

LoaderMgr::~LoaderMgr() {
  if (_timerId != -1) KivTimer::TimerMgr::Remove(_timerId);
}

LoaderMgr* LoaderMgr::Instance() {
  initilize();
  return _instance.get();
}

void LoaderMgr::initilize() {
  if (!_instance) _instance.reset(new LoaderMgr());
}

LoaderMgr* LoaderMgr::Current() { return _instance.get(); }

void LoaderMgr::Dispose() {
  if (!_instance) return;
  _instance->ClearAll();
  _instance.reset();
}

void LoaderMgr::init() {
  _loadQueue.clear();
  _index.clear();
  if (_timerId != -1) KivTimer::TimerMgr::Remove(_timerId);
  completeLst.clear();
  frameLoadCount = 0;
  // The timer reaches the loader through the instance, holding it for the length of the step
  // so that a callback that disposes the loader cannot pull it away mid-step.
  _timerId = KivTimer::TimerMgr::SetFixTimer([](float dt) {
    if (std::shared_ptr<LoaderMgr> self = _instance) self->loadbyFrame(dt);
  });
}

std::string LoaderMgr::LoadObjectAsync(const std::string& id, const std::string& url, LoadType type,
                                       LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress,
                                       bool isBuildin) {
  return Instance()->loadObject(id, url, true, type, std::move(onComplete), std::move(onFail), std::move(onProgress),
                                isBuildin);
}

std::string LoaderMgr::LoadObject(const std::string& id, const std::string& url, LoadType type,
                                  LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress,
                                  bool isBuildin) {
  return Instance()->loadObject(id, url, false, type, std::move(onComplete), std::move(onFail), std::move(onProgress),
                                isBuildin);
}

std::string LoaderMgr::loadObject(const std::string& id, const std::string& path, bool isAsync, LoadType type,
                                  LoaderObjectCallBack onComplete, LoaderFail onFail, LoaderProgress onProgress,
                                  bool isBuildin) {
  if (path.empty()) {
    if (!onFail.gone()) onFail(id, path, "reason: " + path + " not found");
    return "null";
  }
  auto task = std::make_shared<LoaderTask>(path);
  task->ParentId = id;
  task->Type = type;
  task->IsAsync = isAsync;
  task->IsBuildIn = isBuildin;
  std::string requestId = task->AddCallback(std::move(onComplete), std::move(onFail), std::move(onProgress));
  if (isAsync) {
    std::string key = id + path;
    if (_index.count(key) == 0) {
      _loadQueue.emplace_back(key, task);
      _index.emplace(key, std::prev(_loadQueue.end()));
    }
  } else {
    task->DoLoad();
    task->Dispose();
  }
  return requestId;
}

void LoaderMgr::loadbyFrame(float /*frameTime*/) {
  if (_loadQueue.empty()) return;
  const uint64_t generation = generation_;

  // Finish the tasks of the current batch.
  std::vector<std::string> batch = std::move(completeLst);
  completeLst.clear();
  std::vector<std::string> keep;
  const double now = Now();
  for (size_t i = 0; i < batch.size(); ++i) {
    if (generation != generation_) return;
    auto it = _index.find(batch[i]);
    if (it == _index.end()) continue;
    std::shared_ptr<LoaderTask> task = it->second->second;
    if (task->Status() == LoadStatus::Loading) {
      if (now - task->StartTime < ReaderTimeoutMs) {
        keep.push_back(batch[i]);
        continue;
      }
      task->reason = "reason: " + task->Path + " timed out";
      task->Status(LoadStatus::Fail);
    }
    _loadQueue.erase(it->second);
    _index.erase(it);
    task->loadResultHandler(task->asset());
    task->Dispose();
  }
  if (generation != generation_) return;
  if (!keep.empty()) {
    // Keys of tasks that were added while this step ran belong to no batch yet.
    completeLst = std::move(keep);
    return;
  }

  // Start the next batch from the tasks waiting now.
  completeLst.clear();
  frameLoadCount = 0;
  startScratch_.clear();
  for (auto& [key, task] : _loadQueue) {
    if (static_cast<int32_t>(startScratch_.size()) >= frameTotal) break;
    startScratch_.push_back(task);
  }
  std::vector<std::shared_ptr<LoaderTask>> starting = std::move(startScratch_);
  startScratch_.clear();
  for (auto& task : starting) {
    if (generation != generation_ || frameLoadCount >= frameTotal) break;
    const std::string key = task->ParentId + task->Path;
    ++frameLoadCount;
    if (!task->StartLoad()) {
      completeLst.push_back(key);
      continue;
    }
    // A built-in part is delivered now, but only after it has left the table: a caller that
    // asks for the same part again from its callback issues a new task under the same key.
    if (auto it = _index.find(key); it != _index.end() && it->second->second == task) {
      _loadQueue.erase(it->second);
      _index.erase(it);
    }
    task->loadResultHandler(task->asset());
    task->Dispose();
  }
}

void LoaderMgr::ClearAll() {
  ++generation_;
  if (_timerId != -1) KivTimer::TimerMgr::Remove(_timerId);
  _timerId = -1;
  for (auto& [key, task] : _loadQueue) task->Dispose();
  _loadQueue.clear();
  _index.clear();
  completeLst.clear();
  frameLoadCount = 0;
}

}  // namespace KivBundle
