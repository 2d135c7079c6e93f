/*
 * Holds loaded assets in a process-wide map from lower-cased path to KivAsset, and frees them by
 * sweeping rather than by counting references. The recurring timer started in the constructor and
 * the static ClearUnused both lead to removeUnUsed, followed by an engine-wide unload of unused
 * assets. Lookups hand out shared pointers, so an entry swept while a caller holds it still exists
 * as an object but is already disposed. Instance creates the cache on demand; the other static
 * helpers have no effect, or answer null, without one.
 */
#include "assets/AssetCache.h"

#include <unistd.h>

#include "assets/MAssetBundleManifest.h"
#include "core/TimerMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ResourcesAssets.h"

namespace KivBundle {

std::unique_ptr<AssetCache> AssetCache::_instance;

namespace {
int64_t SystemMemoryMb() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 for a value it cannot give, hence the test on both and the result 0. The
  // cast widens before multiplying: 1048576 pages of 4096 bytes give 4096.
  return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size / (1024 * 1024) : 0;
}
}  // namespace

// The sweep after a scene load is the scene loader's (AssetLoader::ClearUnused); the cache
// itself sweeps only on its minute timer.
AssetCache::AssetCache() { addTimeListener(); }

AssetCache::~AssetCache() { removeTimeListener(); }

AssetCache* AssetCache::Instance() {
  initilize();
  return _instance.get();
}

void AssetCache::initilize() {
  if (!_instance) _instance.reset(new AssetCache());
}

AssetCache* AssetCache::Current() { return _instance.get(); }

void AssetCache::Dispose() {
  if (!_instance) return;
  // The timer goes first so that no tick finds a half-cleared cache. The destructor removes it
  // again, which does nothing because the ids are -1 by then.
  _instance->removeTimeListener();
  _instance->ClearAll();
  _instance.reset();
}

std::shared_ptr<KivAsset> AssetCache::GetObject(std::string_view key) const {
  auto it = _objects.find(engine::LowerAscii(key));
  return it == _objects.end() ? nullptr : it->second;
}

void AssetCache::AddObject(std::shared_ptr<KivAsset> asset) {
  if (!asset) return;
  _objects.emplace(engine::LowerAscii(asset->ResUrl()), std::move(asset));
}

std::shared_ptr<KivAsset> AssetCache::GetAsset(std::string_view abRes) {
  return _instance ? _instance->GetObject(abRes) : nullptr;
}

void AssetCache::AddAssetRef(std::string_view res) {
  if (_instance) _instance->updateTimeStrampDeepRef(res);
}

void AssetCache::ClearUnused() {
  if (_instance) _instance->ClearUnusedResource(false);
}

void AssetCache::updateTimeStrampDeepRef(std::string_view path) {
  auto deps = MAssetBundleManifest::GetAllDependencies(path);
  if (!deps) return;
  for (const std::string& d : *deps) {
    // Dependencies that are not cached are passed over; nothing is loaded here.
    if (auto e = GetObject(d)) e->updateUseTime();
  }
}

void AssetCache::ClearUnusedResource(bool /*immediately*/) {
  // An empty cache skips the engine unload too, whereas recycleRes runs it regardless.
  if (_objects.empty()) return;
  removeUnUsed();
  releaseUnUnusedRes();
}

void AssetCache::recycleRes(int32_t id, int32_t /*time*/) {
  // A tick from a timer that has since been replaced or removed carries another id and is ignored.
  if (id != m_recycleTimer) return;
  engine::Debug::Log("DO GC RECYCLE RES");
  if (!_objects.empty()) removeUnUsed();
  releaseUnUnusedRes();
}

void AssetCache::checkUseByTime() {
  if (!_objects.empty()) removeUnUsed();
}

void AssetCache::removeUnUsed() {
  // Choose first, release afterwards, so the map is not changed while it is walked. Erasing one
  // element leaves the iterators to the others valid.
  _clearHelper.clear();
  for (auto it = _objects.begin(); it != _objects.end(); ++it) {
    if (!it->second->IsWrite() && !it->second->isLive()) _clearHelper.push_back(it);
  }
  for (auto it : _clearHelper) {
    // The local pointer keeps the asset alive past the erase, so a lookup made while it is being
    // disposed no longer finds it.
    std::shared_ptr<KivAsset> e = std::move(it->second);
    _objects.erase(it);
    e->Dispose();
  }
  _clearHelper.clear();
}

void AssetCache::releaseUnUnusedRes() { engine::ResourcesAssets::UnloadUnusedAssets(); }

void AssetCache::ClearAll() {
  // Unlike a sweep, this disposes live and permanent entries as well.
  for (auto& [key, e] : _objects) e->Dispose();
  _objects.clear();
  releaseUnUnusedRes();
}

void AssetCache::addTimeListener() {
  // Removing first keeps a repeated call from leaving two timers running.
  removeTimeListener();
  const engine::Platform p = engine::Application::platform();
  engine::Debug::Log("memSize = " + std::to_string(SystemMemoryMb()) + " - " + engine::PlatformName(p));
  m_recycleTime = p == engine::Platform::Android ? 10 : p == engine::Platform::IPhone ? 5 : 1;
  // The cache outlives no timer: the callback goes through the instance pointer, checked at
  // the call, and Dispose removes the timer.
  m_recycleTimer = KivTimer::TimerMgr::SetEveryMinute(
      [](int32_t id, int32_t time) {
        if (_instance) _instance->recycleRes(id, time);
      },
      m_recycleTime);
}

void AssetCache::removeTimeListener() {
  if (m_recycleTimer >= 0) KivTimer::TimerMgr::Remove(m_recycleTimer);
  if (m_checkTimer >= 0) KivTimer::TimerMgr::Remove(m_checkTimer);
  m_recycleTimer = -1;
  m_checkTimer = -1;
}

std::vector<std::shared_ptr<KivAsset>> AssetCache::Entries() const {
  std::vector<std::shared_ptr<KivAsset>> out;
  for (auto& [k, e] : _objects) out.push_back(e);
  return out;
}

}  // namespace KivBundle
