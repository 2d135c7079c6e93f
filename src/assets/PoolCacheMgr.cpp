/*
 * Keeps the registered pools in a map by resource id and forwards spawns, asset lookups and
 * returns to the pool concerned. The static functions are gates onto one instance, which initilize
 * or Instance makes and Release ends. Pools leave the map by name, on the timer beat when their
 * idle time is up, or after a level load; the last two gather ids in removeList first and then
 * destroy them one by one.
 */
#include "assets/PoolCacheMgr.h"

#include "core/TimerMgr.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace KivBundle {

std::unique_ptr<PoolCacheMgr> PoolCacheMgr::_instance;
bool PoolCacheMgr::_IsInit = false;

PoolCacheMgr::PoolCacheMgr() {
  engine::GameObject* root = engine::GameObject::Find(Tag);
  // An object of this name that is already in the scene is adopted, so there are not two roots.
  if (root == nullptr) root = engine::GameObject::Create(Tag);
  _PoolRoot = root->transform();
  root->transform()->position(engine::Vector3(0.0f, 0.0f, 100000.0f));
  engine::Object::DontDestroyOnLoad(root);
  if (_timeId >= 0) KivTimer::TimerMgr::Remove(_timeId);
  // The timer handler holds a bare this pointer, so it tests this token before touching the
  // registry; Dispose ends the lifetime behind it.
  engine::LifeToken alive = _life.token();
  _timeId = KivTimer::TimerMgr::SetEveryMinute(
      [this, alive](int32_t id, int32_t time) {
        if (alive.alive()) CheckPool(id, time);
      },
      _checkTime);
}

PoolCacheMgr::~PoolCacheMgr() = default;

void PoolCacheMgr::initilize() {
  if (!_instance) _instance.reset(new PoolCacheMgr());
}

PoolCacheMgr* PoolCacheMgr::Instance() {
  initilize();
  return _instance.get();
}

PoolCacheMgr* PoolCacheMgr::Current() { return _instance.get(); }

void PoolCacheMgr::Release() {
  if (!_instance) return;
  // _instance is still set while Dispose runs, so a static call made from a pool's own Dispose
  // reaches a registry whose map is already empty.
  _instance->Dispose();
  _instance.reset();
}

engine::Transform* PoolCacheMgr::PoolRoot() { return _instance ? _instance->Root() : nullptr; }

void PoolCacheMgr::AddPool(std::shared_ptr<BasePool> pool) {
  if (_instance) _instance->addPool(std::move(pool));
}

bool PoolCacheMgr::HasPool(const std::string& resName) {
  std::string lowered;
  return _instance && _instance->hasPool(engine::LowerAsciiRef(resName, lowered));
}

engine::GameObject* PoolCacheMgr::GetObject(const std::string& resName) {
  std::string lowered;
  return _instance ? _instance->getObject(engine::LowerAsciiRef(resName, lowered)) : nullptr;
}

std::shared_ptr<engine::Object> PoolCacheMgr::GetAsset(const std::string& resName, const std::string& assetId) {
  return _instance ? _instance->getAsset(resName, assetId) : nullptr;
}

void PoolCacheMgr::DestroyPool(const std::string& resName) {
  if (_instance) _instance->destroyPool(resName);
}

void PoolCacheMgr::Recycle(engine::GameObject* obj) {
  if (_instance) _instance->recycle(obj);
}

void PoolCacheMgr::OnLoadLevel() {
  if (_instance) _instance->onLoadLevel();
}

bool PoolCacheMgr::addPool(std::shared_ptr<BasePool> pool) {
  if (!pool) return false;
  const std::string& id = pool->PoolName();
  // A second pool under a taken id is refused and the first one stays registered.
  if (id.empty() || _PoolLst.count(id) != 0) {
    engine::Debug::LogError("has the pool Name:" + id);
    return false;
  }
  _PoolLst.emplace(id, std::move(pool));
  return true;
}

bool PoolCacheMgr::hasPool(const std::string& name) const { return !name.empty() && _PoolLst.count(name) != 0; }

std::shared_ptr<BasePool> PoolCacheMgr::pool(const std::string& name) const {
  auto it = _PoolLst.find(name);
  return it == _PoolLst.end() ? nullptr : it->second;
}

engine::GameObject* PoolCacheMgr::getObject(const std::string& name) {
  // The local shared pointer keeps the pool alive through spawn, even if the registry drops its
  // entry meanwhile.
  std::shared_ptr<BasePool> p = pool(name);
  return p ? p->spawn() : nullptr;
}

std::shared_ptr<engine::Object> PoolCacheMgr::getAsset(const std::string& name, const std::string& assetId) {
  std::shared_ptr<BasePool> p = pool(name);
  return p ? p->LoadAsset(assetId) : nullptr;
}

void PoolCacheMgr::recycle(engine::GameObject* obj) {
  // An object whose destruction is under way goes with it; parking it would leave a dead entry.
  if (!engine::IsAlive(obj) || obj->isDestroying()) return;
  PoolObj* po = obj->GetComponent<PoolObj>();
  // Only an object with a PoolObj, a type other than None and a pool still registered under its
  // ResId is parked; the rest fall through to the delayed destroy.
  if (po != nullptr && po->PType() != PoolType::None) {
    if (std::shared_ptr<BasePool> p = pool(po->ResId())) {
      p->Recycle(obj);
      return;
    }
  }
  engine::Object::Destroy(obj, 0.3f);
}

void PoolCacheMgr::destroyPool(const std::string& name) {
  auto it = _PoolLst.find(name);
  if (it == _PoolLst.end()) return;
  // The entry leaves the map before Dispose runs, so a nested lookup or destroy of the same name
  // finds nothing, while p holds the pool until the end.
  std::shared_ptr<BasePool> p = std::move(it->second);
  _PoolLst.erase(it);
  p->Dispose();
}

void PoolCacheMgr::CheckPool(int32_t id, int32_t /*time*/) {
  if (id == _timeId) CheckTimePool();
}

void PoolCacheMgr::CheckTimePool() {
  if (_PoolLst.empty()) return;
  // One clock reading for the whole sweep.
  const double now = KivTimer::TimerMgr::GetNowTime();
  // Ids are only collected here, because destroyPool erases from the map being walked. A pool goes
  // once its idle time reaches the live time: with a live time of 60, an idle time of 59 stays and
  // 60 goes.
  for (const auto& [id, p] : _PoolLst)
    if (p->PType() == PoolType::UseTime && !(now - p->LastUseTime() < p->PreLiveTime())) removeList.push_back(id);
  disposeCollected();
}

void PoolCacheMgr::onLoadLevel() {
  if (_PoolLst.empty()) return;
  for (const auto& [id, p] : _PoolLst)
    if (p->PType() == PoolType::Level) removeList.push_back(id);
  disposeCollected();
}

void PoolCacheMgr::disposeCollected() {
  std::vector<std::string> ids;
  // Swapping leaves removeList empty before any pool is disposed, so a nested sweep starts its own
  // list; an id already destroyed by then is ignored by destroyPool.
  ids.swap(removeList);
  for (const std::string& id : ids) destroyPool(id);
}

void PoolCacheMgr::Dispose() {
  if (_timeId >= 0) KivTimer::TimerMgr::Remove(_timeId);
  _timeId = -1;
  _life.End();
  std::map<std::string, std::shared_ptr<BasePool>> pools;
  // The pools are moved to a local map first, so nothing a pool does while being disposed can
  // change the map this loop walks.
  pools.swap(_PoolLst);
  for (auto& [id, p] : pools) p->Dispose();
  removeList.clear();
  // At once, so that a registry made again in the same frame makes a fresh root.
  if (engine::Transform* root = _PoolRoot.get()) engine::Object::DestroyImmediate(root->gameObject());
  _PoolRoot.reset();
}

}  // namespace KivBundle
