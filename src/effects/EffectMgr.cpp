/*
 * Starts effects, tracks them by uniqueID and ends them. A start takes a holder from the factory,
 * fills in its callbacks and record, disposes a running effect found under the same id, registers
 * the new one and only then executes it. An end report goes through the current manager to Remove,
 * which drops the entry before disposing the effect. An entry pairs a handle with a run number,
 * and lookups accept it only while that run goes on.
 */
#include "effects/EffectMgr.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "core/AppLifecycle.h"
#include "effects/EffectCommon.h"
#include "effects/EffectFactory.h"
#include "platform/engine/Debug.h"

EffectMgr::EffectMgr() { EffectCommon::CreateSkillRoot(); }

void EffectMgr::Initilize() {
  if (_instance || AppLifecycle::IsQuitting()) return;
  _instance.reset(new EffectMgr());
}

EffectMgr* EffectMgr::Instance() {
  if (!_instance) Initilize();
  return _instance.get();
}

void EffectMgr::Release() {
  if (!_instance) return;
  // Moved out first, so Current is null while the effects are disposed: their end reports then do
  // nothing instead of changing the registry.
  std::unique_ptr<EffectMgr> mgr = std::move(_instance);
  mgr->Dispose();
}

void EffectMgr::Dispose() {
  // A copy: a disposal may report back into the registry.
  std::vector<Entry> all;
  all.reserve(_effects.size());
  for (auto& [id, en] : _effects) all.push_back(en);
  for (auto& en : all) {
    SimpleEffect* e = en.get();
    if (e == nullptr) continue;
    try {
      e->Dispose();
    } catch (const std::exception& ex) {
      engine::Debug::LogException(ex);
    }
  }
  _effects.clear();
  _spareNodes.clear();
  EffectCommon::Relsese();
  EffectFactory::Clear();
}

SimpleEffect* EffectMgr::Entry::get() const {
  SimpleEffect* e = effect.get();
  // The run test guards against a reused holder: an entry made for run 3 reads null once the same
  // holder is at run 4, so an old id can't reach the new effect.
  if (e == nullptr || e->run() != run || e->ended()) return nullptr;
  return e;
}

// Extracting unlinks the node without freeing it and invalidates the iterator, so callers must not
// use it afterwards. The old entry stays in the node until put overwrites it.
void EffectMgr::forget(Map::iterator it) { _spareNodes.push_back(_effects.extract(it)); }

void EffectMgr::put(int32_t id, SimpleEffect* effect) {
  Entry en{engine::Handle<SimpleEffect>(effect), effect->run()};
  if (auto it = _effects.find(id); it != _effects.end()) {
    it->second = std::move(en);
    return;
  }
  if (_spareNodes.empty()) {
    _effects.emplace(id, std::move(en));
    return;
  }
  Map::node_type node = std::move(_spareNodes.back());
  _spareNodes.pop_back();
  // A key may be changed only while its node is outside the map. The insertion can't collide,
  // since the lookup above found no such id.
  node.key() = id;
  node.mapped() = std::move(en);
  _effects.insert(std::move(node));
}

float EffectMgr::ScaleFactor(int32_t bindtype, IEffectActor* caster, IEffectActor* target) {
  switch (bindtype) {
    case EffectBindType::CasterLocalSpace:
    case EffectBindType::CasterWorldSpace:
    case EffectBindType::CaseterBone:
    case EffectBindType::CasterBillBoard: return caster != nullptr ? caster->EffectScale() : 1.0f;
    case EffectBindType::TargetLocalSpace:
    case EffectBindType::TargetWorldSpace:
    case EffectBindType::TargetBone:
    case EffectBindType::TargetBillBoard: return target != nullptr ? target->EffectScale() : 1.0f;
    case EffectBindType::SELECT: return caster != nullptr ? caster->SelectedScale() : 1.0f;
    default: return 1.0f;
  }
}

void EffectMgr::createSkillEffect(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                                  bool isCG, const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                  OnEffectBegin onBegin) {
  if (EffectMgr* m = Instance()) {
    m->spawnSkillEffect(std::move(data), std::move(caster), std::move(target), isCG, initPosition,
                        std::move(onComplete), std::move(onBegin));
  }
}

void EffectMgr::createTransEffect(std::shared_ptr<EffectData> data, EffectActorRef target,
                                  const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                  OnEffectBegin onBegin) {
  // Copied before the call, because target itself is moved from in the same argument list.
  EffectActorRef caster = target;
  createSkillEffect(std::move(data), std::move(caster), std::move(target), false, initPosition, std::move(onComplete),
                    std::move(onBegin));
}

void EffectMgr::createEffect(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition,
                             EffectPlayComplete onComplete) {
  if (EffectMgr* m = Instance()) m->spawnEffect(std::move(data), initPosition, std::move(onComplete));
}

// A stale entry is forgotten during the lookup, so this can change the map and mustn't be called
// while walking it.
SimpleEffect* EffectMgr::live(int32_t id) {
  auto it = _effects.find(id);
  if (it == _effects.end()) return nullptr;
  SimpleEffect* e = it->second.get();
  if (e == nullptr) forget(it);
  return e;
}

void EffectMgr::add(SimpleEffect* effect, int32_t id) {
  // A replaced effect is disposed only while it is still running; one that ended itself (or
  // whose holder has gone) is only replaced.
  if (SimpleEffect* old = live(id)) {
    if (!old->getIsDestroy()) old->Dispose();
  }
  effect->id = id;
  // Registered after the old disposal: an end report sent during it would remove the entry under
  // this id, which must not yet be the new effect's.
  put(id, effect);
}

void EffectMgr::spawnSkillEffect(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                                 bool isCG, const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                 OnEffectBegin onBegin) {
  if (!data) return;
  SimpleEffect* effect = EffectFactory::Create(data->id, data->etype);
  effect->OnPlayComplete = std::move(onComplete);
  // Looks the manager up at report time rather than capturing it, so a report after Release
  // neither touches a dead manager nor creates one.
  effect->OnComplete = [](int32_t id, engine::GameObject* go) {
    if (EffectMgr* m = Current()) m->onEffectComplete(id, go);
  };
  effect->onBegin = std::move(onBegin);
  effect->isCG = isCG;
  // Factor and uniqueID are read before data and the actors are moved away below.
  const float factor = ScaleFactor(data->bindtype, caster.get(), target.get());
  const int32_t uid = data->uniqueID;
  effect->Initilize(std::move(data), std::move(caster), std::move(target), initPosition, factor);
  // Disposing an old effect in add may run its callbacks; the handle skips Execute if the new
  // holder was destroyed meanwhile.
  engine::Handle<SimpleEffect> h(effect);
  add(effect, uid);
  if (SimpleEffect* e = h.get()) e->Execute();
}

void EffectMgr::spawnEffect(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition,
                            EffectPlayComplete onComplete) {
  if (!data) return;
  SimpleEffect* effect = EffectFactory::Create(data->id, data->etype);
  effect->OnPlayComplete = std::move(onComplete);
  effect->OnComplete = [](int32_t id, engine::GameObject* go) {
    if (EffectMgr* m = Current()) m->onEffectComplete(id, go);
  };
  const int32_t uid = data->uniqueID;
  effect->Initilize(std::move(data), initPosition, 1.0f);
  if (SimpleEffect* old = live(uid)) old->Dispose();
  effect->id = uid;
  put(uid, effect);
  effect->Execute();
}

void EffectMgr::onEffectComplete(int32_t id, engine::GameObject* /*go*/) { Remove(id); }

void EffectMgr::Remove(int32_t id) {
  EffectMgr* m = Current();
  if (m == nullptr) return;
  auto it = m->_effects.find(id);
  if (it == m->_effects.end()) return;
  // The entry is copied and forgotten before the disposal, so an end report for the same id during
  // Dispose finds nothing and the recursion stops.
  const Entry en = it->second;
  m->forget(it);
  if (SimpleEffect* e = en.get()) {
    if (!e->getIsDestroy()) e->Dispose();
  }
}

void EffectMgr::ChangeEffectColor(int32_t id, const engine::Color& color) {
  EffectMgr* m = Current();
  if (m == nullptr) return;
  if (SimpleEffect* e = m->live(id)) e->ChangeColor(color);
}

void EffectMgr::ChangeEffectRotate(int32_t id, const engine::Vector3& euler) {
  EffectMgr* m = Current();
  if (m == nullptr) return;
  if (SimpleEffect* e = m->live(id)) e->ChangeRotate(euler);
}

void EffectMgr::AddShowEffectNum(int32_t num) {
  // Summed in 64 bits so the clamp sees the true value: 2 plus -5 gives 0, and INT32_MAX plus 1
  // stays INT32_MAX.
  const int64_t sum = static_cast<int64_t>(_showEffectCount) + num;
  _showEffectCount = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

SimpleEffect* EffectMgr::GetEffect(int32_t id) {
  EffectMgr* m = Current();
  return m != nullptr ? m->live(id) : nullptr;
}

int32_t EffectMgr::EffectCount() {
  EffectMgr* m = Current();
  if (m == nullptr) return 0;
  int32_t n = 0;
  for (auto& [id, en] : m->_effects) {
    if (en.get() != nullptr) ++n;
  }
  return n;
}
