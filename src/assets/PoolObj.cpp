/*
 * Ties an object to its pool and empties that tie again, and wires its message names to virtual
 * handlers that do nothing here. A cloned component first holds the source's handles;
 * RemapReferences then replaces them through the clone map. OnDestroy ends in clear, which leaves
 * the pool kinds and firstNameHash as they were.
 */
#include "assets/PoolObj.h"

#include "platform/engine/GameObject.h"

namespace KivBundle {

engine::Animator* FindAnimator(const engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  return go->GetComponent<engine::Animator>();
}

void SetAnimatorEnabled(engine::Animator* anim, bool on) {
  if (engine::IsAlive(anim)) anim->enabled(on);
}

bool AnimatorEnabled(const engine::Animator* anim) { return engine::IsAlive(anim) && anim->enabled(); }

PoolObj::PoolObj(const PoolObj& other)
    : engine::Behaviour(other),
      firstNameHash(other.firstNameHash),
      _anim(other._anim),
      _pType(other._pType),
      _puType(other._puType),
      _resId(other._resId),
      _userTime(other._userTime),
      _trans(other._trans) {}

void PoolObj::resetEvent(const std::any&) {}
void PoolObj::enterAttackEvent(const std::any&) {}
void PoolObj::enterAttackBackEvent(const std::any&) {}

void PoolObj::clear() {
  _anim.reset();
  _recode.reset();
  _trans.reset();
  _userTime = 0;
  _resId.clear();
}

void PoolObj::Awake() {
  // The lambda calls a virtual method through this, so an override in a subclass receives the
  // message.
  RegisterMessage("resetEvent", [this](const std::any& a) { resetEvent(a); });
  RegisterMessage("enterAttackEvent", [this](const std::any& a) { enterAttackEvent(a); });
  RegisterMessage("enterAttackBackEvent", [this](const std::any& a) { enterAttackBackEvent(a); });
}

void PoolObj::OnDestroy() { clear(); }

void PoolObj::RemapReferences(const engine::CloneMap& map) {
  _anim = map.Find(_anim.get());
  _trans = map.Find(_trans.get());
}

}  // namespace KivBundle
