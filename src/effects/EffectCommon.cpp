/*
 * Keeps one lazily created root object and one optional hook; access to the root checks its handle
 * first, so a root that has gone is made anew.
 */
#include "effects/EffectCommon.h"

namespace {
// Constant-initialised: the board's installer may run before or after this file's statics.
EffectCommon::DeskIDFn g_deskID = nullptr;
}  // namespace

void EffectCommon::CreateSkillRoot() {
  if (_rootInstanceEffectTrans.get() != nullptr) return;
  auto* go = engine::GameObject::Create(kRootName);
  engine::Object::DontDestroyOnLoad(go);
  _rootInstanceEffectTrans = go->transform();
}

engine::Transform* EffectCommon::rootInstanceEffectTrans() {
  CreateSkillRoot();
  return _rootInstanceEffectTrans.get();
}

void EffectCommon::Relsese() {
  // Destroyed before the call returns, so no old root lingers beside one created right afterwards.
  if (engine::Transform* t = _rootInstanceEffectTrans.get()) engine::Object::DestroyImmediate(t->gameObject());
  _rootInstanceEffectTrans.reset();
}

void EffectCommon::InstallDeskID(DeskIDFn fn) { g_deskID = fn; }

int64_t EffectCommon::DeskID() { return g_deskID != nullptr ? g_deskID() : 0; }
