/*
 * Runs asset requests one at a time through a small state machine. Load turns the arguments into a
 * LoaderItem, and loadHandler either starts it, joins it to the running request for the same path,
 * or queues it. A started request is split into parts, each part reports through partLoaded or a
 * failure handler, and the count of reports, good or bad, decides when completeHandler answers the
 * callers and starts the next waiting item. Loader callbacks are tied to _life, so they go quiet
 * after Dispose. The manifest must be in place before a request starts, or its dependencies are
 * not loaded with it.
 */
#include "assets/AssetMgr.h"

#include <algorithm>

#include "assets/AssetCache.h"
#include "assets/AssetPaths.h"
#include "assets/AssetThread.h"
#include "foundation/FileProxy.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace KivBundle {

std::unique_ptr<AssetMgr> AssetMgr::_instance;

AssetMgr::AssetMgr() {
  // The queue brings up the services it relies on, and Dispose takes the same three down again.
  AssetThread::initilize();
  LoaderMgr::initilize();
  AssetCache::initilize();
}

AssetMgr::~AssetMgr() = default;

AssetMgr* AssetMgr::Instance() {
  Initilize();
  return _instance.get();
}

void AssetMgr::Initilize() {
  if (!_instance) _instance.reset(new AssetMgr());
}

AssetMgr* AssetMgr::Current() { return _instance.get(); }

void AssetMgr::Release() {
  if (!_instance) return;
  // Dispose runs while the instance is still reachable; callbacks it could reach are dropped.
  std::unique_ptr<AssetMgr> mgr = std::move(_instance);
  // With the pointer already moved out, Current() is null during Dispose: a nested Release returns
  // at once and SLoad takes its next-frame failure path.
  mgr->Dispose();
}

void AssetMgr::initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                             std::function<void(bool)> onComplete) {
  // Stored before the check because CheckManifest builds its path from this root.
  _resRootPath = rootPath;
  if (!CheckManifest(mainfestPath)) {
    engine::Debug::LogError("manifest " + mainfestPath + MAssetBundleManifest::ManifestSuffix +
                            ": the file is missing");
    // A missing manifest is reported inside this call, not in a later frame.
    if (onComplete) onComplete(false);
    return;
  }
  // The manifest may arrive after the queue has been disposed. The token is captured by value, so
  // it can be tested before anything is touched through `this`.
  engine::LifeToken alive = _life.token();
  MAssetBundleManifest::Initilize(rootPath, mainfestPath,
                                  [this, alive, onComplete](MAssetBundleManifest* manifest, bool ok) {
                                    if (alive.gone()) return;
                                    m_Manifest = manifest;
                                    if (onComplete) onComplete(ok);
                                  });
}

bool AssetMgr::CheckManifest(const std::string& mainfestPath) const {
  const std::string name = mainfestPath + MAssetBundleManifest::ManifestSuffix;
  return KivFile::FileProxy::IsFileExists(JoinPath(_resRootPath, name), name);
}

void AssetMgr::SLoad(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                     bool isAsync, bool isBuildIn, bool isPriority) {
  if (AssetMgr* mgr = Current()) {
    mgr->Load(path, std::move(complete), std::move(fail), std::move(progress), LoadType::WWW, isAsync, isBuildIn,
              isPriority);
    return;
  }
  // No queue (before start-up or after quit): the caller hears a failure in the next frame,
  // never inside this call, so a caller that asks again from its callback cannot recurse.
  if (complete.gone()) return;
  // The owner may go away before the next frame, so it is tested a second time inside the lambda.
  // The null asset is what tells the caller of the failure.
  engine::Player::CallNextFrame([complete = std::move(complete), path = engine::LowerAscii(path)] {
    if (complete.gone()) return;
    try {
      complete(path, nullptr);
    } catch (...) {
    }
  });
}

void AssetMgr::WWW(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                   bool isAsync, bool isBuildIn, bool isPriority) {
  Load(path, std::move(complete), std::move(fail), std::move(progress), LoadType::WWW, isAsync, isBuildIn, isPriority);
}

void AssetMgr::DownloadOrCache(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                               bool isAsync, bool isBuildIn) {
  Load(path, std::move(complete), std::move(fail), std::move(progress), LoadType::DownloadOrCache, isAsync, isBuildIn,
       false);
}

void AssetMgr::Load(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                    LoadType type, bool isAsync, bool isBuildIn, bool isPriority) {
  LoaderItem item;
  // Lower-casing here lets loadHandler compare paths directly: requests for "UI/Main" and
  // "ui/main" count as the same one. Callers get this normalized path back, not the spelling they
  // passed.
  item.Path = engine::LowerAscii(path) + ASSET_FILE_EXTENSION;
  item.Type = type;
  item.IsAsync = isAsync;
  item.IsBuildIn = isBuildIn;
  item.IsPriority = isPriority;
  item.Complete = std::move(complete);
  item.Fail = std::move(fail);
  item.Progress = std::move(progress);
  loadHandler(std::move(item));
}

// Starts the item when the queue is idle, otherwise files it. An item is compared only with the
// running request, so two waiting items with equal paths each take their own turn. A joined item
// contributes just its Complete callback; the async flag, load type and Progress of the item that
// started the request stay in force.
void AssetMgr::loadHandler(LoaderItem item) {
  if (_status == WorkStatus::Loading) {
    if (item.Path == _loaderCandidateItem.Path) {
      _loaderCandidateList.push_back(std::move(item));
    } else if (item.IsPriority) {
      // The latest priority request goes first: with a and b waiting, adding p and then q gives q,
      // p, a, b.
      _loaderWaitingQueue.push_front(std::move(item));
    } else {
      _loaderWaitingQueue.push_back(std::move(item));
    }
    return;
  }
  // Set before any part is issued, so a request made from a callback during loading joins or waits
  // instead of replacing the current item.
  _status = WorkStatus::Loading;
  item.resources = getResourcesInfo(item.Path, item.IsBuildIn);
  item.ResourceTotal = static_cast<int32_t>(item.resources.size());
  item.ResourceCurrentCount = 0;
  _loaderCandidateItem = item;
  _loaderCandidateList.clear();
  // The starting item is also the first entry of the caller list, so completeHandler answers it
  // and the joined ones in the same loop.
  _loaderCandidateList.push_back(std::move(item));

  AssetCache* cache = AssetCache::Instance();
  const std::vector<LoaderResources> parts = _loaderCandidateItem.resources;
  const std::string requestPath = _loaderCandidateItem.Path;
  const bool isAsync = _loaderCandidateItem.IsAsync;
  // A part may report from inside its own load call. While this flag is set, reaching the total
  // only records _completePending, which keeps completeHandler, and the next request it may start,
  // from running within the loop below.
  _issuing = true;
  _completePending = false;
  for (const LoaderResources& part : parts) {
    try {
      if (auto cached = cache->GetObject(part.RelativePath)) {
        // A fresh stamp and a lock protect a part that is already cached from being swept while
        // the remaining parts load. completeHandler lifts the lock.
        cached->updateUseTime();
        cached->setLock(true);
      }
      if (isAsync)
        loadAsync(part.RelativePath, requestPath);
      else
        loadSync(part.RelativePath, requestPath);
    } catch (...) {
      // One part's error does not stop the others.
    }
  }
  _issuing = false;
  if (_completePending) {
    _completePending = false;
    completeHandler(requestPath);
  }
}

// Puts the requested path first and its dependencies after it, without repeats, since the number
// of parts becomes ResourceTotal. For path a with dependencies b, c, b the result is a, b, c and
// the total is 3. A built-in resource has itself as its only part.
std::vector<LoaderResources> AssetMgr::getResourcesInfo(const std::string& path, bool isBuildIn) const {
  std::vector<LoaderResources> parts{{path}};
  if (!isBuildIn) {
    for (auto& d : getDeepDependencies(path)) {
      if (std::find(parts.begin(), parts.end(), d) == parts.end()) parts.push_back(std::move(d));
    }
  }
  return parts;
}

std::vector<LoaderResources> AssetMgr::getDeepDependencies(const std::string& path) const {
  std::vector<LoaderResources> out;
  // Without a manifest, or without an entry for the path, the request goes ahead with its own path
  // alone.
  if (m_Manifest == nullptr) return out;
  if (const auto* deps = m_Manifest->getAllDependencies(engine::LowerAscii(path))) {
    for (const std::string& d : *deps) out.push_back({d});
  }
  return out;
}

void AssetMgr::loadAsync(const std::string& part, const std::string& requestPath) {
  // The lambdas capture a bare `this`; the token as owner is what makes the loader skip them once
  // Dispose has ended _life.
  auto owner = CallbackOwner::Token(_life.token());
  LoaderMgr::LoadObjectAsync(requestPath, part, _loaderCandidateItem.Type,
                             LoaderObjectCallBack(owner, [this](const std::string&, const std::string& url,
                                                                std::shared_ptr<KivAsset>) { partLoaded(url); }),
                             LoaderFail(owner, [this](const std::string&, const std::string& url,
                                                      const std::string& reason) { partFailed(url, reason); }),
                             nullptr, _loaderCandidateItem.IsBuildIn);
}

void AssetMgr::loadSync(const std::string& part, const std::string& requestPath) {
  auto owner = CallbackOwner::Token(_life.token());
  LoaderMgr::LoadObject(
      requestPath, part, _loaderCandidateItem.Type,
      LoaderObjectCallBack(
          owner, [this](const std::string&, const std::string& url, std::shared_ptr<KivAsset>) { partLoaded(url); }),
      LoaderFail(owner,
                 [this](const std::string&, const std::string& url, const std::string& reason) {
                   engine::Debug::LogError("loadSync Fail url = " + url +
                                           " count = " + std::to_string(_loaderCandidateItem.ResourceCurrentCount) +
                                           " _loaderCandidateItem.ResourceTotal = " +
                                           std::to_string(_loaderCandidateItem.ResourceTotal) + " reason = " + reason);
                   // A failed part counts like a loaded one. With three parts of which one fails,
                   // the count still reaches 3 and the request finishes, so a bad dependency
                   // cannot block the queue.
                   ++_loaderCandidateItem.ResourceCurrentCount;
                   if (_loaderCandidateItem.ResourceCurrentCount == _loaderCandidateItem.ResourceTotal) {
                     if (_issuing)
                       _completePending = true;
                     else
                       completeHandler(_loaderCandidateItem.Path);
                   }
                 }),
      nullptr, _loaderCandidateItem.IsBuildIn);
}

void AssetMgr::partLoaded(const std::string& url) {
  // A report that arrives when no request is running is dropped, so it cannot disturb the count.
  if (_status != WorkStatus::Loading) return;
  ++_loaderCandidateItem.ResourceCurrentCount;
  if (!_loaderCandidateItem.Progress.gone()) {
    // An exception from the progress callback is swallowed so that the completion test below still
    // runs.
    try {
      _loaderCandidateItem.Progress(url, _loaderCandidateItem.ResourceCurrentCount, _loaderCandidateItem.ResourceTotal);
    } catch (...) {
    }
  }
  if (_loaderCandidateItem.ResourceCurrentCount == _loaderCandidateItem.ResourceTotal) {
    if (_issuing)
      _completePending = true;
    else
      completeHandler(_loaderCandidateItem.Path);
  }
}

// Logs the reason and counts the part as reported. The caller learns of a failure through its
// Complete callback, which receives null if the requested path itself is not in the cache; a
// failed dependency shows up only in the log.
void AssetMgr::partFailed(const std::string& url, const std::string& reason) {
  if (_status != WorkStatus::Loading) return;
  engine::Debug::LogError(
      "loadAsync Fail url = " + url + " count = " + std::to_string(_loaderCandidateItem.ResourceCurrentCount) +
      " _loaderCandidateItem.ResourceTotal = " + std::to_string(_loaderCandidateItem.ResourceTotal) +
      " reason = " + reason);
  ++_loaderCandidateItem.ResourceCurrentCount;
  if (_loaderCandidateItem.ResourceCurrentCount == _loaderCandidateItem.ResourceTotal) {
    if (_issuing)
      _completePending = true;
    else
      completeHandler(_loaderCandidateItem.Path);
  }
}

// Finishes the running request in a fixed order: unlock the parts, answer the callers, go idle,
// start the next item. The status stays Loading while callbacks run, so requests they make for
// other paths wait in the queue.
void AssetMgr::completeHandler(const std::string& /*id*/) {
  AssetCache* cache = AssetCache::Instance();
  for (const LoaderResources& part : _loaderCandidateItem.resources) {
    if (auto cached = cache->GetObject(part.RelativePath)) {
      cached->setLock(false);
      cached->setExpired();
    }
  }
  // A local copy, because a callback may release the queue and destroy the member while the string
  // is still in use.
  const std::string path = _loaderCandidateItem.Path;
  // The list is read up to its end as it grows: a callback asking for this path again joins
  // and is answered in this same pass.
  for (size_t i = 0; i < _loaderCandidateList.size(); ++i) {
    // Copied out of the list, since a callback that asks for the same path appends to it and may
    // move its elements while the function is running.
    AssetComplete complete = _loaderCandidateList[i].Complete;
    if (complete.gone()) continue;
    try {
      complete(path, AssetCache::Instance()->GetObject(path));
    } catch (...) {
      // A caller's error never stops the queue.
    }
    if (_instance.get() != this) return;  // a callback released the queue
  }
  _loaderCandidateList.clear();
  // Must come before loadHandler is called below, which would otherwise put the next item back in
  // the queue.
  _status = WorkStatus::Idle;
  if (!_loaderWaitingQueue.empty()) {
    LoaderItem next = std::move(_loaderWaitingQueue.front());
    _loaderWaitingQueue.pop_front();
    loadHandler(std::move(next));
  }
}

std::vector<std::string> AssetMgr::WaitingPaths() const {
  std::vector<std::string> out;
  for (const auto& i : _loaderWaitingQueue) out.push_back(i.Path);
  return out;
}

// Callers still waiting are dropped without an answer. _life ends before the loader is disposed,
// so anything the loader reports while shutting down no longer reaches this queue.
void AssetMgr::Dispose() {
  MAssetBundleManifest::Dispose();
  m_Manifest = nullptr;
  _loaderWaitingQueue.clear();
  _loaderCandidateList.clear();
  _status = WorkStatus::Idle;
  _life.End();
  LoaderMgr::Dispose();
  AssetCache::Dispose();
  AssetThread::Release();
}

// ---- AssetLoader ----

void AssetLoader::initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                                std::function<void(bool)> onComplete) {
  // Goes through Instance and therefore creates the queue, while WWW below uses SLoad, which
  // answers with a null asset if there is none. Start-up has to call this first.
  AssetMgr::Instance()->initilizeAsyc(rootPath, mainfestPath, std::move(onComplete));
}

void AssetLoader::WWW(const std::string& path, AssetComplete complete, AssetFail fail, AssetProgress progress,
                      bool isAsync, bool isBuildIn, bool isPriority) {
  AssetMgr::SLoad(path, std::move(complete), std::move(fail), std::move(progress), isAsync, isBuildIn, isPriority);
}

std::shared_ptr<KivAsset> AssetLoader::GetAsset(const std::string& abRes) { return AssetCache::GetAsset(abRes); }

void AssetLoader::ReleaseAsset(const std::string& /*path*/, bool /*needClear*/) {}

void AssetLoader::AddAssetRef(const std::string& res) { AssetCache::AddAssetRef(res); }

void AssetLoader::ClearUnused() { AssetCache::ClearUnused(); }

// Also takes down the manifest, the loader and the cache, through AssetMgr::Dispose. Calling it
// again without a queue does nothing.
void AssetLoader::Dispose() { AssetMgr::Release(); }

}  // namespace KivBundle
