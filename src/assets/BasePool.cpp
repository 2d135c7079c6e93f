/*
 * Builds a pool from a loaded bundle, hands out its instances or named assets, and takes instances
 * back. SetPoolInfo stores the settings and calls initialize, which makes the root, then the
 * master copy through setContext, then the advance stock through preLoad. After that spawn takes
 * from the parked queue or clones the master, and Recycle parks again. The derived pools hook into
 * these steps to save and restore what a caller may change. The queue and the sorted id list
 * describe the same parked instances, so each change to one needs the matching change to the
 * other.
 */
#include "assets/BasePool.h"

#include <algorithm>
#include <limits>

#include "assets/AssetMgr.h"
#include "core/TimerMgr.h"
#include "foundation/NumberText.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIPluginFactory.h"

namespace KivBundle {

namespace {
// Taken as milliseconds: isLive compares differences of this value with `_preLiveTime`.
double Now() { return KivTimer::TimerMgr::GetNowTime(); }

PoolObj* PoolObjOf(const engine::GameObject* go) { return engine::IsAlive(go) ? go->GetComponent<PoolObj>() : nullptr; }

// Detaches the instance keeping its world placement and brings it to z 0.
void BringOut(engine::GameObject* obj) {
  engine::Transform* t = obj->transform();
  t->SetParent(nullptr, true);
  // x and y stay as they are in the world; only the depth is reset, because the parking root lies
  // far away in z.
  engine::Vector3 p = t->position();
  t->position(engine::Vector3(p.x, p.y, 0.0f));
}
}  // namespace

// ---- BasePool ----

bool BasePool::SetPoolInfo(std::shared_ptr<KivAsset> asset, engine::Transform* parent, PoolType pType,
                           PoolUseType pUType, int32_t preLiveTime, int32_t preCacheCount) {
  _resId = asset ? engine::LowerAscii(asset->ResUrl()) : std::string();
  _pType = pType;
  _pUType = pUType;
  _preCacheCount = preCacheCount;
  // A virtual call, so UIPool puts its own limits in place of the minutes given.
  setLiveTime(preLiveTime);
  _Parent = parent;
  // Built before initialize, which names the root after it. Level and Model with the path "a/b"
  // give "[Level][Model]a/b".
  _poolName = std::string("[") + PoolTypeName(pType) + "][" + PoolUseTypeName(pUType) + "]" + _resId;
  // initialize can fail after it has made the root, so Dispose runs to remove it again.
  if (!initialize(asset)) {
    Dispose();
    return false;
  }
  return true;
}

void BasePool::setLiveTime(int32_t minutes) {
  // Multiplied in 64 bits so that the clamp sees the true product: 5 minutes give 300000, while
  // 40000 minutes give 2400000000 and are held at 2147483647.
  const int64_t ms = static_cast<int64_t>(minutes) * 60000;
  _preLiveTime = static_cast<int32_t>(
      std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool BasePool::initialize(const std::shared_ptr<KivAsset>& asset) {
  engine::GameObject* root = engine::GameObject::Create(_poolName);
  if (engine::Transform* parent = _Parent.get()) root->transform()->SetParent(parent, false);
  // Stored before setContext, whose onRecycle call parents the master copy under it, and so that
  // Dispose can find it after a failure.
  _root = root;
  if (!setContext(asset)) return false;
  preLoad();
  _lastTimeStamp = Now();
  return true;
}

engine::GameObject* BasePool::CloneTemplate(const std::shared_ptr<engine::Object>& content) {
  if (auto prefab = std::dynamic_pointer_cast<engine::Prefab>(content)) return prefab->Instantiate();
  // A live object is cloned only while it is alive; other content, such as a sprite or clip,
  // yields null.
  if (auto go = std::dynamic_pointer_cast<engine::GameObject>(content); engine::IsAlive(go.get()))
    return engine::Object::Instantiate(go.get());
  return nullptr;
}

bool BasePool::IsObjectTemplate(const std::shared_ptr<engine::Object>& content) {
  if (!content || content->destroyed()) return false;
  return std::dynamic_pointer_cast<engine::Prefab>(content) != nullptr ||
         std::dynamic_pointer_cast<engine::GameObject>(content) != nullptr;
}

void BasePool::RemoveCloneSuffix(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return;
  std::string n = obj->name();
  const std::string suffix = "(Clone)";
  // Removes each occurrence, wherever it stands: "Box(Clone)(Clone)" becomes "Box".
  for (size_t at = n.find(suffix); at != std::string::npos; at = n.find(suffix)) n.erase(at, suffix.size());
  obj->name(n);
}

bool BasePool::setContext(const std::shared_ptr<KivAsset>& asset) {
  _asset = asset;
  if (!asset) return false;
  engine::GameObject* copy = CloneTemplate(asset->Content());
  if (copy == nullptr) return false;
  if (engine::Application::isEditor()) ConvertLocalShader(copy);
  RemoveCloneSuffix(copy);
  // Signing comes before onRecycle. UIPool records the layout here, before the copy is moved under
  // the root, and ModelPool's onRecycle looks for the PoolObj added here.
  signAsset(copy);
  onRecycle(copy);
  _context = copy;
  return true;
}

void BasePool::ConvertLocalShader(engine::GameObject* /*obj*/) {
  // Headless renderers carry no compiled shaders of their own, so there is nothing to swap.
}

void BasePool::signAsset(engine::GameObject* inst) {
  if (!engine::IsAlive(inst)) return;
  PoolObj* po = inst->GetComponent<PoolObj>();
  // Clones of a signed master already carry the component, so it is added only where it is absent.
  // The fields are still written each time, because the transform and the time belong to this one
  // instance.
  if (po == nullptr) po = inst->AddComponent<PoolObj>();
  po->userTime(Now());
  po->ResId(_resId);
  po->Trans(inst->transform());
  po->PType(_pType);
  po->PUType(_pUType);
}

engine::GameObject* BasePool::create() {
  engine::GameObject* ctx = _context.get();
  if (ctx == nullptr) return nullptr;
  engine::GameObject* copy = engine::Object::Instantiate(ctx);
  if (copy == nullptr) return nullptr;
  RemoveCloneSuffix(copy);
  signAsset(copy);
  return copy;
}

void BasePool::Park(engine::GameObject* obj) {
  const int32_t id = obj->GetInstanceID();
  // The id is kept beside the handle because the object may be destroyed while parked, and Unpark
  // still needs its id then.
  _cacheObj.push_back({engine::Handle<engine::GameObject>(obj), id});
  // Inserting at the upper bound keeps the list sorted, which the binary searches in IsParked and
  // Unpark depend on. Adding 7 to 3, 7, 9 gives 3, 7, 7, 9.
  _cacheIds.insert(std::upper_bound(_cacheIds.begin(), _cacheIds.end(), id), id);
}

bool BasePool::IsParked(const engine::GameObject* obj) const {
  return std::binary_search(_cacheIds.begin(), _cacheIds.end(), obj->GetInstanceID());
}

void BasePool::Unpark(int32_t id, bool all) {
  auto [from, to] = std::equal_range(_cacheIds.begin(), _cacheIds.end(), id);
  if (from == to) return;
  // With ids 4, 7, 7 and id 7, `all` false leaves 4, 7 and `all` true leaves 4.
  _cacheIds.erase(from, all ? to : from + 1);
}

void BasePool::preLoad() {
  if (_preCacheCount <= 0) return;
  _cacheObj.clear();
  _cacheIds.clear();
  for (int32_t i = 0; i < _preCacheCount; ++i) {
    engine::GameObject* inst = create();
    // A failed clone ends the filling; the instances parked so far stay usable.
    if (inst == nullptr) return;
    if (engine::GameObject* root = _root.get()) inst->transform()->SetParent(root->transform(), false);
    onRecycle(inst);
    Park(inst);
  }
}

// Object pools serve no assets by name; the asset pools override this.
std::shared_ptr<engine::Object> BasePool::getAsset(std::string_view /*assetId*/) { return nullptr; }

std::shared_ptr<engine::Object> BasePool::LoadAsset(std::string_view assetId) { return getAsset(assetId); }

engine::GameObject* BasePool::spawn() {
  engine::GameObject* inst = nullptr;
  if (!_cacheObj.empty()) {
    Parked p = std::move(_cacheObj.front());
    _cacheObj.pop_front();
    // One queue entry was taken, so one id goes with it.
    Unpark(p.id, false);
    inst = p.obj.get();
  }
  // Also reached when the oldest entry's object was destroyed while parked. That entry is dropped
  // and a new clone takes its place, without trying the next entry.
  if (inst == nullptr) inst = create();
  if (inst == nullptr) return nullptr;
  onSpawn(inst);
  // Handing out renews the pool's idle time; giving back through Recycle does not.
  _lastTimeStamp = Now();
  return inst;
}

void BasePool::onSpawn(engine::GameObject* obj) { BringOut(obj); }

void BasePool::Recycle(engine::GameObject* obj) {
  // An object already on its way to destruction is not parked, since its entry would soon lead
  // nowhere.
  if (!engine::IsAlive(obj) || obj->isDestroying()) return;
  // A second give-back destroys the instance instead of parking it twice, because two entries
  // would hand one object to two callers.
  if (IsParked(obj)) {
    engine::Debug::LogWarning("Pool ResId:" + _resId + " obj is Recycle Error");
    // The entry goes at once: the instance is on its way out and must not be spawned again
    // before its destruction takes effect.
    const int32_t id = obj->GetInstanceID();
    _cacheObj.eraseIf([id](const Parked& p) { return p.id == id; });
    Unpark(id, true);
    gameObjectDestory(obj);
    return;
  }
  // The state is reset first, so what enters the queue is ready to be handed out.
  onRecycle(obj);
  Park(obj);
}

void BasePool::onRecycle(engine::GameObject* obj) {
  engine::GameObject* root = _root.get();
  // Passing false keeps the local values, so the instance moves along to wherever the root stands.
  if (root != nullptr && engine::IsAlive(obj)) obj->transform()->SetParent(root->transform(), false);
}

void BasePool::debug() {
  engine::GameObject* root = _root.get();
  if (root == nullptr) return;
  // Built from `_poolName` rather than the current name, so repeated calls replace the figures
  // instead of appending more.
  root->name(_poolName + "  ref:[" + NumberText::ToText(_refCount) + "] liveTime:[" +
             NumberText::RoundTrip(Now() - _lastTimeStamp) + "] preLiveTime:[" + NumberText::ToText(_preLiveTime) +
             "]");
}

void BasePool::Dispose() {
  // Handles whose object is already gone read null and are skipped.
  for (Parked& p : _cacheObj)
    if (engine::GameObject* go = p.obj.get()) gameObjectDestory(go);
  _cacheObj.clear();
  _cacheIds.clear();
  // Has to run before `_context` is dropped, because the base version destroys the master copy
  // through it.
  onDispose();
  _context.reset();
  _asset.reset();
  _Parent.reset();
  // setContext parented the master copy under the root, so it goes with the root in the pools
  // whose onDispose is empty.
  if (engine::GameObject* root = _root.get()) gameObjectDestory(root);
  _root.reset();
}

void BasePool::gameObjectDestory(engine::GameObject* obj) { engine::Object::Destroy(obj); }

void BasePool::onDispose() {
  if (engine::GameObject* ctx = _context.get()) gameObjectDestory(ctx);
}

// The limit itself no longer counts as live: with 10000 ms, an idle time of 9999 is live and 10000
// is not.
bool BasePool::isLive() const { return Now() - _lastTimeStamp < _preLiveTime; }

double BasePool::LifeTime() const { return Now() - _lastTimeStamp; }

void BasePool::updateUseTime() { _lastTimeStamp = Now(); }

// ---- ModelPool ----

bool ModelPool::setContext(const std::shared_ptr<KivAsset>& asset) {
  if (!BasePool::setContext(asset)) return false;
  engine::GameObject* ctx = _context.get();
  PoolObj* po = PoolObjOf(ctx);
  // An animator that is already set is left as it is, with its recorded first state.
  if (po == nullptr || po->AnimContorl() != nullptr) return true;
  if (engine::Animator* anim = FindAnimator(ctx)) {
    // The state the animator is in now becomes the one that onRecycle rewinds to, so it is read
    // before the animator is switched off.
    po->firstNameHash = anim->GetCurrentAnimatorStateInfo(0).fullPathHash;
    po->AnimContorl(anim);
    anim->logWarnings(false);
    SetAnimatorEnabled(anim, false);
  }
  return true;
}

void ModelPool::onSpawn(engine::GameObject* obj) {
  BasePool::onSpawn(obj);
  PoolObj* po = PoolObjOf(obj);
  if (po == nullptr) return;
  auto rec = std::make_shared<ModeRecord>();
  // Scale and active flag are recorded at each hand-out, after detaching, so that onRecycle can
  // undo the caller's changes: an instance handed out at scale 1 and enlarged to 2 is parked at 1
  // again.
  rec->scale = obj->transform()->localScale();
  rec->isActive = obj->activeSelf();
  po->SetRecode(rec);
  engine::Animator* anim = po->AnimContorl();
  // An instance whose PoolObj has no animator yet gets it looked up here, together with the first
  // state.
  if (anim == nullptr) {
    anim = FindAnimator(obj);
    if (anim == nullptr) return;
    po->firstNameHash = anim->GetCurrentAnimatorStateInfo(0).fullPathHash;
    po->AnimContorl(anim);
    anim->logWarnings(false);
  }
  SetAnimatorEnabled(anim, true);
}

void ModelPool::onRecycle(engine::GameObject* obj) {
  BasePool::onRecycle(obj);
  if (!engine::IsAlive(obj)) return;
  if (!obj->activeSelf()) obj->SetActive(true);
  PoolObj* po = PoolObjOf(obj);
  if (po == nullptr) return;
  // An instance without a record, as when it is parked straight after creation, keeps its scale
  // and stays active.
  if (auto rec = std::dynamic_pointer_cast<ModeRecord>(po->GetRecode())) {
    obj->transform()->localScale(rec->scale);
    obj->SetActive(rec->isActive);
  }
  if (engine::Animator* anim = po->AnimContorl()) {
    // Both parameters are cleared before the rewind, so the next user does not start with the last
    // caller's values.
    anim->SetFloat(paramName, paramVal);
    anim->SetFloat(speedName, paramVal);
    // A hash of 0 means that no first state was recorded, so there is nothing to rewind to.
    if (po->firstNameHash != 0) {
      // Back to the first state from its start, applied at once.
      anim->Play(po->firstNameHash, 0, 0.0f);
      anim->Update(0.0f);
    }
    // Switched off last, after Update has applied the rewound state.
    SetAnimatorEnabled(anim, false);
  }
}

// ---- UIPool ----

void UIPool::setLiveTime(int32_t /*minutes*/) {
  // Ten seconds against twenty minutes.
  _preLiveTime = engine::Application::platform() == engine::Platform::IPhone ? 10000 : 1200000;
}

void UIPool::signAsset(engine::GameObject* inst) {
  BasePool::signAsset(inst);
  PoolObj* po = PoolObjOf(inst);
  if (po == nullptr) return;
  // The layout is recorded once, at signing, and not at each hand-out as in ModelPool. What a
  // caller changes is therefore undone at the next onSpawn.
  auto rec = std::make_shared<UIRecord>();
  if (auto* rect = dynamic_cast<engine::RectTransform*>(inst->transform())) {
    rec->pos = rect->anchoredPosition3D();
    rec->offsetMin = rect->offsetMin();
    rec->offsetMax = rect->offsetMax();
    rec->anchorMin = rect->anchorMin();
    rec->anchorMax = rect->anchorMax();
    rec->sizeDelta = rect->sizeDelta();
    rec->pivot = rect->pivot();
  } else {
    // Without a RectTransform `pos` holds a world position; onSpawn makes the same distinction
    // when it reads the record back.
    rec->pos = inst->transform()->position();
  }
  rec->isActive = inst->activeSelf();
  rec->scale = inst->transform()->localScale();
  po->SetRecode(rec);
}

void UIPool::onSpawn(engine::GameObject* obj) {
  obj->transform()->SetParent(nullptr, true);
  PoolObj* po = PoolObjOf(obj);
  auto rec = po ? std::dynamic_pointer_cast<UIRecord>(po->GetRecode()) : nullptr;
  // Without a record the instance is only detached and keeps the layout it had.
  if (!rec) return;
  obj->SetActive(rec->isActive);
  obj->transform()->localScale(rec->scale);
  if (auto* rect = dynamic_cast<engine::RectTransform*>(obj->transform())) {
    rect->anchoredPosition3D(rec->pos);
    rect->offsetMin(rec->offsetMin);
    rect->offsetMax(rec->offsetMax);
    rect->anchorMin(rec->anchorMin);
    rect->anchorMax(rec->anchorMax);
    rect->sizeDelta(rec->sizeDelta);
    rect->pivot(rec->pivot);
  } else {
    obj->transform()->position(rec->pos);
  }
}

// The object stays alive for the delay, so Dispose and the repeat case in Recycle drop their
// entries at once instead of waiting for it to vanish.
void UIPool::gameObjectDestory(engine::GameObject* obj) { engine::Object::Destroy(obj, 0.3f); }

// ---- EffectPool ----

void EffectPool::preLoad() {
  if (_preCacheCount <= 0) return;
  _cacheObj.clear();
  _cacheIds.clear();
  for (int32_t i = 0; i < _preCacheCount; ++i) {
    engine::GameObject* inst = create();
    if (inst == nullptr) return;
    if (engine::GameObject* root = _root.get()) inst->transform()->SetParent(root->transform(), false);
    // Parked effects are inactive, so they do not run out of sight; onSpawn activates them.
    inst->SetActive(false);
    Park(inst);
  }
}

void EffectPool::onSpawn(engine::GameObject* obj) {
  BasePool::onSpawn(obj);
  // Activated after the base has brought it to z 0, so the effect does not start at the parking
  // place.
  obj->SetActive(true);
}

void EffectPool::onRecycle(engine::GameObject* obj) {
  BasePool::onRecycle(obj);
  if (engine::IsAlive(obj)) obj->SetActive(false);
}

// ---- AltasPool ----

bool AltasPool::setContext(const std::shared_ptr<KivAsset>& asset) {
  std::shared_ptr<engine::Object> content = asset ? asset->Content() : nullptr;
  KivUI::IAltasMap* map = nullptr;
  // The map is read from the template itself, without cloning it.
  if (IsObjectTemplate(content)) map = KivUI::UIPluginFactory::GetAltasMap(content.get());
  if (map != nullptr) {
    if (auto atlas = AssetLoader::GetAsset("altas/" + map->GetAltasName())) {
      atlas->setLock(true);
      atlas->setExpired();
    }
  } else {
    engine::Debug::LogError("RES - " + (asset ? asset->ResUrl() : std::string()) + " 图集映射找不到!!!!!!!!!!!!!");
  }
  // No master copy is made, so spawn has nothing to clone. A missing map is only logged: the pool
  // is still set up, and getAsset reads sprites from the kept bundle.
  _asset = asset;
  return true;
}

std::shared_ptr<engine::Object> AltasPool::getAsset(std::string_view assetId) {
  if (!_asset) return nullptr;
  return _asset->LoadSprite(assetId);
}

// ---- AudioPool ----

bool AudioPool::setContext(const std::shared_ptr<KivAsset>& asset) {
  // Accepted unchecked, even when null; getAsset then answers null.
  _asset = asset;
  return true;
}

std::shared_ptr<engine::Object> AudioPool::getAsset(std::string_view assetId) {
  if (!_asset) return nullptr;
  return _asset->LoadAsset(assetId);
}

// ---- names ----

const char* PoolTypeName(PoolType t) {
  switch (t) {
    case PoolType::None: return "None";
    case PoolType::UseTime: return "UseTime";
    case PoolType::Level: return "Level";
    case PoolType::Global: return "Global";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return "None";
}

const char* PoolUseTypeName(PoolUseType t) {
  switch (t) {
    case PoolUseType::None: return "None";
    case PoolUseType::Model: return "Model";
    case PoolUseType::UI: return "UI";
    case PoolUseType::Effect: return "Effect";
    case PoolUseType::Atlas: return "Atlas";
    case PoolUseType::Audio: return "Audio";
  }
  return "None";
}

}  // namespace KivBundle
